/*
 * Builds the scrolling task editor once, in the constructor, and afterwards keeps its widgets in
 * step with one bound task. setInputs() stores the task with its surroundings and calls apply(),
 * which computes a presentation and copies it into the widgets. User edits go the other way: the
 * signal handlers write into m_boundTask directly, or call a function from m_actions, and several
 * of them then run apply() to show the result. applyProjects() and applyTags() read the stored
 * m_presentation, so apply() has to compute it before calling them. While no task is bound, the
 * edit handlers and apply() do nothing.
 */
#include "TaskInspectorForm.h"

#include "app/kit/ui/ButtonStyle.h"
#include "app/kit/ui/Layouts.h"
#include "app/kit/ui/Widgets.h"

#include "app/kit/ui/AdaptiveChipGrid.h"
#include "app/kit/ui/DesignSystem.h"
#include "app/kit/ui/InspectorInputs.h"
#include "app/kit/ui/StatusPill.h"
#include "app/kit/ui/SymbolIcons.h"
#include "model/Models.h"
#include "model/TextHelpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 18;

QWidget *stack(QWidget *parent, int spacing)
{
    auto *box = new QWidget(parent);
    auto *layout = flushColumn(box);
    layout->setSpacing(spacing);
    return box;
}

// `inspectorSection`: an optional caption-style title, then the content, 12 apart.
QWidget *section(QWidget *parent, const QString &title = {})
{
    QWidget *box = stack(parent, 12);
    // Without a title no label is added, so the content starts at the top of the box with no 12
    // gap above it.
    if (!title.isEmpty())
        box->layout()->addWidget(InspectorStyle::sectionTitle(title, box));
    return box;
}

QLabel *valueLabel(const QFont &font, const QColor &color, const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}

QLabel *helpText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(label, AppTheme::secondaryText());
    return label;
}

QPushButton *actionButton(const QString &title, const QString &symbol, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    button->setObjectName(name);
    button->setIcon(symbolIcon(symbol));
    button->setIconSize(QSize(12, 12));
    styleButton(button, ButtonLook::bordered, ControlSize::small);
    button->setFont(AppFonts::font(TextStyle::callout));
    return button;
}

QComboBox *picker(int maximumWidth, const QString &name, QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setMaximumWidth(maximumWidth);
    // The size hint is worked out from 6 characters and not from the longest item, so a long
    // project name cannot widen the form. The expanding policy then lets the box grow into free
    // space up to maximumWidth.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(6);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return combo;
}

} // namespace

TaskInspectorForm::TaskInspectorForm(QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("inspector.form"));
    setFrameShape(QFrame::NoFrame);
    // The content takes the width of the viewport, so wrapped texts reflow to it. This goes with
    // the horizontal bar being off, as there is no bar to reach content that is wider.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("inspector.form.content"));
    content->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(18);

    const QFont figure = AppFonts::monospacedDigits(AppFonts::systemFont(14, QFont::DemiBold));
    const QFont captionDigits = AppFonts::monospacedDigits(AppFonts::font(TextStyle::caption));

    // Title and project.
    QWidget *basics = section(content);
    m_title = new InspectorTextField(QStringLiteral("タイトル"), basics);
    m_title->setObjectName(QStringLiteral("inspector.form.title"));
    basics->layout()->addWidget(m_title);
    m_project = picker(190, QStringLiteral("inspector.form.project"), basics);
    m_project->setAccessibleName(QStringLiteral("プロジェクト"));
    basics->layout()->addWidget(new InspectorValueRow(QStringLiteral("プロジェクト"), m_project));
    layout->addWidget(basics);
    layout->addWidget(InspectorStyle::divider(content));

    // Time.
    QWidget *time = section(content, QStringLiteral("時間"));
    m_estimate = new DirectMinuteField(QStringLiteral("見積もり"), time);
    m_estimate->setObjectName(QStringLiteral("inspector.form.estimate"));
    time->layout()->addWidget(m_estimate);
    m_actual = valueLabel(figure, AppTheme::primaryText(), QStringLiteral("inspector.form.actual"));
    time->layout()->addWidget(new InspectorValueRow(QStringLiteral("実績"), m_actual));
    m_remaining = valueLabel(figure, AppTheme::primaryText(), QStringLiteral("inspector.form.remaining"));
    m_remainingRow = new InspectorValueRow(QStringLiteral("残り"), m_remaining);
    m_remainingRow->titleLabel()->setObjectName(QStringLiteral("inspector.form.remainingTitle"));
    time->layout()->addWidget(m_remainingRow);
    m_status = new StatusPill;
    m_status->setObjectName(QStringLiteral("inspector.form.status"));
    time->layout()->addWidget(new InspectorValueRow(QStringLiteral("状態"), m_status));
    m_startedAt = valueLabel(AppFonts::monospacedDigits(AppFonts::systemFont(13)), AppTheme::secondaryText(),
                             QStringLiteral("inspector.form.startedAt"));
    time->layout()->addWidget(new InspectorValueRow(QStringLiteral("開始時刻"), m_startedAt));
    layout->addWidget(time);

    // Execution.
    auto *actions = new QWidget(content);
    auto *actionsLayout = flushRow(actions, 8);
    m_start = actionButton(QStringLiteral("開始"), QStringLiteral("play.fill"), QStringLiteral("inspector.form.start"),
                           actions);
    m_complete = actionButton(QStringLiteral("完了"), QStringLiteral("checkmark"),
                              QStringLiteral("inspector.form.complete"), actions);
    m_carryOver = actionButton(QStringLiteral("明日へ"), QStringLiteral("arrowshape.turn.up.right"),
                               QStringLiteral("inspector.form.carryOver"), actions);
    actionsLayout->addWidget(m_start);
    actionsLayout->addWidget(m_complete);
    actionsLayout->addWidget(m_carryOver);
    actionsLayout->addStretch(1);
    layout->addWidget(actions);
    layout->addWidget(InspectorStyle::divider(content));

    // Memo.
    QWidget *memo = section(content, QStringLiteral("メモ"));
    memo->layout()->addWidget(InspectorStyle::sectionTitle(QStringLiteral("最初の一手"), memo));
    m_firstAction = new InspectorGrowingTextField(memo);
    m_firstAction->setObjectName(QStringLiteral("inspector.form.firstAction"));
    m_firstAction->setPlaceholderText(QStringLiteral("例: ファイルを開く、1行だけ書く"));
    m_firstAction->setAccessibleName(QStringLiteral("最初の一手"));
    memo->layout()->addWidget(m_firstAction);
    memo->layout()->addWidget(
        helpText(QStringLiteral("タスクに入りやすくするための、1分だけやる具体的な一手です。"), memo));
    memo->layout()->addWidget(InspectorStyle::divider(memo));
    memo->layout()->addWidget(helpText(QStringLiteral("次にやること、作業中の補足、参照リンクなどを残せます。"), memo));
    m_note = new InspectorTextEditor(112, memo);
    m_note->setObjectName(QStringLiteral("inspector.form.note"));
    m_note->setAccessibleName(QStringLiteral("メモ"));
    memo->layout()->addWidget(m_note);
    layout->addWidget(memo);
    layout->addWidget(InspectorStyle::divider(content));

    // Tags.
    QWidget *tags = section(content);
    // Hint and grid share one cell of the row with no spacing; applyTags() shows one of them and
    // hides the other.
    QWidget *tagsBox = stack(tags, 0);
    m_tagsHint = new QLabel(QStringLiteral("タグ管理から追加できます"), tagsBox);
    m_tagsHint->setObjectName(QStringLiteral("inspector.form.tagsHint"));
    m_tagsHint->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(m_tagsHint, AppTheme::secondaryText());
    m_tagGrid = new AdaptiveChipGrid(tagsBox);
    m_tagGrid->setObjectName(QStringLiteral("inspector.form.tags"));
    tagsBox->layout()->addWidget(m_tagsHint);
    tagsBox->layout()->addWidget(m_tagGrid);
    tags->layout()->addWidget(new InspectorValueRow(QStringLiteral("タグ"), tagsBox));
    layout->addWidget(tags);

    // Variance.
    QWidget *variance = section(content);
    m_variance = valueLabel(figure, AppTheme::green(), QStringLiteral("inspector.form.variance"));
    variance->layout()->addWidget(new InspectorValueRow(QStringLiteral("差分"), m_variance));
    QWidget *reflection = stack(variance, 8);
    reflection->layout()->addWidget(InspectorStyle::sectionTitle(QStringLiteral("差分の振り返り"), reflection));
    m_varianceComment = new InspectorTextEditor(88, reflection);
    m_varianceComment->setObjectName(QStringLiteral("inspector.form.varianceComment"));
    m_varianceComment->setAccessibleName(QStringLiteral("差分の振り返り"));
    reflection->layout()->addWidget(m_varianceComment);
    variance->layout()->addWidget(reflection);
    layout->addWidget(variance);

    // Repeat.
    QWidget *repeat = section(content);
    m_recurrence = picker(180, QStringLiteral("inspector.form.recurrence"), repeat);
    m_recurrence->setAccessibleName(QStringLiteral("繰り返し"));
    // Items are added in the order of the table, so a combo index is also an index into
    // kInspectorRecurrenceOptions. The activated handler and apply() both rely on that.
    for (const InspectorRecurrenceOption &option : kInspectorRecurrenceOptions)
        m_recurrence->addItem(QString::fromUtf16(option.title));
    repeat->layout()->addWidget(new InspectorValueRow(QStringLiteral("繰り返し"), m_recurrence));
    layout->addWidget(repeat);
    layout->addWidget(InspectorStyle::divider(content));

    // Dates.
    QWidget *dates = section(content);
    m_createdAt = valueLabel(captionDigits, AppTheme::secondaryText(), QStringLiteral("inspector.form.createdAt"));
    m_updatedAt = valueLabel(captionDigits, AppTheme::secondaryText(), QStringLiteral("inspector.form.updatedAt"));
    dates->layout()->addWidget(new InspectorValueRow(QStringLiteral("作成日"), m_createdAt));
    dates->layout()->addWidget(new InspectorValueRow(QStringLiteral("更新日"), m_updatedAt));
    layout->addWidget(dates);

    // Footer: the running clock at the trailing edge.
    auto *footer = new QWidget(content);
    auto *footerLayout = flushRow(footer);
    footerLayout->addStretch(1);
    m_clock = valueLabel(AppFonts::monospacedDigits(AppFonts::systemFont(13, QFont::DemiBold)), AppTheme::blue(),
                         QStringLiteral("inspector.form.clock"));
    footerLayout->addWidget(m_clock);
    layout->addWidget(footer);
    layout->addStretch(1);

    setWidget(content);

    // Edits write into the bound task at once.
    connect(m_title, &InspectorTextField::textEdited, this, [this](const QString &text) {
        if (m_boundTask)
            m_boundTask->setTitle(text);
    });
    // activated comes from a choice by the user, not from setCurrentIndex(), so a redraw does not
    // write a project back into the task. The index is looked up in m_projectOptions, the list the
    // combo was filled from, and -1 for no selection is turned away by the range check.
    connect(m_project, &QComboBox::activated, this, [this](int index) {
        if (!m_boundTask || index < 0 || index >= m_projectOptions.size())
            return;
        m_boundTask->setProjectId(m_projectOptions[index].id);
    });
    connect(m_estimate, &DirectMinuteField::valueEdited, this, [this](qint64 minutes) {
        if (m_boundTask)
            m_boundTask->setEstimatedMinutes(minutes);
    });
    connect(m_estimate, &DirectMinuteField::committed, this, [this] { commitEstimate(); });
    // A redraw follows each edit, so apply() must not overwrite text that differs from the stored
    // one just by outer spaces. With "open file " in the field and "open file" stored, both trim
    // to the same text and the field keeps its trailing space.
    connect(m_firstAction, &InspectorGrowingTextField::textEdited, this, [this](const QString &text) {
        if (m_boundTask)
            m_boundTask->setFirstAction(text);
        apply();
    });
    connect(m_note, &InspectorTextEditor::textEdited, this, [this](const QString &text) {
        if (m_boundTask)
            m_boundTask->setNote(text);
        apply();
    });
    connect(m_varianceComment, &InspectorTextEditor::textEdited, this, [this](const QString &text) {
        if (m_boundTask)
            m_boundTask->setVarianceComment(text);
    });
    connect(m_recurrence, &QComboBox::activated, this, [this](int index) {
        if (!m_boundTask || index < 0 || index >= int(kInspectorRecurrenceOptions.size()))
            return;
        // Choosing the entry already shown calls neither operation. Otherwise an entry with a type
        // goes to makeRoutine and one without a type to unmakeRoutine: with index 0 shown, picking
        // an entry 2 that carries a type calls makeRoutine with that type.
        if (index != m_presentation.recurrenceIndex) {
            if (const auto type = kInspectorRecurrenceOptions[index].type) {
                // The panel's callback refreshes before it returns, which passes new inputs
                // through setInputs(), so the apply() at the end already works with the routine as
                // it is then.
                if (m_actions.makeRoutine)
                    m_actions.makeRoutine(*type);
            } else if (m_actions.unmakeRoutine) {
                m_actions.unmakeRoutine();
            }
        }
        // Shows what the operation made of it: a refused change puts the old choice back.
        apply();
    });
    // Calling an empty std::function throws, so an action that was not set is skipped. The
    // handlers capture this and read m_actions at the click, which lets setActions() come after
    // construction.
    const auto call = [](const std::function<void()> &action) {
        if (action)
            action();
    };
    connect(m_start, &QPushButton::clicked, this, [this, call] { call(m_actions.start); });
    connect(m_complete, &QPushButton::clicked, this, [this, call] { call(m_actions.complete); });
    connect(m_carryOver, &QPushButton::clicked, this, [this, call] { call(m_actions.carryOverTomorrow); });
}

// Called for a new selection and also for a plain redraw of the same task, such as a tick of the
// clock. The pointers in the inputs stay in use until the next call, so what they point to has to
// live that long.
void TaskInspectorForm::setInputs(TaskInspectorFormInputs inputs)
{
    m_inputs = std::move(inputs);
    if (m_inputs.task != m_boundTask) {
        // Typing that was not finished belongs to the task that was shown before.
        m_estimate->discardEditing();
        // Rebinding comes after the discard, so nothing the field sends out while it drops its
        // text can land in the new task.
        m_boundTask = m_inputs.task;
    }
    apply();
}

void TaskInspectorForm::commitEstimate()
{
    if (!m_boundTask)
        return;
    commitInspectorEstimate(*m_boundTask);
    apply();
}

void TaskInspectorForm::apply()
{
    if (!m_boundTask)
        return;
    const RoutineItem *routine = m_inputs.routine;
    // Kept in a member and not a local, as applyProjects(), applyTags() and the recurrence handler
    // read it after this line.
    m_presentation = presentTaskInspectorForm(*m_boundTask, routine, m_inputs.projects, m_inputs.tags, m_inputs.now,
                                              m_inputs.executionEnabled);
    const TaskInspectorFormPresentation &p = m_presentation;

    m_title->setText(p.title);
    applyProjects();
    m_estimate->setValue(p.estimatedMinutes);
    m_actual->setText(p.actualText);
    m_remainingRow->setTitle(p.remainingTitle);
    m_remaining->setText(p.remainingText);
    setTextColor(m_remaining, AppTheme::color(p.remainingColor));
    m_status->setTitle(p.statusTitle);
    m_status->setColor(AppTheme::color(p.statusColor));
    m_startedAt->setText(p.startDateText);
    m_start->setEnabled(p.startEnabled);
    m_complete->setEnabled(p.completeEnabled);
    m_carryOver->setEnabled(p.carryOverEnabled);

    // The first action is stored trimmed; what the user is typing stays as typed while it trims
    // to the stored text.
    if (trimmedText(m_firstAction->text()) != p.firstAction)
        m_firstAction->setText(p.firstAction);
    m_note->setText(p.note);
    applyTags();
    m_variance->setText(p.varianceText);
    setTextColor(m_variance, AppTheme::color(p.varianceColor));
    m_varianceComment->setText(p.varianceComment);
    {
        // Moving the index emits currentIndexChanged; the blocker holds back the combo's signals,
        // and the inner scope ends it right after this call.
        const QSignalBlocker blocker(m_recurrence);
        m_recurrence->setCurrentIndex(p.recurrenceIndex);
    }
    m_createdAt->setText(p.createdText);
    m_updatedAt->setText(p.updatedText);
    // The clock shows only while the presentation has a running time; otherwise the label is
    // hidden and emptied, so no old time is left in it.
    m_clock->setVisible(p.runningClock.has_value());
    m_clock->setText(p.runningClock.value_or(QString()));
}

void TaskInspectorForm::applyProjects()
{
    // Refilling moves the current index by itself: clear() sets it to -1, and the first item added
    // to an empty combo becomes current. The signals are blocked for that, and the index is set
    // last, after the items exist.
    const QSignalBlocker blocker(m_project);
    // The list is rebuilt when the offered projects differ from the shown ones. On a plain redraw,
    // such as a tick, the items stay and just the index is set.
    if (m_projectOptions != m_presentation.projectOptions) {
        m_projectOptions = m_presentation.projectOptions;
        m_project->clear();
        for (const InspectorProjectOption &option : std::as_const(m_projectOptions))
            m_project->addItem(option.name);
    }
    // A project that is not offered (archived or deleted) selects nothing.
    m_project->setCurrentIndex(m_presentation.projectIndex);
}

void TaskInspectorForm::applyTags()
{
    const QList<InspectorTagChip> &chips = m_presentation.tags;
    m_tagsHint->setVisible(chips.isEmpty());
    m_tagGrid->setVisible(!chips.isEmpty());

    // The keys hold id and name, in order, but not the selected state. With tags A and B,
    // selecting B leaves the keys equal, so both buttons stay and just B is restyled; renaming A
    // changes the keys and rebuilds them all.
    QList<QPair<QUuid, QString>> keys;
    for (const InspectorTagChip &chip : chips)
        keys.append({chip.id, chip.name});
    if (keys != m_tagKeys) {
        m_tagKeys = keys;
        m_tagChips.clear();
        QList<QPushButton *> buttons;
        for (const InspectorTagChip &chip : chips) {
            auto *button = new QPushButton;
            button->setObjectName(QStringLiteral("inspector.form.tag.") + uuidText(chip.id));
            // The name as plain text: an ampersand is no mnemonic.
            QString text = chip.name;
            // A name like R&D becomes R&&D, which Qt draws as R&D. replace() changes the string in
            // place, hence the copy; the accessible name gets the unchanged text.
            button->setText(text.replace(u'&', QStringLiteral("&&")));
            button->setAccessibleName(chip.name);
            button->setFont(AppFonts::font(TextStyle::subheadline));
            // Copied by value because chip refers into m_presentation, which the next apply()
            // replaces while the button lives on.
            const QUuid id = chip.id;
            connect(button, &QPushButton::clicked, this, [this, id] {
                if (!m_boundTask)
                    return;
                m_boundTask->toggleTag(id);
                apply();
            });
            m_tagChips.insert(chip.id, button);
            buttons.append(button);
        }
        m_tagGrid->setChips(buttons);
    }
    for (const InspectorTagChip &chip : chips) {
        QPushButton *button = m_tagChips.value(chip.id);
        // A new button has no selectedTag property, which reads as false and so equals an
        // unselected chip. The check for an empty style sheet still lets it through to get its
        // first style; later passes skip buttons whose state has not changed, as setting a style
        // sheet makes Qt restyle the widget.
        if (!button || (button->property("selectedTag").toBool() == chip.selected && !button->styleSheet().isEmpty()))
            continue;
        button->setProperty("selectedTag", chip.selected);
        button->setAccessibleDescription(chip.selected ? QStringLiteral("選択中") : QString());
        button->setStyleSheet(
            buttonStyleSheet(ButtonLook::bordered, ControlSize::small,
                             chip.selected ? std::optional<QColor>(AppTheme::violet()) : std::nullopt));
    }
}

/*
 * Shows one task in a scrolling form and carries the user's edits back to it. The constructor
 * builds the fields and connects them, setInputs binds a task, and apply turns the task and the
 * stored inputs into a presentation and copies it into the widgets. Plain fields write straight
 * into the bound task, while the estimate, the repeat choice and the execution buttons go through
 * the callbacks in m_actions. Most edits then run apply again, so the form shows what the task
 * really holds and not what was typed or clicked. While no task is bound, edits are dropped and
 * apply does nothing.
 */
#include "TaskInspectorForm.h"

#include "InspectorFormParts.h"

#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include "kit/ui/DesignSystem.h"
#include "kit/ui/InspectorInputs.h"
#include "kit/ui/StatusPill.h"
#include "kit/ui/SymbolIcons.h"
#include "model/Models.h"
#include "model/TextHelpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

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

} // namespace

TaskInspectorForm::TaskInspectorForm(QWidget *parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("inspector.form"));
    // `content` is the parent of what follows but has none itself until setWidget below hands it
    // to this area.
    const auto [content, layout] = InspectorForm::setUpFormArea(this, Qt::ScrollBarAsNeeded);
    content->setObjectName(QStringLiteral("inspector.form.content"));

    const QFont figure = AppFonts::monospacedDigits(AppFonts::systemFont(14, QFont::DemiBold));

    // Title and project.
    const InspectorForm::BasicFields basics = InspectorForm::basicsSection(
        content, QStringLiteral("inspector.form.title"), QStringLiteral("inspector.form.project"));
    m_title = basics.title;
    m_project = basics.project;
    // Expanding fills the row, though only up to the maximum of 190 that basicsSection gave the
    // picker.
    m_project->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(basics.section);
    layout->addWidget(InspectorStyle::divider(content));

    // Time.
    const InspectorForm::TimeFields timeFields = InspectorForm::timeSection(content,
                                                                            QStringLiteral("inspector.form.estimate"));
    QWidget *time = timeFields.section;
    m_estimate = timeFields.estimate;
    m_actual = InspectorForm::valueLabel(figure, AppTheme::primaryText(), QStringLiteral("inspector.form.actual"));
    time->layout()->addWidget(new InspectorValueRow(QStringLiteral("実績"), m_actual));
    m_remaining = InspectorForm::valueLabel(figure, AppTheme::primaryText(),
                                            QStringLiteral("inspector.form.remaining"));
    // This row is kept as a member because its title changes with the task; the other rows have
    // fixed titles.
    m_remainingRow = new InspectorValueRow(QStringLiteral("残り"), m_remaining);
    m_remainingRow->titleLabel()->setObjectName(QStringLiteral("inspector.form.remainingTitle"));
    time->layout()->addWidget(m_remainingRow);
    m_status = new StatusPill;
    m_status->setObjectName(QStringLiteral("inspector.form.status"));
    time->layout()->addWidget(new InspectorValueRow(QStringLiteral("状態"), m_status));
    m_startedAt = InspectorForm::valueLabel(AppFonts::monospacedDigits(AppFonts::systemFont(13)),
                                            AppTheme::secondaryText(), QStringLiteral("inspector.form.startedAt"));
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
    // Takes the spare width, so the buttons keep their natural size at the leading edge.
    actionsLayout->addStretch(1);
    layout->addWidget(actions);
    layout->addWidget(InspectorStyle::divider(content));

    // Memo.
    const InspectorForm::MemoFields memo = InspectorForm::memoSection(content, QStringLiteral("inspector.form."));
    m_firstAction = memo.firstAction;
    m_note = memo.note;
    layout->addWidget(memo.section);
    layout->addWidget(InspectorStyle::divider(content));

    // Tags.
    QWidget *tags = InspectorForm::section(content);
    m_tagPicker = new InspectorTagPicker(QStringLiteral("inspector.form."), tags);
    tags->layout()->addWidget(new InspectorValueRow(QStringLiteral("タグ"), m_tagPicker));
    layout->addWidget(tags);

    // Variance.
    QWidget *variance = InspectorForm::section(content);
    // The green is only a starting colour; apply replaces it with the one from the presentation.
    m_variance = InspectorForm::valueLabel(figure, AppTheme::green(), QStringLiteral("inspector.form.variance"));
    variance->layout()->addWidget(new InspectorValueRow(QStringLiteral("差分"), m_variance));
    QWidget *reflection = InspectorForm::column(variance, 8);
    reflection->layout()->addWidget(InspectorStyle::sectionTitle(QStringLiteral("差分の振り返り"), reflection));
    m_varianceComment = new InspectorTextEditor(88, reflection);
    m_varianceComment->setObjectName(QStringLiteral("inspector.form.varianceComment"));
    m_varianceComment->setAccessibleName(QStringLiteral("差分の振り返り"));
    reflection->layout()->addWidget(m_varianceComment);
    variance->layout()->addWidget(reflection);
    layout->addWidget(variance);

    // Repeat.
    QWidget *repeat = InspectorForm::section(content);
    m_recurrence = new QComboBox(repeat);
    m_recurrence->setObjectName(QStringLiteral("inspector.form.recurrence"));
    m_recurrence->setMaximumWidth(180);
    m_recurrence->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_recurrence->setMinimumContentsLength(6);
    m_recurrence->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    nameValueWidget(m_recurrence, QStringLiteral("繰り返し"));
    // Items follow the table's order, so a combo box index is also a table index. The handler
    // below and apply both depend on that.
    for (const InspectorRecurrenceOption &option : kInspectorRecurrenceOptions)
        m_recurrence->addItem(QString::fromUtf16(option.title));
    repeat->layout()->addWidget(new InspectorValueRow(QStringLiteral("繰り返し"), m_recurrence));
    layout->addWidget(repeat);
    layout->addWidget(InspectorStyle::divider(content));

    // Dates.
    const InspectorForm::DateFields dates = InspectorForm::datesSection(content, QStringLiteral("inspector.form."));
    m_createdAt = dates.createdAt;
    m_updatedAt = dates.updatedAt;
    layout->addWidget(dates.section);

    // Footer: the running clock at the trailing edge.
    auto *footer = new QWidget(content);
    auto *footerLayout = flushRow(footer);
    footerLayout->addStretch(1);
    m_clock = InspectorForm::valueLabel(AppFonts::monospacedDigits(AppFonts::systemFont(13, QFont::DemiBold)),
                                        AppTheme::blue(), QStringLiteral("inspector.form.clock"));
    footerLayout->addWidget(m_clock);
    layout->addWidget(footer);
    // Takes any spare height, so in a tall panel the sections stay together at the top.
    layout->addStretch(1);

    setWidget(content);

    // Edits write into the bound task at once.
    connect(m_title, &InspectorTextField::textEdited, this, [this](const QString &text) {
        if (m_boundTask)
            m_boundTask->setTitle(text);
    });
    connect(m_project, &InspectorProjectPicker::projectChosen, this, [this](const InspectorProjectOption &option) {
        if (m_boundTask)
            m_boundTask->setProjectId(option.id);
    });
    // Both estimate signals end in setEstimate; the entry value tells the action whether the
    // number is still being typed or was submitted.
    connect(m_estimate, &DirectMinuteField::valueEdited, this,
            [this](qint64 minutes) { setEstimate(minutes, EstimateEntry::typed); });
    connect(m_estimate, &DirectMinuteField::committed, this,
            [this] { setEstimate(m_estimate->value(), EstimateEntry::submitted); });
    // Typing "開く " with a space at its end stores "開く". The apply that follows compares trimmed
    // texts, finds them equal and leaves the field alone, so the space is still there for the next
    // word.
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
        // Compares with the choice last shown, so picking the current entry again starts no
        // operation.
        if (index != m_presentation.recurrenceIndex) {
            // An entry with a type turns the task into a routine of that type; the entry without
            // one ends the routine. If 0 is shown, the user picks 2 and the action refuses, the
            // presentation still says 0 and apply moves the box back.
            if (const auto type = kInspectorRecurrenceOptions[index].type) {
                if (m_actions.makeRoutine)
                    m_actions.makeRoutine(*type);
            } else if (m_actions.unmakeRoutine) {
                m_actions.unmakeRoutine();
            }
        }
        // Shows what the operation made of it: a refused change puts the old choice back.
        apply();
    });
    connect(m_tagPicker, &InspectorTagPicker::tagToggled, this, [this](const QUuid &id) {
        if (!m_boundTask)
            return;
        // The chip has already flipped itself on the press; the redraw sets it to what the task
        // now holds.
        m_boundTask->toggleTag(id);
        apply();
    });
    // Calling an empty std::function throws, so a button whose action was not supplied does
    // nothing instead.
    const auto call = [](const std::function<void()> &action) {
        if (action)
            action();
    };
    // The lambdas capture `this` and read m_actions at the click, so actions set or replaced after
    // construction take effect.
    connect(m_start, &QPushButton::clicked, this, [this, call] { call(m_actions.start); });
    connect(m_complete, &QPushButton::clicked, this, [this, call] { call(m_actions.complete); });
    connect(m_carryOver, &QPushButton::clicked, this, [this, call] { call(m_actions.carryOverTomorrow); });
}

// Meant to be called for every refresh, not only for a new task. With the same task, a half-typed
// estimate is left to the field; only a change of task discards it. Tasks are told apart by
// pointer, not by content.
void TaskInspectorForm::setInputs(TaskInspectorFormInputs inputs)
{
    m_inputs = std::move(inputs);
    if (m_inputs.task != m_boundTask) {
        // Typing that was not finished belongs to the task that was shown before.
        m_estimate->discardEditing();
        m_boundTask = m_inputs.task;
    }
    apply();
}

// The form writes no minutes into the task itself. The action decides what becomes of them, and
// without one the estimate stays as it was; apply then gives the field the task's own number back.
void TaskInspectorForm::setEstimate(qint64 minutes, EstimateEntry entry)
{
    if (!m_boundTask)
        return;
    if (m_actions.setEstimate)
        m_actions.setEstimate(minutes, entry);
    apply();
}

void TaskInspectorForm::apply()
{
    // Checked here as well as in the handlers, because an action that ran just before may have
    // called setInputs and left no task bound. The widgets then keep what they last showed.
    if (!m_boundTask)
        return;
    // This is the pointer from the last setInputs. An action that deletes or replaces the routine
    // has to pass new inputs before it returns, since apply may run straight after it.
    const RoutineItem *routine = m_inputs.routine;
    // The time is also the one from the last setInputs, so a redraw after an edit does not advance
    // the running clock. The result is kept in a member because the repeat handler compares
    // against it.
    m_presentation = presentTaskInspectorForm(*m_boundTask, routine, m_inputs.projects, m_inputs.tags, m_inputs.now,
                                              m_inputs.executionEnabled);
    const TaskInspectorFormPresentation &p = m_presentation;

    m_title->setText(p.title);
    m_project->setOptions(p.projectOptions, p.projectIndex);
    m_estimate->setValue(p.estimatedMinutes);
    m_actual->setText(p.actualText);
    m_remainingRow->setTitle(p.remainingTitle);
    m_remaining->setText(p.remainingText);
    setTextColor(m_remaining, AppTheme::color(p.remainingColor));
    m_status->setTitle(p.statusTitle);
    m_status->setColor(AppTheme::color(p.statusColor));
    m_startedAt->setText(p.startDateText);
    // Named after their task, and apart from the row's and the toolbar's buttons of the same
    // command: a screen reader user finds each by its name.
    const QString quoted = QStringLiteral("タスク詳細で「") + p.title.left(ElidedLabel::kLongestShownText)
        + QStringLiteral("」を");
    // The title "資料" gives "タスク詳細で「資料」を開始". Only the title is shortened, before it is quoted, so
    // the closing bracket and the command survive a very long one.
    setAccessibleNameIfChanged(m_start, quoted + QStringLiteral("開始"));
    setAccessibleNameIfChanged(m_complete, quoted + QStringLiteral("完了"));
    setAccessibleNameIfChanged(m_carryOver, quoted + QStringLiteral("明日へ送る"));
    m_start->setEnabled(p.startEnabled);
    m_complete->setEnabled(p.completeEnabled);
    m_carryOver->setEnabled(p.carryOverEnabled);

    // The first action is stored trimmed; what the user is typing stays as typed while it trims
    // to the stored text.
    if (trimmedText(m_firstAction->text()) != p.firstAction)
        m_firstAction->setText(p.firstAction);
    m_note->setText(p.note);
    m_tagPicker->setChips(p.tags);
    m_variance->setText(p.varianceText);
    setTextColor(m_variance, AppTheme::color(p.varianceColor));
    m_varianceComment->setText(p.varianceComment);
    {
        // The handler listens to `activated`, which setCurrentIndex does not send; the blocker
        // keeps currentIndexChanged quiet too. The braces end it right after the change.
        const QSignalBlocker blocker(m_recurrence);
        m_recurrence->setCurrentIndex(p.recurrenceIndex);
    }
    m_createdAt->setText(p.createdText);
    m_updatedAt->setText(p.updatedText);
    // No value means no clock is running: the label is hidden and also emptied, so it holds no old
    // time.
    m_clock->setVisible(p.runningClock.has_value());
    m_clock->setText(p.runningClock.value_or(QString()));
}

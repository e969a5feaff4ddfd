#include "BacklogInspector.h"

#include "app/kit/ui/AdaptiveChipGrid.h"
#include "app/kit/ui/ButtonStyle.h"
#include "app/kit/ui/ContentUnavailableView.h"
#include "app/kit/ui/DesignSystem.h"
#include "app/kit/ui/InspectorInputs.h"
#include "app/kit/ui/SymbolIcons.h"
#include "app/kit/ui/Widgets.h"
#include "model/BacklogItem.h"
#include "model/TextHelpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kPadding = 18;

QWidget *section(QWidget *parent, const QString &title = {})
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    if (!title.isEmpty())
        layout->addWidget(InspectorStyle::sectionTitle(title, box));
    return box;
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

QLabel *dateLabel(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppFonts::monospacedDigits(AppFonts::font(TextStyle::caption)));
    setTextColor(label, AppTheme::secondaryText());
    return label;
}

} // namespace

BacklogInspector::BacklogInspector(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("backlogInspector"));
    setFixedWidth(kWidth);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::subtlePanel());
    setPalette(palette);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *header = new QWidget(this);
    header->setFixedHeight(kHeaderHeight);
    auto *headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(18, 0, 18, 0);
    auto *title = new QLabel(QStringLiteral("バックログ詳細"), header);
    title->setObjectName(QStringLiteral("backlogInspector.title"));
    title->setFont(AppFonts::font(TextStyle::headline, QFont::DemiBold));
    headerLayout->addWidget(title, 1, Qt::AlignVCenter);
    m_close = new QToolButton(header);
    m_close->setObjectName(QStringLiteral("backlogInspector.close"));
    m_close->setAutoRaise(true);
    m_close->setFixedSize(24, 24);
    m_close->setIcon(symbolIcon(QStringLiteral("xmark")));
    m_close->setIconSize(QSize(14, 14));
    m_close->setToolTip(QStringLiteral("バックログ詳細を閉じる"));
    m_close->setAccessibleName(QStringLiteral("バックログ詳細を閉じる"));
    m_close->setCursor(Qt::PointingHandCursor);
    headerLayout->addWidget(m_close, 0, Qt::AlignVCenter);
    layout->addWidget(header);
    layout->addWidget(InspectorStyle::divider(this));

    m_stack = new QStackedWidget(this);
    m_empty = new ContentUnavailableView(QStringLiteral("checklist.unchecked"),
                                         QStringLiteral("タスクを選択してください"), QString(), m_stack);
    m_empty->setObjectName(QStringLiteral("backlogInspector.empty"));
    m_stack->addWidget(m_empty);
    m_stack->addWidget(buildForm());
    layout->addWidget(m_stack, 1);

    connect(m_close, &QToolButton::clicked, this, &BacklogInspector::closeRequested);
}

QWidget *BacklogInspector::buildForm()
{
    m_form = new QScrollArea(m_stack);
    m_form->setObjectName(QStringLiteral("backlogInspector.form"));
    m_form->setFrameShape(QFrame::NoFrame);
    m_form->setWidgetResizable(true);
    m_form->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_form->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_form->viewport()->setAutoFillBackground(false);

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(18);

    // Title and project.
    QWidget *basics = section(content);
    m_title = new InspectorTextField(QStringLiteral("タイトル"), basics);
    m_title->setObjectName(QStringLiteral("backlogInspector.titleField"));
    basics->layout()->addWidget(m_title);
    m_project = new QComboBox(basics);
    m_project->setObjectName(QStringLiteral("backlogInspector.project"));
    m_project->setAccessibleName(QStringLiteral("プロジェクト"));
    m_project->setMaximumWidth(190);
    m_project->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_project->setMinimumContentsLength(6);
    basics->layout()->addWidget(new InspectorValueRow(QStringLiteral("プロジェクト"), m_project));
    layout->addWidget(basics);
    layout->addWidget(InspectorStyle::divider(content));

    // Time.
    QWidget *time = section(content, QStringLiteral("時間"));
    m_estimate = new DirectMinuteField(QStringLiteral("見積もり"), time);
    m_estimate->setObjectName(QStringLiteral("backlogInspector.estimate"));
    time->layout()->addWidget(m_estimate);
    layout->addWidget(time);
    layout->addWidget(InspectorStyle::divider(content));

    // Memo.
    QWidget *memo = section(content, QStringLiteral("メモ"));
    memo->layout()->addWidget(InspectorStyle::sectionTitle(QStringLiteral("最初の一手"), memo));
    m_firstAction = new InspectorGrowingTextField(memo);
    m_firstAction->setObjectName(QStringLiteral("backlogInspector.firstAction"));
    m_firstAction->setPlaceholderText(QStringLiteral("例: ファイルを開く、1行だけ書く"));
    m_firstAction->setAccessibleName(QStringLiteral("最初の一手"));
    m_firstAction->installEventFilter(this);
    memo->layout()->addWidget(m_firstAction);
    memo->layout()->addWidget(
        helpText(QStringLiteral("タスクに入りやすくするための、1分だけやる具体的な一手です。"), memo));
    memo->layout()->addWidget(InspectorStyle::divider(memo));
    memo->layout()->addWidget(helpText(QStringLiteral("次にやること、作業中の補足、参照リンクなどを残せます。"), memo));
    m_note = new InspectorTextEditor(112, memo);
    m_note->setObjectName(QStringLiteral("backlogInspector.note"));
    m_note->setAccessibleName(QStringLiteral("メモ"));
    memo->layout()->addWidget(m_note);
    layout->addWidget(memo);
    layout->addWidget(InspectorStyle::divider(content));

    // Tags.
    QWidget *tags = section(content);
    auto *tagsBox = new QWidget(tags);
    auto *tagsLayout = new QVBoxLayout(tagsBox);
    tagsLayout->setContentsMargins(0, 0, 0, 0);
    m_tagsHint = new QLabel(QStringLiteral("タグ管理から追加できます"), tagsBox);
    m_tagsHint->setObjectName(QStringLiteral("backlogInspector.tagsHint"));
    m_tagsHint->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(m_tagsHint, AppTheme::secondaryText());
    m_tagGrid = new AdaptiveChipGrid(tagsBox);
    m_tagGrid->setObjectName(QStringLiteral("backlogInspector.tags"));
    tagsLayout->addWidget(m_tagsHint);
    tagsLayout->addWidget(m_tagGrid);
    tags->layout()->addWidget(new InspectorValueRow(QStringLiteral("タグ"), tagsBox));
    layout->addWidget(tags);
    layout->addWidget(InspectorStyle::divider(content));

    // Dates.
    QWidget *dates = section(content);
    m_createdAt = dateLabel(QStringLiteral("backlogInspector.createdAt"));
    m_updatedAt = dateLabel(QStringLiteral("backlogInspector.updatedAt"));
    dates->layout()->addWidget(new InspectorValueRow(QStringLiteral("作成日"), m_createdAt));
    dates->layout()->addWidget(new InspectorValueRow(QStringLiteral("更新日"), m_updatedAt));
    layout->addWidget(dates);
    layout->addStretch(1);
    m_form->setWidget(content);

    // Edits write into the shown item at once.
    connect(m_title, &InspectorTextField::textEdited, this, [this](const QString &text) {
        if (m_item)
            m_item->setTitle(text);
    });
    connect(m_project, &QComboBox::activated, this, [this](int index) {
        if (!m_item || index < 0 || index >= m_projectOptions.size())
            return;
        chooseBacklogProject(*m_item, m_projectOptions[index].id);
        apply();
    });
    connect(m_estimate, &DirectMinuteField::valueEdited, this, [this](qint64 minutes) {
        if (m_item)
            m_item->setEstimatedMinutes(minutes);
    });
    connect(m_estimate, &DirectMinuteField::committed, this, [this] {
        if (!m_item)
            return;
        commitBacklogEstimate(*m_item);
        apply();
    });
    connect(m_firstAction, &InspectorGrowingTextField::textEdited, this, [this](const QString &text) {
        // Stored trimmed on every change; the field keeps what is typed (spaces between words,
        // an input method's composition) until editing ends.
        m_firstActionEditing = true;
        if (m_item)
            m_item->setFirstAction(text);
        apply();
    });
    connect(m_note, &InspectorTextEditor::textEdited, this, [this](const QString &text) {
        if (m_item)
            setBacklogNote(*m_item, text);
        apply();
    });
    return m_form;
}

void BacklogInspector::setInputs(BacklogItem *item, const std::vector<ProjectItem *> &projects,
                                 const std::vector<TagItem *> &tags)
{
    if (item != m_item) {
        // Typing that was not finished belongs to the item shown before.
        m_estimate->discardEditing();
        m_item = item;
        m_firstActionEditing = false;
    }
    m_projects = projects;
    m_tags = tags;
    m_stack->setCurrentWidget(m_item ? static_cast<QWidget *>(m_form) : m_empty);
    apply();
}

void BacklogInspector::apply()
{
    if (!m_item)
        return;
    m_presentation = presentBacklogInspector(*m_item, m_projects, m_tags);
    const BacklogInspectorPresentation &p = m_presentation;
    m_title->setText(p.title);
    applyProjects();
    m_estimate->setValue(p.estimatedMinutes);
    if (!m_firstActionEditing || trimmedText(m_firstAction->text()) != p.firstAction)
        settleFirstAction();
    m_note->setText(p.note);
    applyTags();
    m_createdAt->setText(p.createdText);
    m_updatedAt->setText(p.updatedText);
}

void BacklogInspector::settleFirstAction()
{
    if (m_item && m_firstAction->text() != m_presentation.firstAction)
        m_firstAction->setText(m_presentation.firstAction);
}

void BacklogInspector::applyProjects()
{
    const QSignalBlocker blocker(m_project);
    if (m_projectOptions != m_presentation.projectOptions) {
        m_projectOptions = m_presentation.projectOptions;
        m_project->clear();
        for (const InspectorProjectOption &option : std::as_const(m_projectOptions))
            m_project->addItem(option.name);
    }
    // An archived or unknown project chooses nothing, and nothing is written until the user
    // chooses.
    m_project->setCurrentIndex(m_presentation.projectIndex);
}

void BacklogInspector::applyTags()
{
    const QList<InspectorTagChip> &chips = m_presentation.tags;
    m_tagsHint->setVisible(chips.isEmpty());
    m_tagGrid->setVisible(!chips.isEmpty());

    QList<QPair<QUuid, QString>> keys;
    for (const InspectorTagChip &chip : chips)
        keys.append({chip.id, chip.name});
    if (keys != m_tagKeys) {
        m_tagKeys = keys;
        m_tagButtons.clear();
        QList<QPushButton *> buttons;
        for (const InspectorTagChip &chip : chips) {
            auto *button = new QPushButton;
            button->setObjectName(QStringLiteral("backlogInspector.tag.") + uuidText(chip.id));
            // The name as plain text: an ampersand is no mnemonic.
            QString text = chip.name;
            button->setText(text.replace(u'&', QStringLiteral("&&")));
            button->setAccessibleName(chip.name);
            button->setFont(AppFonts::font(TextStyle::subheadline));
            const QUuid id = chip.id;
            connect(button, &QPushButton::clicked, this, [this, id] {
                if (!m_item)
                    return;
                toggleBacklogTag(*m_item, id);
                apply();
            });
            m_tagButtons.insert(chip.id, button);
            buttons.append(button);
        }
        m_tagGrid->setChips(buttons);
    }
    for (const InspectorTagChip &chip : chips) {
        QPushButton *button = m_tagButtons.value(chip.id);
        if (!button || (button->property("selectedTag").toBool() == chip.selected && !button->styleSheet().isEmpty()))
            continue;
        button->setProperty("selectedTag", chip.selected);
        button->setAccessibleDescription(chip.selected ? QStringLiteral("選択中") : QString());
        button->setStyleSheet(
            buttonStyleSheet(ButtonLook::bordered, ControlSize::small,
                             chip.selected ? std::optional<QColor>(AppTheme::violet()) : std::nullopt));
    }
}

void BacklogInspector::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Q_EMIT closeRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool BacklogInspector::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_firstAction) {
        const bool ended = event->type() == QEvent::FocusOut
            || (event->type() == QEvent::KeyPress
                && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
                    || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter));
        if (ended) {
            m_firstActionEditing = false;
            settleFirstAction();
        }
    }
    return QWidget::eventFilter(watched, event);
}

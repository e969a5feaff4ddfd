/*
 * Builds styled Qt sections and hands them back as structs of pointers, so a caller places the
 * section in its own layout and keeps the fields it has to fill. The free functions keep no state
 * and connect no signals; wiring the fields is the caller's part. The two pickers do keep state:
 * each remembers the list it last showed, rebuilds its entries only when that list differs, and
 * then brings the current choice up to date on every call. Choices come in through setOptions and
 * setChips, and a user's press leaves as projectChosen or tagToggled.
 */
#include "InspectorFormParts.h"

#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/AdaptiveChipGrid.h"
#include "kit/ui/ButtonStyle.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/InspectorInputs.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"
#include "model/TextHelpers.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>

namespace InspectorForm {

// The bar and the divider go into the column first, so whatever the caller later adds to `layout`
// lands below them. `title` is the caller's label, but it moves under the bar here and is deleted
// with it. The close button does nothing until the caller connects its clicked signal.
PanelHeader setUpPanel(QWidget *panel, int width, int headerHeight, QLabel *title, const QString &closeText,
                       const QString &closeName)
{
    panel->setFixedWidth(width);
    // A plain child widget paints its Window colour only with auto fill on, so this line and the
    // palette below work as a pair.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, AppTheme::subtlePanel());
    panel->setPalette(palette);

    PanelHeader header;
    header.layout = flushColumn(panel, 0);
    header.bar = new QWidget(panel);
    header.bar->setFixedHeight(headerHeight);
    auto *barLayout = new QHBoxLayout(header.bar);
    barLayout->setContentsMargins(kPadding, 0, kPadding, 0);
    title->setParent(header.bar);
    title->setFont(AppFonts::font(TextStyle::headline, QFont::DemiBold));
    // The title's stretch of 1 against the button's 0 gives it the spare width and pushes the
    // button to the trailing edge.
    barLayout->addWidget(title, 1, Qt::AlignVCenter);
    header.close = new QToolButton(header.bar);
    header.close->setObjectName(closeName);
    header.close->setAutoRaise(true);
    header.close->setFixedSize(24, 24);
    header.close->setIcon(symbolIcon(QStringLiteral("xmark")));
    header.close->setIconSize(QSize(14, 14));
    header.close->setToolTip(closeText);
    header.close->setAccessibleName(closeText);
    header.close->setCursor(Qt::PointingHandCursor);
    barLayout->addWidget(header.close, 0, Qt::AlignVCenter);
    header.layout->addWidget(header.bar);
    header.layout->addWidget(InspectorStyle::divider(panel));
    return header;
}

// The content has no parent yet: it belongs to the caller until setWidget passes it to the area.
FormContent setUpFormArea(QScrollArea *area, Qt::ScrollBarPolicy verticalPolicy)
{
    area->setFrameShape(QFrame::NoFrame);
    // Fits the content to the viewport's width, so wrapped texts break there. With the horizontal
    // bar off, content whose minimum width is larger would be cut.
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(verticalPolicy);
    area->viewport()->setAutoFillBackground(false);
    // The form's fields take the focus; the area itself is no Tab stop.
    area->setFocusPolicy(Qt::NoFocus);

    FormContent form;
    form.content = new QWidget;
    form.content->setAutoFillBackground(false);
    form.layout = new QVBoxLayout(form.content);
    form.layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    form.layout->setSpacing(kSectionSpacing);
    return form;
}

// The layout is installed on the box itself, which is why callers can add to it later through
// `layout()`.
QWidget *column(QWidget *parent, int spacing)
{
    auto *box = new QWidget(parent);
    flushColumn(box, spacing);
    return box;
}

QWidget *section(QWidget *parent, const QString &title)
{
    QWidget *box = column(parent, 12);
    // An empty title adds no label at all, so the section does not open with a blank line and its
    // 12 of spacing.
    if (!title.isEmpty())
        box->layout()->addWidget(InspectorStyle::sectionTitle(title, box));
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

// Made without a parent, so the caller has to place it in a row or layout before it is shown; a
// parentless label would open as its own window. Plain text keeps a value such as "<b>" literal.
QLabel *valueLabel(const QFont &font, const QColor &color, const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}

BasicFields basicsSection(QWidget *parent, const QString &titleName, const QString &projectName)
{
    BasicFields basics;
    basics.section = section(parent);
    basics.title = new InspectorTextField(QStringLiteral("タイトル"), basics.section);
    basics.title->setObjectName(titleName);
    basics.section->layout()->addWidget(basics.title);
    basics.project = new InspectorProjectPicker(190, projectName, basics.section);
    basics.section->layout()->addWidget(new InspectorValueRow(QStringLiteral("プロジェクト"), basics.project));
    return basics;
}

TimeFields timeSection(QWidget *parent, const QString &estimateName)
{
    TimeFields time;
    time.section = section(parent, QStringLiteral("時間"));
    time.estimate = new DirectMinuteField(QStringLiteral("見積もり"), time.section);
    time.estimate->setObjectName(estimateName);
    time.section->layout()->addWidget(time.estimate);
    return time;
}

// The prefix is joined as it stands, so it must bring its own final dot: "inspector.form." gives
// "inspector.form.note".
MemoFields memoSection(QWidget *parent, const QString &namePrefix)
{
    MemoFields memo;
    memo.section = section(parent, QStringLiteral("メモ"));
    QLayout *layout = memo.section->layout();
    layout->addWidget(InspectorStyle::sectionTitle(QStringLiteral("最初の一手"), memo.section));
    memo.firstAction = new InspectorGrowingTextField(memo.section);
    memo.firstAction->setObjectName(namePrefix + QStringLiteral("firstAction"));
    memo.firstAction->setPlaceholderText(QStringLiteral("例: ファイルを開く、1行だけ書く"));
    // The visible title is a separate label, so the field carries the same words itself for a
    // screen reader.
    memo.firstAction->setAccessibleName(QStringLiteral("最初の一手"));
    layout->addWidget(memo.firstAction);
    layout->addWidget(
        helpText(QStringLiteral("タスクに入りやすくするための、1分だけやる具体的な一手です。"), memo.section));
    layout->addWidget(InspectorStyle::divider(memo.section));
    layout->addWidget(helpText(QStringLiteral("次にやること、作業中の補足、参照リンクなどを残せます。"), memo.section));
    memo.note = new InspectorTextEditor(112, memo.section);
    memo.note->setObjectName(namePrefix + QStringLiteral("note"));
    memo.note->setAccessibleName(QStringLiteral("メモ"));
    layout->addWidget(memo.note);
    return memo;
}

DateFields datesSection(QWidget *parent, const QString &namePrefix)
{
    const QFont captionDigits = AppFonts::monospacedDigits(AppFonts::font(TextStyle::caption));
    DateFields dates;
    dates.section = section(parent);
    dates.createdAt = valueLabel(captionDigits, AppTheme::secondaryText(), namePrefix + QStringLiteral("createdAt"));
    dates.updatedAt = valueLabel(captionDigits, AppTheme::secondaryText(), namePrefix + QStringLiteral("updatedAt"));
    dates.section->layout()->addWidget(new InspectorValueRow(QStringLiteral("作成日"), dates.createdAt));
    dates.section->layout()->addWidget(new InspectorValueRow(QStringLiteral("更新日"), dates.updatedAt));
    return dates;
}

} // namespace InspectorForm

InspectorProjectPicker::InspectorProjectPicker(int maximumWidth, const QString &name, QWidget *parent)
    : ElidedComboBox(parent)
{
    setObjectName(name);
    // Named by its label, with the chosen project readable as its text.
    nameValueWidget(this, QStringLiteral("プロジェクト"));
    setMaximumWidth(maximumWidth);
    // The width hint follows a minimum of 6 characters and not the longest item, so a long project
    // name cannot widen the form.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(6);
    // `activated` comes from the user's choice alone, not from setCurrentIndex, and it also comes
    // when the current item is picked again. The index is valid for m_options because setOptions
    // adds one item for each option, in the same order.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || index >= m_options.size())
            return;
        // A copy: whoever hears it may list new options before it is done with this one.
        const InspectorProjectOption option = m_options[index];
        Q_EMIT projectChosen(option);
    });
}

void InspectorProjectPicker::setOptions(const QList<InspectorProjectOption> &options, int index)
{
    // Filling an emptied combo box makes its first item current, which would signal a choice
    // nobody made. With `index` 2 the box passes from -1 to 0 and then to 2, and listeners hear
    // none of it.
    const QSignalBlocker blocker(this);
    if (m_options != options) {
        m_options = options;
        clear();
        for (const InspectorProjectOption &option : std::as_const(m_options))
            addItem(option.name);
    }
    // Every refresh shows the choice again; only a new one may reach a screen reader, which would
    // read the focused picker out again.
    if (currentIndex() != index)
        setCurrentIndex(index);
    // A long project name is cut in the picker with "…": the whole of it shows on hover.
    if (toolTip() != currentText())
        setToolTip(currentText());
}

InspectorTagPicker::InspectorTagPicker(const QString &namePrefix, QWidget *parent)
    : QWidget(parent)
    , m_namePrefix(namePrefix)
{
    // Only one of the two shows at a time.
    auto *layout = flushColumn(this, 0);
    m_hint = new QLabel(QStringLiteral("タグ管理から追加できます"), this);
    m_hint->setObjectName(namePrefix + QStringLiteral("tagsHint"));
    m_hint->setFont(AppFonts::font(TextStyle::caption));
    setTextColor(m_hint, AppTheme::secondaryText());
    m_grid = new AdaptiveChipGrid(this);
    m_grid->setObjectName(namePrefix + QStringLiteral("tags"));
    layout->addWidget(m_hint);
    layout->addWidget(m_grid);
}

// Works in two passes: the first replaces the buttons if the tags differ, the second brings each
// button's check and tint in line with `selected`. Selecting another tag therefore touches only
// that chip's state, while a renamed, added or reordered tag replaces the whole set.
void InspectorTagPicker::setChips(const QList<InspectorTagChip> &chips)
{
    m_hint->setVisible(chips.isEmpty());
    m_grid->setVisible(!chips.isEmpty());

    // The keys leave out `selected` on purpose. An owner may answer tagToggled by calling this
    // again while the button is still handling its click, and a rebuild then would replace the
    // button under the press.
    QList<QPair<QUuid, QString>> keys;
    for (const InspectorTagChip &chip : chips)
        keys.append({chip.id, chip.name});
    if (keys != m_keys) {
        m_keys = keys;
        m_buttons.clear();
        QList<QPushButton *> buttons;
        for (const InspectorTagChip &chip : chips) {
            // A long name is cut at its end in a narrow cell, whole in the tooltip.
            auto *button = new NameChip(chip.name);
            button->setObjectName(m_namePrefix + QStringLiteral("tag.") + uuidText(chip.id));
            button->setFont(AppFonts::font(TextStyle::subheadline));
            // A check box to a screen reader, whose "checked" follows the tag as it is turned on and
            // off; the tint shows the same to the eye.
            button->setCheckable(true);
            button->setAutoDefault(false);
            // Copied because `chip` refers into the caller's list, which may be gone by the time
            // of the click.
            const QUuid id = chip.id;
            connect(button, &QPushButton::clicked, this, [this, id] { Q_EMIT tagToggled(id); });
            m_buttons.insert(chip.id, button);
            buttons.append(button);
        }
        m_grid->setChips(buttons);
    }
    for (const InspectorTagChip &chip : chips) {
        QPushButton *button = m_buttons.value(chip.id);
        if (!button)
            continue;
        // A press has checked or unchecked the chip already; a refused toggle puts it back.
        if (button->isChecked() != chip.selected)
            button->setChecked(chip.selected);
        // Setting a style sheet makes Qt restyle the widget, so it is skipped when the tint
        // already fits. A new button has no "selectedTag" property, which reads as false and would
        // match an unselected chip; the empty style sheet shows that it still needs its first
        // styling.
        if (button->property("selectedTag").toBool() == chip.selected && !button->styleSheet().isEmpty())
            continue;
        button->setProperty("selectedTag", chip.selected);
        button->setStyleSheet(
            buttonStyleSheet(ButtonLook::bordered, ControlSize::small,
                             chip.selected ? std::optional<QColor>(AppTheme::violet()) : std::nullopt));
    }
}

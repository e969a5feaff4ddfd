#include "BacklogTagLine.h"

#include "kit/ui/AdaptiveChipGrid.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QToolButton>

#include <algorithm>

namespace {

// A tag's pill: violet text on a pale violet ground, darker while pressed.
QString chipStyleSheet(const QString &selector)
{
    return QStringLiteral("%4 { color: %1; background: %2; border: none; border-radius: 8px; padding: 2px %5px; }"
                          " QPushButton:pressed { background: %3; }")
        .arg(AppTheme::styleSheetColor(ThemeColor::violet), themeColor(ThemeColor::violet, 0.1).name(QColor::HexArgb),
             themeColor(ThemeColor::violet, 0.2).name(QColor::HexArgb), selector)
        .arg(BacklogTagLine::kChipPadding);
}

} // namespace

BacklogTagLine::BacklogTagLine(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("backlogRow.secondLine"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    m_project = new QWidget(this);
    auto *projectLayout = flushRow(m_project, kFolderSpacing);
    auto *folder = new QLabel(m_project);
    setSymbol(folder, QStringLiteral("folder"), kFolderWidth, AppTheme::secondaryText());
    folder->setFixedSize(kFolderWidth, kFolderWidth);
    projectLayout->addWidget(folder);
    m_projectName = new ElidedLabel(m_project);
    m_projectName->setObjectName(QStringLiteral("backlogRow.project"));
    m_projectName->setFont(AppFonts::font(TextStyle::caption2));
    setTextColor(m_projectName, AppTheme::secondaryText());
    projectLayout->addWidget(m_projectName, 1);
    m_project->hide();

    m_more = new QLabel(this);
    m_more->setObjectName(QStringLiteral("backlogRow.moreTags"));
    m_more->setTextFormat(Qt::PlainText);
    m_more->setFont(AppFonts::font(TextStyle::caption2, QFont::Medium));
    m_more->setStyleSheet(chipStyleSheet(QStringLiteral("QLabel")));
    m_more->setAlignment(Qt::AlignCenter);
    m_more->hide();
}

void BacklogTagLine::setProject(const std::optional<QString> &name)
{
    m_projectName->setText(name.value_or(QString()));
    m_project->setVisible(name.has_value());
    arrange();
}

void BacklogTagLine::setChipCount(qsizetype count)
{
    while (m_chips.size() < count) {
        auto *chip = new NameChip(QString(), this);
        chip->setFont(AppFonts::font(TextStyle::caption2, QFont::Medium));
        chip->setStyleSheet(chipStyleSheet(QStringLiteral("QPushButton")));
        chip->setCursor(Qt::PointingHandCursor);
        chip->hide();
        // After the chips already there and before the tag menu, in the Tab order too (a widget
        // made later joins the end of the window's chain).
        if (m_tagMenu) {
            QWidget::setTabOrder(m_tagMenu->previousInFocusChain(), chip);
            QWidget::setTabOrder(chip, m_tagMenu);
        }
        m_chips.append(chip);
    }
    m_count = count;
    // Chips beyond the item's tags wait, hidden and nameless, for an item with more.
    for (qsizetype i = count; i < m_chips.size(); ++i) {
        m_chips[i]->hide();
        m_chips[i]->setObjectName(QString());
    }
    updateGeometry();
}

void BacklogTagLine::setTagMenu(QToolButton *button)
{
    m_tagMenu = button;
    button->setParent(this);
}

int BacklogTagLine::moreWidth(qsizetype hidden) const
{
    // The text, the padding on both sides and the pixel a label adds to its text's width.
    return m_more->fontMetrics().horizontalAdvance(QStringLiteral("+%1").arg(hidden)) + 2 * kChipPadding + 1;
}

int BacklogTagLine::projectWidth() const
{
    // The name's label asks for no width of its own in a layout (it is cut as the layout needs):
    // the whole name is its own measure.
    return kFolderWidth + kFolderSpacing + m_projectName->sizeHint().width();
}

int BacklogTagLine::lineHeight() const
{
    int height = 0;
    if (!m_project->isHidden())
        height = std::max(height, m_project->sizeHint().height());
    if (m_count > 0)
        height = std::max(height, m_chips.first()->sizeHint().height());
    if (m_tagMenu && !m_tagMenu->isHidden())
        height = std::max(height, m_tagMenu->sizeHint().height());
    return height;
}

QSize BacklogTagLine::sizeHint() const
{
    int width = 0;
    int parts = 0;
    const auto add = [&](int partWidth) {
        width += partWidth;
        ++parts;
    };
    if (!m_project->isHidden())
        add(projectWidth());
    for (qsizetype i = 0; i < m_count; ++i)
        add(m_chips[i]->sizeHint().width());
    if (m_tagMenu && !m_tagMenu->isHidden())
        add(m_tagMenu->sizeHint().width());
    return {width + std::max(0, parts - 1) * kSpacing, lineHeight()};
}

QSize BacklogTagLine::minimumSizeHint() const
{
    // However narrow, the parts are cut or give way rather than widen the row.
    return {m_tagMenu && !m_tagMenu->isHidden() ? m_tagMenu->sizeHint().width() : 0, lineHeight()};
}

bool BacklogTagLine::event(QEvent *event)
{
    // A part's size changed (a chip's new name, the menu shown or hidden).
    if (event->type() == QEvent::LayoutRequest)
        arrange();
    return QWidget::event(event);
}

void BacklogTagLine::resizeEvent(QResizeEvent *)
{
    arrange();
}

void BacklogTagLine::arrange()
{
    const int width = this->width();
    const int height = this->height();
    const auto place = [height](QWidget *part, int x, int partWidth) {
        const int partHeight = std::min(height, part->sizeHint().height());
        part->setGeometry(x, (height - partHeight) / 2, partWidth, partHeight);
    };
    const bool menu = m_tagMenu && !m_tagMenu->isHidden();
    const int menuWidth = menu ? m_tagMenu->sizeHint().width() : 0;
    // What the parts before the menu may take.
    const int room = width - (menu ? menuWidth + kSpacing : 0);

    int start = 0;
    if (!m_project->isHidden()) {
        // The project keeps half the line for the tags after it.
        const int most = m_count > 0 ? room / 2 : room;
        const int shownWidth = std::max(0, std::min(projectWidth(), most));
        place(m_project, 0, shownWidth);
        start = shownWidth + kSpacing;
    }

    // The chips in order, each whole while it fits beside room for "+n" for those after it; the
    // first that does not fit whole is cut, if a readable part of it fits, and the rest give way.
    QList<int> widths;
    int x = start;
    for (qsizetype i = 0; i < m_count; ++i) {
        NameChip *chip = m_chips[i];
        const qsizetype after = m_count - i - 1;
        const int left = room - x - (after > 0 ? moreWidth(after + 1) + kSpacing : 0);
        const int whole = chip->sizeHint().width();
        if (whole <= left) {
            widths << whole;
            x += whole + kSpacing;
            continue;
        }
        if (left >= chip->leastReadableWidth())
            widths << left;
        break;
    }
    // "+n" must fit too: the last chips shown give way to it where it does not.
    while (widths.size() < m_count && !widths.isEmpty()) {
        int used = start;
        for (const int w : std::as_const(widths))
            used += w + kSpacing;
        if (used + moreWidth(m_count - widths.size()) <= room)
            break;
        widths.removeLast();
    }

    x = start;
    for (qsizetype i = 0; i < m_count; ++i) {
        NameChip *chip = m_chips[i];
        if (i >= widths.size()) {
            chip->hide();
            continue;
        }
        place(chip, x, widths[i]);
        chip->show();
        x += widths[i] + kSpacing;
    }
    const qsizetype hidden = m_count - widths.size();
    if (hidden > 0) {
        QStringList names;
        for (qsizetype i = widths.size(); i < m_count; ++i)
            names << m_chips[i]->name();
        m_more->setText(QStringLiteral("+%1").arg(hidden));
        m_more->setToolTip(names.join(QStringLiteral("、")));
        m_more->setAccessibleName(QStringLiteral("ほかのタグ%1件：").arg(hidden) + names.join(QStringLiteral("、")));
        const int moreWidth = std::max(this->moreWidth(hidden), m_more->sizeHint().width());
        place(m_more, x, moreWidth);
        m_more->show();
        x += moreWidth + kSpacing;
    } else {
        m_more->hide();
    }
    if (menu)
        place(m_tagMenu, std::min(x, width - menuWidth), menuWidth);
}

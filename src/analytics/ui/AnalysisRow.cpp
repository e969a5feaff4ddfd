#include "AnalysisRow.h"

#include "kit/ui/AccessibleNaming.h"
#include "kit/ui/DesignSystem.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/Layouts.h"
#include "kit/ui/SymbolIcons.h"
#include "kit/ui/TextAndColor.h"
#include "kit/ui/TextWidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using namespace ClassificationPresentation;

AnalysisRow::AnalysisRow(QWidget *parent)
    : RoundedBox(AppTheme::panel(), 8, kPadding, parent)
    , m_name(new NameField(this))
    , m_delete(new QToolButton(this))
{
    auto *row = flushRow(nullptr, kSpacing);
    contentLayout()->addLayout(row);

    m_name->setObjectName(QStringLiteral("analysisRow.name"));
    m_name->setPlaceholderText(QStringLiteral("名前"));
    // Every row has a name field: its name says whose it is, as the trash button's does.
    nameFieldAfterItsText(m_name, QStringLiteral("名前"));
    m_name->setFrame(false);
    // A frameless field: the sheet draws its focus, with the edge kept (transparent) while unfocused
    // so that the text stays put.
    m_name->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: 2px solid transparent;"
                                         " border-radius: 4px; padding: 0px; }")
                          + focusBorderRule(QStringLiteral("QLineEdit:focus"), QStringLiteral("0px")));
    m_name->setFont(AppFonts::font(TextStyle::body, QFont::Medium));
    row->addWidget(m_name, 1);
    connect(m_name, &QLineEdit::textEdited, this, &AnalysisRow::nameChanged);
    connect(m_name, &QLineEdit::editingFinished, this, &AnalysisRow::finishEditing);

    const QFont figures = AppFonts::monospacedDigits(AppFonts::font(TextStyle::caption));
    for (size_t i = 0; i < m_cells.size(); ++i) {
        auto *cell = new QLabel(this);
        cell->setObjectName(QStringLiteral("analysisRow.cell%1").arg(i));
        cell->setTextFormat(Qt::PlainText);
        cell->setAlignment(Qt::AlignCenter);
        cell->setFont(figures);
        cell->setFixedWidth(kTableColumns[i].width);
        cell->setAccessibleName(QString::fromUtf16(kTableColumns[i].title));
        setTextColor(cell, AppTheme::primaryText());
        row->addWidget(cell);
        m_cells[i] = cell;
    }

    m_delete->setObjectName(QStringLiteral("analysisRow.delete"));
    m_delete->setAutoRaise(true);
    m_delete->setIcon(symbolIcon(QStringLiteral("trash")));
    m_delete->setFixedWidth(kTableColumns.back().width);
    m_delete->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_delete);
    connect(m_delete, &QToolButton::clicked, this, &AnalysisRow::deleteRequested);
    setName(QString());
}

void AnalysisRow::setName(const QString &name)
{
    // While the user types, the name set is the one typed: the one before stays the settled one.
    if (!m_editing)
        m_settledName = name;
    showStoredText(m_name, name);
    // A name longer than the field shows whole on hover.
    m_name->setToolTip(name);
    labelDeleteButton(name);
}

void AnalysisRow::nameChanged(const QString &name)
{
    m_editing = true;
    m_name->setToolTip(name);
    labelDeleteButton(name);
    Q_EMIT nameEdited(name);
}

void AnalysisRow::finishEditing()
{
    // Each keystroke writes the name at once; the change is told once, when the field is left, from
    // the name it replaced (a name typed back to what it was is no change).
    if (!m_editing)
        return;
    m_editing = false;
    const QString before = std::exchange(m_settledName, m_name->text());
    if (before != m_settledName)
        Q_EMIT renamed(before, m_settledName);
}

void AnalysisRow::labelDeleteButton(const QString &name)
{
    // Every refresh of the screen names each row again: only a new name is news to a screen reader.
    setAccessibleNameIfChanged(m_delete, deleteLabel(name));
    m_delete->setToolTip(deleteLabel(name));
}

void AnalysisRow::setFigures(const RowFigures &figures)
{
    for (size_t i = 0; i < m_cells.size(); ++i) {
        m_cells[i]->setText(figures.texts[i]);
        // Each description set is told over the accessibility bus, changed or not.
        if (m_cells[i]->accessibleDescription() != figures.texts[i])
            m_cells[i]->setAccessibleDescription(figures.texts[i]);
    }
}

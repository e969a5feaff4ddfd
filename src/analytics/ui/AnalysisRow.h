#pragma once

#include "ClassificationWidgets.h"

#include "analytics/ClassificationPresentation.h"

#include <array>

class QLabel;
class QLineEdit;
class QToolButton;

// `AnalysisRow`: one line of the managers' detail table: the item's name in a borderless field, six
// figures in the table's columns (each cell's accessible name is its column's title, its description
// the figure) and a trash button that deletes the item at once, on a panel with corner radius 8.
class AnalysisRow : public RoundedBox
{
    Q_OBJECT
public:
    static constexpr int kPadding = 12;
    // The space between the columns, the same in the table's header.
    static constexpr int kSpacing = 8;

    explicit AnalysisRow(QWidget *parent = nullptr);

    // Shows the item's name; the field is left alone when it already reads so, so the cursor stays
    // where the user put it. The trash button's accessible name follows the name.
    void setName(const QString &name);
    void setFigures(const ClassificationPresentation::RowFigures &figures);

    QLineEdit *nameField() const { return m_name; }
    QToolButton *deleteButton() const { return m_delete; }
    QLabel *cell(int column) const { return m_cells[size_t(column)]; }

Q_SIGNALS:
    // Every change the user makes to the name, as it happens; never a name set from outside.
    void nameEdited(const QString &name);
    // The user left the name field (Return, or the focus gone) with a name other than the one it
    // had when the typing began.
    void renamed(const QString &before, const QString &after);
    void deleteRequested();

private:
    void nameChanged(const QString &name);
    void finishEditing();
    void labelDeleteButton(const QString &name);

    QLineEdit *m_name;
    // The name as it stood before the user's typing since the field was last left, and whether
    // there was any.
    QString m_settledName;
    bool m_editing = false;
    std::array<QLabel *, 6> m_cells{};
    QToolButton *m_delete;
};

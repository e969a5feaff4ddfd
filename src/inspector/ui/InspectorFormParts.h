#pragma once

#include "inspector/TaskInspectorPresenter.h"
#include "kit/ui/TextWidgets.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QUuid>
#include <QWidget>

class AdaptiveChipGrid;
class DirectMinuteField;
class InspectorGrowingTextField;
class InspectorProjectPicker;
class InspectorTextEditor;
class InspectorTextField;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The pieces the task inspector and the backlog inspector are both built from: the panel with its
// header, the scrolling form, its sections, and the project, memo, tag and date fields. Each piece
// shows what it is given and reports what the user does; the inspector that owns it writes the
// change into its record. Object names are the owner's prefix ("inspector.form.") and the field's
// own name ("note", "tags" …), so both inspectors keep their names.
namespace InspectorForm {

constexpr int kPadding = 18;
constexpr int kSectionSpacing = 18;

// What `setUpPanel` adds above the panel's content.
struct PanelHeader
{
    QVBoxLayout *layout = nullptr; // the panel's column; the content goes below the divider
    QWidget *bar = nullptr;
    QToolButton *close = nullptr;
};

// Gives `panel` its fixed `width` and the subtle panel background, and lays out a bar
// `headerHeight` high with `title` (headline, semibold) and a 24-point close button (the xmark,
// `closeText` as its tool tip and accessible name) 18 from the edges, over a divider.
PanelHeader setUpPanel(QWidget *panel, int width, int headerHeight, QLabel *title, const QString &closeText,
                       const QString &closeName);

// The form's scrolling content: a frameless area as wide as the panel, no horizontal scroll bar,
// and a transparent column padded 18 with 18 between sections. Hand `content` to the area with
// `setWidget` once it is filled.
struct FormContent
{
    QWidget *content = nullptr;
    QVBoxLayout *layout = nullptr;
};
FormContent setUpFormArea(QScrollArea *area, Qt::ScrollBarPolicy verticalPolicy);

// A plain widget holding a column without margins, `spacing` apart.
QWidget *column(QWidget *parent, int spacing);
// An optional caption-style title, then the content, 12 apart.
QWidget *section(QWidget *parent, const QString &title = {});
// A hint under a field: caption font, secondary text colour, wrapped.
QLabel *helpText(const QString &text, QWidget *parent);
// A label that shows a value as plain text in `font` and `color`.
QLabel *valueLabel(const QFont &font, const QColor &color, const QString &name);

// The first section: the title field and the project picker (190 at the most) in a row titled
// "プロジェクト".
struct BasicFields
{
    QWidget *section = nullptr;
    InspectorTextField *title = nullptr;
    InspectorProjectPicker *project = nullptr;
};
BasicFields basicsSection(QWidget *parent, const QString &titleName, const QString &projectName);

// The section "時間", opened by the estimate field "見積もり"; the caller may add rows below it.
struct TimeFields
{
    QWidget *section = nullptr;
    DirectMinuteField *estimate = nullptr;
};
TimeFields timeSection(QWidget *parent, const QString &estimateName);

// The memo section: "最初の一手" with its example and hint, a divider, then the memo editor.
struct MemoFields
{
    QWidget *section = nullptr;
    InspectorGrowingTextField *firstAction = nullptr;
    InspectorTextEditor *note = nullptr;
};
MemoFields memoSection(QWidget *parent, const QString &namePrefix);

// The dates section: "作成日" and "更新日", caption digits in the secondary colour.
struct DateFields
{
    QWidget *section = nullptr;
    QLabel *createdAt = nullptr;
    QLabel *updatedAt = nullptr;
};
DateFields datesSection(QWidget *parent, const QString &namePrefix);

} // namespace InspectorForm

// The project picker: the offered projects by name, "なし" among them. `projectChosen` reports the
// user's choice; choices shown from outside report nothing.
class InspectorProjectPicker : public ElidedComboBox
{
    Q_OBJECT
public:
    InspectorProjectPicker(int maximumWidth, const QString &name, QWidget *parent = nullptr);

    // Lists `options` (only when they changed) and shows the one at `index`; -1, a project that is
    // not offered (archived or deleted), shows none.
    void setOptions(const QList<InspectorProjectOption> &options, int index);

Q_SIGNALS:
    void projectChosen(const InspectorProjectOption &option);

private:
    QList<InspectorProjectOption> m_options;
};

// The tag chips: one bordered toggle button a tag, checked and tinted violet while chosen, in a
// grid that wraps and makes one Tab stop (the arrow keys move along it, Space toggles); the hint
// "タグ管理から追加できます" instead while there is no tag. The chips are rebuilt only when the
// tags themselves change, so a press keeps its button. `tagToggled` reports a press.
class InspectorTagPicker : public QWidget
{
    Q_OBJECT
public:
    InspectorTagPicker(const QString &namePrefix, QWidget *parent = nullptr);

    void setChips(const QList<InspectorTagChip> &chips);

Q_SIGNALS:
    void tagToggled(const QUuid &id);

private:
    QString m_namePrefix;
    QLabel *m_hint = nullptr;
    AdaptiveChipGrid *m_grid = nullptr;
    QList<QPair<QUuid, QString>> m_keys;
    QHash<QUuid, QPushButton *> m_buttons;
};

#pragma once

#include "kit/ui/SoftPanel.h"
#include "learning/EstimateSuggestionCards.h"

#include <QAbstractButton>
#include <QHash>
#include <QUuid>

#include <optional>

class QAccessibleInterface;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The face of a suggestion row: chevron, title and "current → recommended" on one clickable strip.
// Assistive technologies read it as a button named after the title, with the change as its value
// and what a press does as its description.
class SuggestionToggleButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SuggestionToggleButton(QWidget *parent = nullptr);
    // Qt's accessibility makes the button's object through this factory, which the application's
    // accessibility hooks install (AccessibilityHooks.h).
    static QAccessibleInterface *accessibleFactory(const QString &className, QObject *object);
    QString accessibleValue() const { return m_accessibleValue; }
    void setAccessibleValue(const QString &value) { m_accessibleValue = value; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_accessibleValue;
};

// One suggestion: its button, and when open, the evidence with "採用", "後で" and the menu that hides
// it for good.
class SuggestionRowView : public QWidget
{
    Q_OBJECT
public:
    SuggestionRowView(EstimateSuggestions::Card &card, const EstimateSuggestions::Row &row, QWidget *parent);
    const EstimateSuggestions::Suggestion &suggestion() const { return m_suggestion; }
    // The open state and its texts, in place.
    void setRow(const EstimateSuggestions::Row &row);

    SuggestionToggleButton *toggleButton() const { return m_toggle; }
    QWidget *details() const { return m_details; }

Q_SIGNALS:
    // "採用" was pressed; the card view adopts, so that it can say what changed.
    void adoptRequested();
    // "後で" was pressed; the card view puts the suggestion off and says so.
    void putOffRequested();

private:
    EstimateSuggestions::Suggestion m_suggestion;
    SuggestionToggleButton *m_toggle = nullptr;
    QLabel *m_chevron = nullptr;
    QWidget *m_details = nullptr;
    QToolButton *m_more = nullptr;
};

// A suggestion card: heading, explanation, up to three rows and the confirmation of an adopted
// suggestion with "取り消す". It draws the card's presentation; rows are kept by id and rebuilt
// only when their suggestion's values change.
class EstimateSuggestionCardView : public SoftPanel
{
    Q_OBJECT
public:
    EstimateSuggestionCardView(EstimateSuggestions::Card &card, QWidget *parent = nullptr);

    // Draws the card's current presentation; when the card comes into view, it first lets the card
    // open its first row.
    void refresh();
    SuggestionRowView *row(const QUuid &id) const { return m_rows.value(id); }

private:
    // Adopts the suggestion and, when its estimate was written, says so with its title
    // ("「…」の見積を40分に更新しました") and names "取り消す" after the same title.
    void adopt(const EstimateSuggestions::Suggestion &suggestion);
    // Puts the suggestion off until tomorrow and says so with its title, since the row just leaves
    // the card and the keyboard lands elsewhere without a word of what happened to it.
    void putOff(const EstimateSuggestions::Suggestion &suggestion);
    // Before `next` is drawn, when the keyboard is on a row that leaves (adopted, put off, hidden)
    // or on the confirmation as it ends: it goes to "取り消す" after an adoption, else to the card's
    // first row that stays, else to what comes first beside the card in the sheet's sections, so
    // that Qt never hands it on to whatever follows in the window (the sheet's footer).
    void placeFocusLeaving(const EstimateSuggestions::Presentation &next);
    EstimateSuggestions::Card &m_card;
    QVBoxLayout *m_rowsLayout = nullptr;
    QHash<QUuid, SuggestionRowView *> m_rows;
    QList<QUuid> m_rowIDs;
    QWidget *m_confirmation = nullptr;
    QLabel *m_confirmationText = nullptr;
    QPushButton *m_undo = nullptr;
    bool m_wasShown = false;
};

#pragma once

#include <QString>

#include <optional>

class QLabel;
class QWidget;

// A widget that tells the user something by itself (a toast, an inline error, a banner asking a
// question) is a notification to assistive technologies, named by its accessible name or, for a
// label, by its text: Orca speaks a notification as it comes into view. Call once, when the widget
// is made.
void announceWhenShown(QWidget *widget);
// Speaks such a widget again when it says something new while it stays in view.
void announceAgain(QWidget *widget);

// A line that reports outcomes in place (an export's, a backup's or an import's result or error,
// the notifications' state): announced when shown, as above, and readable as its text.
// Call once, when the label is made.
void makeMessageLine(QLabel *line);
// Puts a message in a message line and carries it to assistive technologies each time, or, for no
// message (or an empty one), hides the line, which then says nothing. Qt 6.4's bridge announces a
// new name without the name itself, which leaves a screen reader with the text it had
// ("書き出し中…" after "書き出せませんでした: …" is on screen), so the change also goes out as a
// change of the line's text, old and new text included. A new message is spoken: the line comes
// into view, or is spoken again while in view; the same message again says nothing. While a box of
// the application holds the line's window (an import's box, which goes a few turns after the
// import's result comes), the line waits to be shown and spoken until the box has gone and its window
// is active again (a short while at most), once, with its text then: what the windows send as they settle would have a
// screen reader drop a notification that came before it.
void showMessage(QLabel *line, const std::optional<QString> &message);
// Speaks `text` at once, as a notification that comes into view, without showing anything: the
// confirmation of an action whose result a screen-reader user would otherwise not hear (a row
// that leaves the list with its task). `within` is the widget it speaks for.
void announce(QWidget *within, const QString &text);
// The same for something the user has just added by its title, a task or an item: 「title」を追加しました,
// as the other actions on a task are spoken ("「…」を開始しました"). The field it was typed into
// empties, and the list that takes it may hold it out of view.
void announceAdded(QWidget *within, const QString &title);
// The same for something deleted, which just leaves its list: 「title」を削除しました.
void announceDeleted(QWidget *within, const QString &title);
// The same for a name changed in place, whose field says nothing of the name it replaced:
// 「before」の名前を「after」に変更しました.
void announceRenamed(QWidget *within, const QString &before, const QString &after);

#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The user's answer to whether Lumenrake may read their calendars. The application asks on its
// own consent page (a window-modal sheet over the main window), which is also where the answer is
// changed later, and keeps the answer in its own small file, apart from the settings:
// ~/.config/Lumenrake/CalendarAccess.conf, key `calendarAccess` ("notDetermined", "denied" or
// "fullAccess"; anything else reads as not determined). The file is read on every question, so a
// change made elsewhere counts at once.
class CalendarAccessConsent : public QObject
{
    Q_OBJECT
public:
    enum class Answer { notDetermined, denied, fullAccess };

    // What the window's page is asked to show. `answered` runs once with the user's choice, or
    // with nothing when the page was closed without one; it returns false when a changed answer
    // could not be kept, which the page then tells the user.
    struct Page
    {
        enum class Mode { request, settings };
        Mode mode = Mode::request;
        Answer current = Answer::notDetermined;
        QStringList folders; // where calendars are read, to tell the user
        std::function<bool(std::optional<Answer>)> answered;
    };
    // Shows a page; false when there is nowhere to show it. The window installs it for the
    // process, as the system's prompt would be.
    using Presenter = std::function<bool(Page)>;
    static void setPresenter(Presenter presenter);

    CalendarAccessConsent(QString filePath, QStringList folders, QObject *parent = nullptr);

    // ~/.config/Lumenrake/CalendarAccess.conf ($XDG_CONFIG_HOME/Lumenrake/CalendarAccess.conf).
    static QString userFilePath();

    Answer answer() const;
    // Stores an answer; false when it could not be written.
    bool setAnswer(Answer answer);

    // Asks on the page. The completion runs once: granted with full access; refused with the
    // description of what went wrong when the page could not be shown or the answer not kept. A
    // page closed without a choice refuses this request and stores nothing.
    void request(std::function<void(bool granted, std::optional<QString> error)> completion);
    // Shows the page where the answer is changed; false when it could not be shown.
    bool showSettings();

Q_SIGNALS:
    // The answer was changed on the settings page (a request's answer goes to its completion).
    void changedOnSettingsPage();

private:
    QString m_filePath;
    QStringList m_folders;
};

/*
 * Keeps the user's calendar answer in an INI file and obtains it through a page that an installed
 * presenter shows. Asking and changing the answer work alike: each fills a page with the current
 * answer, the folders and a callback, and hands it to the presenter. The callback writes the
 * choice, then reports through the request's completion or the change signal. Nothing is cached,
 * so the file alone holds the state.
 */
#include "CalendarAccessConsent.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kKey = QStringLiteral("calendarAccess");

// One slot for the whole process, created on first use and empty until a presenter is installed,
// which is why callers test it before calling.
CalendarAccessConsent::Presenter &presenter()
{
    static CalendarAccessConsent::Presenter slot;
    return slot;
}

QString answerText(CalendarAccessConsent::Answer answer)
{
    switch (answer) {
    case CalendarAccessConsent::Answer::denied: return QStringLiteral("denied");
    case CalendarAccessConsent::Answer::fullAccess: return QStringLiteral("fullAccess");
    case CalendarAccessConsent::Answer::notDetermined: break;
    }
    return QStringLiteral("notDetermined");
}

bool store(const QString &filePath, CalendarAccessConsent::Answer answer)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    QSettings file(filePath, QSettings::IniFormat);
    file.setValue(kKey, answerText(answer));
    // Setting a value only changes memory. Syncing writes it out, so the status read next covers
    // the write, including a folder that could not be created above.
    file.sync();
    return file.status() == QSettings::NoError;
}

} // namespace

void CalendarAccessConsent::setPresenter(Presenter p)
{
    presenter() = std::move(p);
}

CalendarAccessConsent::CalendarAccessConsent(QString filePath, QStringList folders, QObject *parent)
    : QObject(parent)
    , m_filePath(std::move(filePath))
    , m_folders(std::move(folders))
{
}

QString CalendarAccessConsent::userFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Lumenrake/CalendarAccess.conf"));
}

CalendarAccessConsent::Answer CalendarAccessConsent::answer() const
{
    const QSettings file(m_filePath, QSettings::IniFormat);
    const QString text = file.value(kKey).toString();
    // The match is exact, so "fullaccess" or a missing key falls through to not determined and
    // grants nothing.
    if (text == answerText(Answer::fullAccess))
        return Answer::fullAccess;
    if (text == answerText(Answer::denied))
        return Answer::denied;
    return Answer::notDetermined;
}

bool CalendarAccessConsent::setAnswer(Answer answer)
{
    return store(m_filePath, answer);
}

void CalendarAccessConsent::request(std::function<void(bool, std::optional<QString>)> completion)
{
    Page page;
    page.mode = Page::Mode::request;
    page.current = answer();
    page.folders = m_folders;
    // The page may answer after this object is gone; the answer is still kept in the file.
    // A failure to keep the answer is reported through the completion, where the request's
    // outcome is shown.
    page.answered = [filePath = m_filePath, completion](std::optional<Answer> choice) {
        if (!choice)
            completion(false, std::nullopt);
        else if (!store(filePath, *choice))
            completion(false,
                       QStringLiteral("回答を %1 に保存できませんでした。").arg(QDir::toNativeSeparators(filePath)));
        else
            completion(*choice == Answer::fullAccess, std::nullopt);
        // True even after a failed write, because the completion has already carried the error and
        // the page need not report it again.
        return true;
    };
    // The presenter must not have run the callback when it returns false, or the completion would
    // run twice.
    if (!presenter() || !presenter()(std::move(page)))
        completion(false, QStringLiteral("カレンダーへのアクセスを確認する画面を表示できませんでした。"));
}

bool CalendarAccessConsent::showSettings()
{
    if (!presenter())
        return false;
    Page page;
    page.mode = Page::Mode::settings;
    page.current = answer();
    page.folders = m_folders;
    QPointer<CalendarAccessConsent> self(this);
    // Compares with the answer from when the page opened: opened at denied and left at denied, it
    // succeeds without a write or a signal. The path is copied so that the write does not need
    // this object.
    page.answered = [self, filePath = m_filePath, before = page.current](std::optional<Answer> choice) {
        if (!choice || *choice == before)
            return true;
        if (!store(filePath, *choice))
            return false;
        // The guarded pointer is null once the object is gone; the answer is then stored and only
        // the signal is dropped.
        if (self)
            Q_EMIT self->changedOnSettingsPage();
        return true;
    };
    return presenter()(std::move(page));
}

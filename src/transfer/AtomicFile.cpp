#include "AtomicFile.h"

#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>

// Writes into a temporary file beside the target and renames it over the target only once every
// byte is on disk. Unbuffered, and looping over short writes: a buffered QSaveFile commits a
// truncated file when the disk fills up during its last flush.
bool writeFileAtomically(const QString &path, const FileContent &content, QString *systemError, FileAccess access)
{
    QSaveFile file(path);
    bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    // The mode is narrowed before the first byte, so no one else can ever read the content.
    if (written && access == FileAccess::ownerOnly && ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        *systemError = qt_error_string(errno);
        file.cancelWriting();
        return false;
    }
    if (written && !content(file)) {
        // The device's own failure is the reason; otherwise the content keeps its own.
        if (file.error() != QFileDevice::NoError)
            *systemError = file.errorString();
        file.cancelWriting();
        return false;
    }
    written = written && file.commit();
    if (!written)
        *systemError = file.errorString();
    return written;
}

bool writeWhole(QIODevice &device, QByteArrayView bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = device.write(bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *systemError, FileAccess access)
{
    return writeFileAtomically(
        path, [&bytes](QIODevice &device) { return writeWhole(device, bytes); }, systemError, access);
}

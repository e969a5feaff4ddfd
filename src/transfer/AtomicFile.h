#pragma once

#include <QByteArray>
#include <QString>

// Who may read a newly written file: as the user's file-creation mask allows, or the user alone.
enum class FileAccess { byUmask, ownerOnly };

// Writes the bytes to the file at `path` so that it holds either all of them or, after a failure,
// exactly what it held before; a failure sets `systemError` to the system's description.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *systemError,
                         FileAccess access = FileAccess::byUmask);

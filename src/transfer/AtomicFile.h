#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

#include <functional>

// Who may read a newly written file: as the user's file-creation mask allows, or the user alone.
enum class FileAccess { byUmask, ownerOnly };

// Writes a file's content into the device it is given; false when it could not produce all of it
// (it then keeps its own reason) or a write failed.
using FileContent = std::function<bool(QIODevice &device)>;

// Writes all the bytes into the device, looping over short writes; false once a write fails.
bool writeWhole(QIODevice &device, QByteArrayView bytes);

// Writes the bytes to the file at `path` so that it holds either all of them or, after a failure,
// exactly what it held before; a failure sets `systemError` to the system's description.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *systemError,
                         FileAccess access = FileAccess::byUmask);
// The same with the content written piece by piece: when `content` fails the file keeps what it
// held before, and `systemError` is set only when the device itself failed.
bool writeFileAtomically(const QString &path, const FileContent &content, QString *systemError,
                         FileAccess access = FileAccess::byUmask);

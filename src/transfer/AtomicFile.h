#pragma once

#include <QByteArray>
#include <QString>

// Writes the bytes to the file at `path` so that it holds either all of them or, after a failure,
// exactly what it held before; a failure sets `systemError` to the system's description.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *systemError);

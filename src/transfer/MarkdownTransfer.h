#pragma once

#include "ArchiveError.h"
#include "ArchiveRecords.h"
#include "ArchiveWriter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <variant>

// The refusal of an archive whose version this build does not read.
class DataTransferError
{
public:
    enum class Kind { unsupportedVersion };

    static DataTransferError unsupportedVersion(qint64 version) { return DataTransferError(version); }

    Kind kind() const { return Kind::unsupportedVersion; }
    qint64 version() const { return m_version; }
    // "このJSON形式（version 2）にはまだ対応していません。"
    QString errorDescription() const;

    bool operator==(const DataTransferError &) const = default;

private:
    explicit DataTransferError(qint64 version)
        : m_version(version)
    {
    }
    qint64 m_version;
};

// The JSON archive of all data: the one format that export, the backups and import share.
namespace DataTransfer {

// The version this build writes and reads.
inline constexpr qint64 kArchiveVersion = 1;

// Turns every model object given into the archive text. The clock is read once, before the first
// record, for "exportedAt"; the objects go in one to one, in the order given: nothing is filtered,
// sorted or merged. Fails, writing nothing, on a value the archive has no form for.
std::optional<QByteArray> exportArchive(const ArchiveModels &models, ArchiveError *error = nullptr);

// Reads an archive and then applies the version rule: a file that breaks the format fails with the
// decoding error even when its version is another; only a clean read with a version other than
// kArchiveVersion is refused as unsupported.
using ReadResult = std::variant<Archive, ArchiveError, DataTransferError>;
ReadResult readArchive(QByteArrayView json);

// The description of a failed read, for the user; empty when the read succeeded.
QString errorDescription(const ReadResult &result);

} // namespace DataTransfer

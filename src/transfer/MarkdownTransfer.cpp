/*
 * Stamps the in-memory models with the current time and hands them to the writer, decodes archive
 * text through the reader, and words a failed read for the user. A read ends in one variant, and
 * the wording depends on which alternative it holds.
 */
#include "MarkdownTransfer.h"

#include "ArchiveReader.h"

#include "model/Clock.h"

QString DataTransferError::errorDescription() const
{
    return QStringLiteral("このJSON形式（version %1）にはまだ対応していません。").arg(m_version);
}

namespace DataTransfer {

std::optional<QByteArray> exportArchive(const ArchiveModels &models, ArchiveError *error)
{
    const QDateTime exportedAt = Clock::now();
    return ArchiveWriter::write(kArchiveVersion, exportedAt, models, error);
}

ReadResult readArchive(QByteArrayView json)
{
    ArchiveError error;
    std::optional<Archive> archive = ArchiveReader::read(json, &error);
    if (!archive)
        return error;
    if (archive->version != kArchiveVersion)
        return DataTransferError::unsupportedVersion(archive->version);
    // Moves the decoded records into the result's Archive alternative, so they are not copied.
    return std::move(*archive);
}

QString errorDescription(const ReadResult &result)
{
    if (const auto *error = std::get_if<ArchiveError>(&result))
        return error->description();
    if (const auto *error = std::get_if<DataTransferError>(&result))
        return error->errorDescription();
    return QString();
}

} // namespace DataTransfer

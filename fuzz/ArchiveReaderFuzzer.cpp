// Feeds arbitrary bytes to the archive reader, the way an import or a restore reads a file from
// outside. Besides the sanitizers' faults, it checks the one promise that ties the reader to the
// writer: whatever reads cleanly writes again, and the written text reads back as the same values
// (an imported archive must survive the next backup unchanged).
#include "transfer/ArchiveReader.h"
#include "transfer/ArchiveWriter.h"
#include "transfer/MarkdownTransfer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <variant>

namespace {

[[noreturn]] void fail(const char *what, const ArchiveError *error = nullptr)
{
    std::fprintf(stderr, "archive fuzzer: %s\n", what);
    if (error)
        std::fprintf(stderr, "  at %s (kind %d)\n", qPrintable(error->keyPath), int(error->kind));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView input(reinterpret_cast<const char *>(data), qsizetype(size));
    const DataTransfer::ReadResult result = DataTransfer::readArchive(input);
    // Every refusal has a text for the user.
    if (!std::holds_alternative<Archive>(result)) {
        if (DataTransfer::errorDescription(result).isEmpty())
            fail("a refused archive has no description");
        return 0;
    }
    const Archive &archive = std::get<Archive>(result);
    ArchiveError error;
    const std::optional<QByteArray> written = ArchiveWriter::write(archive, &error);
    if (!written)
        fail("an archive that reads cleanly cannot be written", &error);
    const std::optional<Archive> reread = ArchiveReader::read(*written, &error);
    if (!reread)
        fail("the written archive does not read back", &error);
    if (!(*reread == archive))
        fail("the written archive reads back as other values");
    return 0;
}

// The JSON archive of the whole store: writing, reading and importing it, beside the JSON library.

#include "MeasureBodies.h"
#include "MeasureSupport.h"

#include "transfer/ArchiveImport.h"
#include "transfer/ArchiveReader.h"
#include "transfer/MarkdownTransfer.h"

#include <nlohmann/json.hpp>

namespace bench {

// The export of every record of a loaded store, beside nlohmann's dump(2) (the same layout) of a
// document tree holding the same archive, built before the loop.
void archiveWrite(benchmark::State &state, const QString &source, const QString &workDir)
{
    Workspace workspace(workDir, QStringLiteral("archive"));
    copyStore(source, workspace.store());
    std::unique_ptr<ModelContext> context = openContext(workspace.store());
    const ArchiveModels models = modelsOf(*context);
    const nlohmann::json tree = [&models] {
        const QByteArray text = exportText(models);
        return nlohmann::json::parse(text.constBegin(), text.constEnd());
    }();
    double referenceSeconds = 0;
    qint64 bytes = 0;
    bool referenceFirst = true;
    for (auto _ : state) {
        auto reference = [&] {
            const auto begin = SteadyClock::now();
            std::string dumped = tree.dump(2);
            referenceSeconds += seconds(SteadyClock::now() - begin);
            benchmark::DoNotOptimize(dumped.data());
        };
        if (referenceFirst)
            reference();
        const auto begin = SteadyClock::now();
        QByteArray text = exportText(models);
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        bytes = text.size();
        text = QByteArray();
        if (!referenceFirst)
            reference();
        referenceFirst = !referenceFirst;
    }
    state.counters["nlohmann_dump"] = benchmark::Counter(referenceSeconds, benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = double(bytes);
}

// The strict read of the store's archive into records, beside nlohmann's parse of the same text into
// its document tree. What either builds is freed outside the measured time.
void archiveRead(benchmark::State &state, const QString &source, const QString &workDir)
{
    Workspace workspace(workDir, QStringLiteral("archive"));
    copyStore(source, workspace.store());
    const QByteArray text = exportText(modelsOf(*openContext(workspace.store())));
    double referenceSeconds = 0;
    bool referenceFirst = true;
    for (auto _ : state) {
        auto reference = [&] {
            const auto begin = SteadyClock::now();
            nlohmann::json tree = nlohmann::json::parse(text.constBegin(), text.constEnd());
            referenceSeconds += seconds(SteadyClock::now() - begin);
            benchmark::DoNotOptimize(tree.size());
        };
        if (referenceFirst)
            reference();
        const auto begin = SteadyClock::now();
        std::optional<Archive> archive = ArchiveReader::read(text);
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        if (!archive)
            fail(QStringLiteral("the archive of %1 does not read back").arg(source));
        archive.reset();
        if (!referenceFirst)
            reference();
        referenceFirst = !referenceFirst;
    }
    state.counters["nlohmann_parse"] = benchmark::Counter(referenceSeconds, benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = double(text.size());
}

// The import of the store's archive: into an empty store (every record new), or onto a copy of the
// store it came from (every record matched), each from the text to the end of its one save. The
// stores are opened and closed outside the measured time.
void archiveImport(benchmark::State &state, const QString &source, const QString &workDir, bool ontoItself)
{
    Workspace workspace(workDir, QStringLiteral("import"));
    copyStore(source, workspace.store());
    const QByteArray text = exportText(modelsOf(*openContext(workspace.store())));
    for (auto _ : state) {
        if (ontoItself)
            copyStore(source, workspace.store());
        else
            removeStore(workspace.store());
        std::unique_ptr<ModelContext> context = openContext(workspace.store());
        const auto begin = SteadyClock::now();
        const auto outcome = DataTransfer::importArchive(text, *context);
        state.SetIterationTime(seconds(SteadyClock::now() - begin));
        if (const auto *failure = std::get_if<ImportFailure>(&outcome))
            fail(QStringLiteral("the import of %1 failed: %2").arg(source, failure->description));
    }
    state.counters["records"] = double(text.count("\"id\""));
}

} // namespace bench

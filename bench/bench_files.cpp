// Scene file save and load, and the VRML writer, on 32,767 components, each next to the same work
// done plainly on the same number of bytes. Prints each ratio and the peak memory.
#include "benchscene.h"
#include "files/scenefile.h"
#include "files/vrmlwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <map>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kComponents = 32767;

struct Fixture
{
    QTemporaryDir dir;
    Scene scene = makeBenchScene(kComponents);
    QByteArray sceneBytes = encodeScene(scene, Unencodable::Refuse, nullptr);
    QByteArray vrmlBytes = VrmlText(scene);
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void writeSyncRename(const QString &path, const QByteArray &bytes)
{
    const QByteArray tmp = QFile::encodeName(path + QStringLiteral(".tmp"));
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fsync(fd) != 0)
        std::abort();
    ::close(fd);
    if (::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0)
        std::abort();
}

void plainWrite(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::abort();
    ::close(fd);
}

QByteArray plainRead(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    return f.readAll();
}

void BM_SaveSceneFile(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        if (!SaveSceneFile(f.path("save.qln"), f.scene).ok())
            state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(state.iterations() * f.sceneBytes.size());
}
BENCHMARK(BM_SaveSceneFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of a save that is ours: turning the records into the file's bytes.
void BM_EncodeScene(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(encodeScene(f.scene, Unencodable::Refuse, nullptr));
}
BENCHMARK(BM_EncodeScene)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SavePlain(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        writeSyncRename(f.path("plain.qln"), f.sceneBytes);
    state.SetBytesProcessed(state.iterations() * f.sceneBytes.size());
}
BENCHMARK(BM_SavePlain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadSceneFile(benchmark::State &state)
{
    Fixture &f = fixture();
    plainWrite(f.path("load.qln"), f.sceneBytes);
    for (auto _ : state) {
        Scene scratch;
        if (!LoadSceneFile(f.path("load.qln"), scratch).ok() || scratch.size() != f.scene.size())
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(scratch);
    }
}
BENCHMARK(BM_LoadSceneFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadPlain(benchmark::State &state)
{
    Fixture &f = fixture();
    plainWrite(f.path("load.qln"), f.sceneBytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(plainRead(f.path("load.qln")));
}
BENCHMARK(BM_LoadPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteVrml(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        if (!WriteVrml(f.path("out.wrl"), f.scene).ok())
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(state.iterations() * f.vrmlBytes.size());
}
BENCHMARK(BM_WriteVrml)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteVrmlPlain(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        plainWrite(f.path("plain.wrl"), f.vrmlBytes);
    state.SetBytesProcessed(state.iterations() * f.vrmlBytes.size());
}
BENCHMARK(BM_WriteVrmlPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps every run's time so that main() can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            ms[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const Fixture &f = fixture();
    std::printf("\n%d components: scene file %lld bytes, VRML %lld bytes\n", kComponents,
                static_cast<long long>(f.sceneBytes.size()), static_cast<long long>(f.vrmlBytes.size()));
    const auto ratio = [&](const char *ours, const char *plain) {
        const auto a = reporter.ms.find(std::string(ours) + "/real_time");
        const auto b = reporter.ms.find(std::string(plain) + "/real_time");
        if (a != reporter.ms.end() && b != reporter.ms.end())
            std::printf("%-18s %8.2f ms vs plain %8.2f ms: ratio %.2f\n", ours, a->second, b->second,
                        a->second / b->second);
    };
    ratio("BM_SaveSceneFile", "BM_SavePlain");
    ratio("BM_LoadSceneFile", "BM_LoadPlain");
    ratio("BM_WriteVrml", "BM_WriteVrmlPlain");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MiB\n", double(usage.ru_maxrss) / 1024.0);
    benchmark::Shutdown();
    return 0;
}

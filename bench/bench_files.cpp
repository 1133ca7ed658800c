// Scene file save and load, and the VRML writer, on 32,767 components, each next to a floor: the
// save and the VRML file against writing the same bytes with fdatasync and rename (what both do),
// the load against one pass over the same bytes that checks every length and converts every text
// from code page 932 into one reused buffer, building nothing. Prints each ratio and the peak memory.
#include "benchscene.h"
#include "files/scenefile.h"
#include "files/vrmlwriter.h"
#include "scene/cp932.h"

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
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size() || ::fdatasync(fd) != 0)
        std::abort();
    ::close(fd);
    if (::rename(tmp.constData(), QFile::encodeName(path).constData()) != 0)
        std::abort();
}

// The load's floor (see the top): the number of UTF-16 units the texts decode to.
qsizetype loadFloor(const QByteArray &bytes)
{
    const char *data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype pos = 0;
    qsizetype units = 0;
    std::vector<char16_t> buffer(65536);
    const auto need = [&](qsizetype n) {
        if (size - pos < n)
            std::abort();
    };
    const auto int16 = [&] {
        need(2);
        std::int16_t value;
        std::memcpy(&value, data + pos, 2);
        pos += 2;
        return value;
    };
    const auto text = [&] {
        const auto length = std::uint16_t(int16());
        need(length);
        qsizetype bad = -1;
        const qsizetype n = Cp932::decodeTo(data + pos, length, buffer.data(), &bad);
        if (n < 0)
            std::abort();
        units += n;
        pos += length;
    };
    const auto settings = [&](int n) {
        for (int i = 0; i < n; ++i) {
            const std::int16_t tag = int16();
            if (tag == 2)
                int16();
            else if (tag == 8)
                text();
            else if (tag != 0)
                std::abort();
        }
        int16(); // the flag
    };
    need(10);
    std::uint32_t count;
    std::memcpy(&count, data + 2, 4);
    pos = 10;
    for (std::uint32_t r = 0; r < count; ++r) {
        text(); // name
        text(); // reserved
        settings(3);
        settings(4);
        for (int group = 0; group < 4; ++group)
            settings(3); // scale, three colours
        settings(1);     // transparency
        int16();         // texture: flag, address, repeats
        text();
        int16();
        int16();
        int16(); // kind
        text();  // parameters
    }
    return units;
}

void plainWrite(const QString &path, const QByteArray &bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size())
        std::abort();
    ::close(fd);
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
        const bool ok = LoadSceneFile(f.path("load.qln"), scratch).ok();
        state.PauseTiming(); // checking and freeing the scene are no part of a load
        if (!ok || scratch != f.scene)
            state.SkipWithError("load failed");
        scratch = Scene();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadSceneFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadFloor(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(loadFloor(f.sceneBytes));
}
BENCHMARK(BM_LoadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// The part of the VRML write that is ours: the text.
void BM_VrmlText(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(VrmlText(f.scene));
}
BENCHMARK(BM_VrmlText)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteVrmlPlain(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state)
        writeSyncRename(f.path("plain.wrl"), f.vrmlBytes);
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
            std::printf("%-18s %8.2f ms vs floor %8.2f ms: ratio %.2f\n", ours, a->second, b->second,
                        a->second / b->second);
    };
    ratio("BM_SaveSceneFile", "BM_SavePlain");
    ratio("BM_LoadSceneFile", "BM_LoadFloor");
    ratio("BM_WriteVrml", "BM_WriteVrmlPlain");
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MiB\n", double(usage.ru_maxrss) / 1024.0);
    benchmark::Shutdown();
    return 0;
}

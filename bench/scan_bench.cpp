// The Open dialog's scan of a 10 000-file render with and without finding the numbers missing
// from it (and the line that names them), so the line's cost shows beside the scan's own.
// Prints the ratio of the two after the runs (the aim: at most 1.2):
//   build-release/scan_bench --benchmark_min_time=0.5
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "sequence/sequence.h"

namespace {

namespace fs = std::filesystem;

constexpr int fileCount = 10000;

// Empty files shot_00001.exr ... with every 97th number left out, as a render with holes; the
// scan reads only the listing, so their bytes do not matter.
std::string writeRender(const fs::path& dir) {
    fs::create_directories(dir);
    char name[32];
    for (int written = 0, n = 1; written < fileCount; ++n) {
        if (n % 97 == 0) continue;
        std::snprintf(name, sizeof name, "shot_%05d.exr", n);
        std::ofstream(dir / name);
        ++written;
    }
    return (dir / "shot_00001.exr").string();
}

std::string gChosen;

void BM_Scan(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(scanSequence(gChosen));
}

void BM_ScanAndMissingLine(benchmark::State& state) {
    for (auto _ : state) {
        const std::vector<std::string> candidates = scanSequence(gChosen);
        const int count = static_cast<int>(candidates.size());
        const MissingNumbers missing = findMissingNumbers(candidates, 1, count);
        benchmark::DoNotOptimize(missingNumbersText(missing, missingRangesKept));
    }
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (!run.error_occurred) seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatio() const {
        auto scan = seconds.find("scan_10000/real_time");
        auto both = seconds.find("scan_and_missing_line_10000/real_time");
        if (scan == seconds.end() || both == seconds.end()) return;
        std::printf("\nscan %.3f ms, scan and missing line %.3f ms, ratio %.3f\n",
                    scan->second / 1e6, both->second / 1e6, both->second / scan->second);
    }

private:
    std::map<std::string, double> seconds;  // in the runs' time unit
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const fs::path dir =
        fs::temp_directory_path() / ("kinetto_scan_bench_" + std::to_string(getpid()));
    gChosen = writeRender(dir);
    benchmark::RegisterBenchmark("scan_10000", BM_Scan)
        ->Unit(benchmark::kNanosecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("scan_and_missing_line_10000", BM_ScanAndMissingLine)
        ->Unit(benchmark::kNanosecond)
        ->UseRealTime();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    fs::remove_all(dir);
    benchmark::Shutdown();
    return 0;
}

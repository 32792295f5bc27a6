// What a whole pixolo-convert run on one 512 x 424 picture costs in
// processor time, beside what no run can go below. Each iteration, on the
// same picture at the same setting, runs
//   - the floor program (bench/floor_program.cpp), which reads the picture
//     and writes files of the same sizes with the same durability but
//     converts nothing;
//   - pixolo-convert;
//   - the conversion alone, in this process, as BM_Convert times it.
// The counters are the medians over the iterations, in milliseconds of
// processor time (user and system): floor_ms, run_ms, in_process_ms, and
// target_ms = floor_ms + 1.5 x in_process_ms, the most a whole run should
// cost; margin_ms = target_ms - run_ms is negative when a run costs more.
// The reported time is the run's.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/run_program.h"
#include "engine/image_converter.h"
#include "engine/planes.h"
#include "files/scratch_pool.h"
#include "tests/support/pictures.h"
#include "tests/support/scratch_files.h"

namespace pixolo {
namespace {

namespace fs = std::filesystem;

// The picture, and the folder the runs write into.
class RunFolder {
 public:
  RunFolder() {
    fs::create_directory(Output());
    test::WritePicture(Picture(), test::PictureKind::kPhoto, kPlaneWidth, kPlaneHeight, 7);
  }
  std::string Picture() const { return folder_.File("picture.bmp"); }
  std::string Output() const { return folder_.File("out"); }

 private:
  test::TempDir folder_;
};

const RunFolder& Folder() {
  static RunFolder folder;
  return folder;
}

std::vector<std::string> ConvertArgs(int32_t colours) {
  return {PIXOLO_CONVERT_PATH, "--colours", std::to_string(colours), "-o", Folder().Output(),
          Folder().Picture()};
}

// The floor program's arguments for the files a run at `colours` writes,
// from a run; empty when the run fails.
std::vector<std::string> FloorArgs(int32_t colours) {
  fs::remove_all(Folder().Output());
  fs::create_directory(Folder().Output());
  if (!bench::RunQuietly(ConvertArgs(colours))) return {};
  std::vector<std::string> args = {PIXOLO_FLOOR_PATH, Folder().Picture(), Folder().Output()};
  for (const fs::directory_entry& entry : fs::directory_iterator(Folder().Output())) {
    args.push_back(std::to_string(entry.file_size()));
  }
  return args;
}

double ProcessCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double MedianMilliseconds(std::vector<double> seconds) {
  if (seconds.empty()) return 0;
  const auto middle = seconds.begin() + static_cast<std::ptrdiff_t>(seconds.size() / 2);
  std::nth_element(seconds.begin(), middle, seconds.end());
  return *middle * 1000;
}

void BM_RunCost(benchmark::State& state, int32_t colours) {
  const std::vector<std::string> floorArgs = FloorArgs(colours);
  const std::vector<std::string> convertArgs = ConvertArgs(colours);
  ConversionSettings settings;
  settings.colourCount = colours;
  ScratchPool pool;
  const auto converter = std::make_unique<ImageConverter>();
  // A first conversion, as BM_Convert makes before it times any.
  const bool converts = converter->Convert(Folder().Picture(), settings, pool).ok();
  pool.Release();
  if (floorArgs.empty() || !converts) {
    state.SkipWithError("pixolo-convert failed");
    return;
  }

  std::vector<double> floor, run, inProcess;
  for (auto _ : state) {
    double floorSeconds = 0, runSeconds = 0;
    if (!bench::RunQuietly(floorArgs, &floorSeconds) || !bench::RunQuietly(convertArgs, &runSeconds)) {
      state.SkipWithError("a run failed");
      break;
    }
    // The conversion three times, the fastest kept: the runs just before
    // leave the disk's work and cold caches behind, which BM_Convert's loop
    // does not see.
    double fastest = 0;
    for (int pass = 0; pass < 3; ++pass) {
      const double start = ProcessCpuSeconds();
      const ConversionResult result = converter->Convert(Folder().Picture(), settings, pool);
      pool.Release();
      const double seconds = ProcessCpuSeconds() - start;
      if (pass == 0 || seconds < fastest) fastest = seconds;
      benchmark::DoNotOptimize(result);
    }
    inProcess.push_back(fastest);
    floor.push_back(floorSeconds);
    run.push_back(runSeconds);
    state.SetIterationTime(runSeconds);
  }
  const double floorMs = MedianMilliseconds(floor);
  const double runMs = MedianMilliseconds(run);
  const double inProcessMs = MedianMilliseconds(inProcess);
  const double targetMs = floorMs + 1.5 * inProcessMs;
  state.counters["floor_ms"] = floorMs;
  state.counters["run_ms"] = runMs;
  state.counters["in_process_ms"] = inProcessMs;
  state.counters["target_ms"] = targetMs;
  state.counters["margin_ms"] = targetMs - runMs;
}
BENCHMARK_CAPTURE(BM_RunCost, default, 4)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_RunCost, 16colours, 16)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace pixolo

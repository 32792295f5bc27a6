// What a whole pixolo-convert run on one 512 x 424 picture costs in
// processor time, beside the floor program (bench/floor_program.cpp), which
// reads the same picture and writes files of the same sizes with the same
// durability but converts nothing. The difference is what the program
// itself adds: its start, its memory, its conversion. Compare it with
// BM_Convert, the conversion alone in-process. The reported time is the
// child's processor time, user and system, not the wall clock.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/run_program.h"
#include "engine/planes.h"
#include "tests/support/pictures.h"
#include "tests/support/scratch_files.h"

namespace pixolo {
namespace {

namespace fs = std::filesystem;

// The picture, and the arguments of a run at each setting.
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

std::vector<std::string> ConvertArgs(const std::string& colours) {
  return {PIXOLO_CONVERT_PATH, "--colours", colours, "-o", Folder().Output(), Folder().Picture()};
}

// The sizes of the files a run at `colours` writes, from a run.
std::vector<std::string> OutputSizes(const std::string& colours) {
  fs::remove_all(Folder().Output());
  fs::create_directory(Folder().Output());
  std::vector<std::string> sizes;
  if (!bench::RunQuietly(ConvertArgs(colours))) return sizes;
  for (const fs::directory_entry& entry : fs::directory_iterator(Folder().Output())) {
    sizes.push_back(std::to_string(entry.file_size()));
  }
  return sizes;
}

void BM_RunCost(benchmark::State& state, bool floor, const char* colours) {
  std::vector<std::string> args = ConvertArgs(colours);
  if (floor) {
    args = {PIXOLO_FLOOR_PATH, Folder().Picture(), Folder().Output()};
    const std::vector<std::string> sizes = OutputSizes(colours);
    if (sizes.empty()) state.SkipWithError("pixolo-convert failed");
    args.insert(args.end(), sizes.begin(), sizes.end());
  }
  for (auto _ : state) {
    double cpu = 0;
    if (!bench::RunQuietly(args, &cpu)) {
      state.SkipWithError("the run failed");
      break;
    }
    state.SetIterationTime(cpu);
  }
}
BENCHMARK_CAPTURE(BM_RunCost, floor_default, true, "4")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_RunCost, convert_default, false, "4")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_RunCost, floor_16colours, true, "16")->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_RunCost, convert_16colours, false, "16")->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace pixolo

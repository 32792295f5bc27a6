// Timings of the terminal converter: its batch of 50 photo-like 512 x 424
// pictures converted and written, one file after another and on two
// threads, and whole runs of the program on one file, start-up included.
// The outputs go to a scratch folder; each is flushed to disk as in a real
// run, so the times include the disk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/run_program.h"
#include "job/batch.h"
#include "job/messages.h"
#include "tests/support/pictures.h"
#include "tests/support/scratch_files.h"

namespace pixolo {
namespace {

constexpr int kBatchFiles = 50;

// The pictures, written once, and a folder for the outputs.
class BatchFolder {
 public:
  BatchFolder() {
    std::filesystem::create_directory(outputDir());
    std::vector<std::string> paths;
    for (int n = 0; n < kBatchFiles; ++n) {
      const std::string path = File("picture" + std::to_string(n) + ".bmp");
      test::WritePicture(path, test::PictureKind::kPhoto, kPlaneWidth, kPlaneHeight,
                              static_cast<uint32_t>(100 + n));
      paths.push_back(path);
    }
    files_.Assign(std::move(paths));
    // A small picture of 16 x 8 dots.
    test::WritePicture(File("small.bmp"), test::PictureKind::kPhoto, 16, 8, 1);
  }
  const job::FileList& files() const { return files_; }
  std::string outputDir() const { return folder_.File("out"); }
  std::string File(const std::string& name) const { return folder_.File(name); }

 private:
  test::TempDir folder_;
  job::FileList files_;
};

const BatchFolder& Folder() {
  static BatchFolder folder;
  return folder;
}

void BM_Batch(benchmark::State& state, ConversionSettings settings) {
  job::BatchOptions options;
  options.conversion.settings = settings;
  options.output.outputDir = Folder().outputDir();
  options.jobs = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    const job::BatchResult outcome =
        job::RunBatch(Folder().files(), options, [](int32_t, const job::FileReport&) {});
    if (!outcome.ok()) {
      state.SkipWithError(job::Message(outcome).c_str());
      break;
    }
  }
  state.counters["files"] = kBatchFiles;
}

ConversionSettings Default() { return {}; }

ConversionSettings SixteenColoursTilesCarry() {
  ConversionSettings s;
  s.colourCount = 16;
  s.paletteMode = PaletteMode::kC;
  s.intermediateColours = true;
  s.tiles = true;
  return s;
}

BENCHMARK_CAPTURE(BM_Batch, default, Default())
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Batch, 16colours_tiles_carry, SixteenColoursTilesCarry())
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The program's start-up alone (--version), and whole runs on one small and
// one full-size picture: start-up should be a small part of a run.
void BM_Program(benchmark::State& state, const char* what) {
  const std::string which = what;
  std::vector<std::string> args = {PIXOLO_CONVERT_PATH};
  if (which == "version") args.push_back("--version");
  if (which == "small_picture") args.insert(args.end(), {"-o", Folder().outputDir(), Folder().File("small.bmp")});
  if (which == "full_size_picture") {
    args.insert(args.end(), {"-o", Folder().outputDir(), Folder().files().Entry(0)});
  }
  for (auto _ : state) {
    if (!bench::RunQuietly(args)) {
      state.SkipWithError("pixolo-convert failed");
      break;
    }
  }
}
BENCHMARK_CAPTURE(BM_Program, version, "version")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Program, small_picture, "small_picture")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Program, full_size_picture, "full_size_picture")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace pixolo

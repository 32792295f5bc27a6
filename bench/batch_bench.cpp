// Timings of the terminal converter's batch: 50 photo-like 512 x 424
// pictures converted and written, one file after another and on two
// threads. The outputs go to a scratch folder; each is flushed to disk as in
// a real run, so the time includes the disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/reference_pictures.h"
#include "cli/batch.h"

namespace pixolo {
namespace {

constexpr int kBatchFiles = 50;

// The pictures, written once, and a folder for the outputs.
class BatchFolder {
 public:
  BatchFolder() {
    folder_ = std::filesystem::temp_directory_path() /
              ("pixolo-batch-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_ / "out");
    std::vector<std::string> paths;
    for (int n = 0; n < kBatchFiles; ++n) {
      const std::string path = (folder_ / ("picture" + std::to_string(n) + ".bmp")).string();
      const std::vector<uint8_t> bytes = reference::MakePicture(
          reference::PictureKind::kPhoto, kPlaneWidth, kPlaneHeight, static_cast<uint32_t>(100 + n));
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      paths.push_back(path);
    }
    files_.Assign(std::move(paths));
  }
  ~BatchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  const FileList& files() const { return files_; }
  std::string outputDir() const { return (folder_ / "out").string(); }

 private:
  std::filesystem::path folder_;
  FileList files_;
};

const BatchFolder& Folder() {
  static BatchFolder folder;
  return folder;
}

void BM_Batch(benchmark::State& state, ConversionSettings settings) {
  cli::BatchOptions options;
  options.settings = settings;
  options.outputDir = Folder().outputDir();
  options.jobs = static_cast<int32_t>(state.range(0));
  for (auto _ : state) {
    const std::string outcome = cli::RunBatch(Folder().files(), options, [](int32_t, const cli::FileResult&) {});
    if (outcome != cli::kFinished) {
      state.SkipWithError(outcome.c_str());
      break;
    }
  }
  state.counters["files"] = kBatchFiles;
}

ConversionSettings Default() { return {}; }

ConversionSettings SixteenColoursTilesCarry() {
  ConversionSettings s;
  s.colourCount = 16;
  s.paletteMode = 2;
  s.intermediateColours = 1;
  s.tiles = 1;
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

}  // namespace
}  // namespace pixolo

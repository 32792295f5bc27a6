#include "cli/batch.h"

#include <algorithm>
#include <cstddef>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "files/check_bitmap_writer.h"
#include "files/page_image_writer.h"
#include "files/whole_file.h"
#include "outputs/graphic6_page_image.h"

namespace pixolo::cli {

Worker::Worker(const FileList& files, const ConversionSettings& settings)
    : converter(std::make_unique<ImageConverter>(files, settings, pool)) {}

std::string OutputBase(const std::string& entry, const std::string& outputDir) {
  std::string base = entry.substr(0, entry.size() >= 4 ? entry.size() - 4 : 0);
  if (outputDir.empty()) return base;
  const std::size_t slash = base.rfind('/');
  if (slash != std::string::npos) base.erase(0, slash + 1);
  const bool endsWithSlash = outputDir.back() == '/';
  return outputDir + (endsWithSlash ? "" : "/") + base;
}

namespace {

// A file's conversion with its outputs written to temporaries, waiting for
// its turn to be put in place.
struct ConvertedFile {
  std::string message;  // the first failure, "" when every output was staged
  StagedFiles outputs;
  std::vector<std::string> paths;  // what the outputs will be, for the report
  std::size_t pagePaths = 0;       // how many of `paths` are page images
};

// Converts the file at `index` and stages its outputs: the page images (with
// more than four colours the GRAPHIC 6 ones too), then the check bitmap when
// asked for.
void ConvertAndStage(Worker& worker, const FileList& files, int32_t index,
                     const BatchOptions& options, ConvertedFile& file) {
  ImageConverter& converter = *worker.converter;
  file.message = converter.Convert(index);
  if (file.message.empty()) {
    const std::string base = OutputBase(files.Entry(index), options.outputDir);
    file.message = StagePageImages(converter, base, file.outputs);
    if (file.message.empty()) {
      file.paths.push_back(base + ".S60");
      if (options.settings.interlace == 1) file.paths.push_back(base + ".S61");
      const ConversionSettings& settings = options.settings;
      if (WantsGraphic6PageImages(settings.colourCount)) {
        file.message = StageGraphic6PageImages(converter.indexPlane, converter.palette,
                                               settings.colourCount, settings.interlace, base,
                                               file.outputs);
        if (file.message.empty()) {
          file.paths.push_back(base + ".S70");
          if (settings.interlace == 1) file.paths.push_back(base + ".S71");
        }
      }
      if (file.message.empty()) {
        file.pagePaths = file.paths.size();
        if (options.checkBitmap) {
          file.message = StageCheckBitmap(converter, base, file.outputs);
          if (file.message.empty()) file.paths.push_back(CheckBitmapPath(base));
        }
      }
    }
  }
  worker.pool.Release();
}

// Puts the staged outputs in place. What was staged before a failure is put
// in place too, as if each output had been written the moment it was made;
// the result lists the outputs only once all page images are in place.
FileResult Commit(ConvertedFile& file) {
  const std::string committed = file.outputs.Commit();
  FileResult result;
  result.message = file.message.empty() ? committed : file.message;
  const auto done = std::min(static_cast<std::size_t>(file.outputs.committed()), file.paths.size());
  if (done >= file.pagePaths && file.pagePaths > 0) {
    result.written.assign(file.paths.begin(), file.paths.begin() + static_cast<std::ptrdiff_t>(done));
  }
  return result;
}

}  // namespace

FileResult ConvertFile(Worker& worker, const FileList& files, int32_t index,
                       const BatchOptions& options) {
  ConvertedFile file;
  ConvertAndStage(worker, files, index, options, file);
  return Commit(file);
}

namespace {

std::string RunOneByOne(const FileList& files, const BatchOptions& options,
                        const FileReport& report) {
  Worker worker(files, options.settings);
  std::string outcome;
  for (int32_t i = 0; i < files.count(); ++i) {
    const FileResult result = ConvertFile(worker, files, i, options);
    report(i, result);
    outcome = result.message;
    if (!outcome.empty()) break;
  }
  worker.pool.Release();
  return outcome.empty() ? kFinished : outcome;
}

// The files shared out among worker threads, each taking the next index of
// the list when it is free, converting it and writing its outputs as
// temporaries. The calling thread takes the files in list order: it flushes
// each file's outputs to disk, puts them in place and reports the file, so
// the waits for the disk overlap with the conversions of the files after
// it. The threads run at most a few files ahead. A failure so leaves the same
// files as a run of one file after another: once it is known no later file
// is started, and the outputs later files have already staged are removed
// without replacing anything.
class ParallelBatch {
 public:
  ParallelBatch(const FileList& files, const BatchOptions& options, int32_t threadCount)
      : files_(files),
        options_(options),
        threadCount_(threadCount),
        staged_(static_cast<std::size_t>(files.count())) {}

  std::string Run(const FileReport& report) {
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(threadCount_));
    for (int32_t t = 0; t < threadCount_; ++t) threads.emplace_back([this] { Work(); });

    std::string outcome;
    for (int32_t i = 0; i < files_.count(); ++i) {
      std::unique_ptr<ConvertedFile> file;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return staged_[static_cast<std::size_t>(i)] != nullptr; });
        file = std::move(staged_[static_cast<std::size_t>(i)]);
      }
      const FileResult result = Commit(*file);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (result.message.empty()) {
          ++turn_;
        } else {
          failed_ = true;
          for (auto& later : staged_) later.reset();
        }
      }
      changed_.notify_all();
      report(i, result);
      if (!result.message.empty()) {
        outcome = result.message;
        break;
      }
    }
    for (std::thread& thread : threads) thread.join();
    return outcome.empty() ? kFinished : outcome;
  }

 private:
  void Work() {
    Worker worker(files_, options_.settings);
    // How far ahead of the files in place a thread may go: enough to keep
    // every thread busy, few enough to bound the temporaries on disk.
    const int32_t lookahead = 2 * threadCount_;
    while (true) {
      int32_t index = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
          return failed_ || next_ >= files_.count() || next_ < turn_ + lookahead;
        });
        if (failed_ || next_ >= files_.count()) break;
        index = next_++;
      }
      auto file = std::make_unique<ConvertedFile>();
      ConvertAndStage(worker, files_, index, options_, *file);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // After a failure the staged outputs are removed unseen.
        if (!failed_) staged_[static_cast<std::size_t>(index)] = std::move(file);
      }
      changed_.notify_all();
    }
    worker.pool.Release();
  }

  const FileList& files_;
  const BatchOptions& options_;
  const int32_t threadCount_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<ConvertedFile>> staged_;  // converted, waiting for their turn
  int32_t next_ = 0;     // the next file to convert
  int32_t turn_ = 0;     // the next file to put in place
  bool failed_ = false;  // a file failed: nothing later is started or put in place
};

}  // namespace

std::string RunBatch(const FileList& files, const BatchOptions& options,
                     const FileReport& report) {
  int32_t jobs = options.jobs;
  if (jobs <= 0) jobs = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  // No more threads than files: each thread makes its own converter.
  const int32_t threads = std::min(jobs, files.count());
  if (threads <= 1) return RunOneByOne(files, options, report);
  return ParallelBatch(files, options, threads).Run(report);
}

}  // namespace pixolo::cli

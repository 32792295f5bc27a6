#include "cli/batch.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "files/check_bitmap_writer.h"
#include "files/page_image_writer.h"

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

// The outputs of the conversion just made in `worker`.
FileResult WriteOutputs(Worker& worker, const FileList& files, int32_t index,
                        const BatchOptions& options) {
  FileResult result;
  ImageConverter& converter = *worker.converter;

  const std::string base = OutputBase(files.Entry(index), options.outputDir);
  result.message = WritePageImages(converter, base);
  worker.pool.Release();
  if (!result.message.empty()) return result;
  const bool interlaced = options.settings.interlace == 1;
  result.written.push_back(base + ".S60");
  if (interlaced) result.written.push_back(base + ".S61");

  if (options.checkBitmap) {
    result.message = WriteCheckBitmap(converter, base);
    if (!result.message.empty()) return result;
    result.written.push_back(CheckBitmapPath(base));
  }
  return result;
}

}  // namespace

FileResult ConvertFile(Worker& worker, const FileList& files, int32_t index,
                       const BatchOptions& options) {
  FileResult result;
  result.message = worker.converter->Convert(index);
  if (!result.message.empty()) {
    worker.pool.Release();
    return result;
  }
  return WriteOutputs(worker, files, index, options);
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
// the list when it is free. The conversions overlap; the outputs are written
// strictly in list order, each file's once every file before it has been
// written, so that a failure leaves the same files as a run of one file after
// another: once it is known no later file is started, and a later file that
// is already converted is not written. The results are reported on the
// calling thread in list order, up to the first failure.
class ParallelBatch {
 public:
  ParallelBatch(const FileList& files, const BatchOptions& options)
      : files_(files), options_(options), results_(static_cast<std::size_t>(files.count())) {}

  std::string Run(int32_t threadCount, const FileReport& report) {
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(threadCount));
    for (int32_t t = 0; t < threadCount; ++t) threads.emplace_back([this] { Work(); });

    std::string outcome;
    for (int32_t i = 0; i < files_.count(); ++i) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return results_[static_cast<std::size_t>(i)].has_value(); });
      const FileResult result = std::move(*results_[static_cast<std::size_t>(i)]);
      lock.unlock();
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
    while (true) {
      int32_t index = 0;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (next_ >= files_.count() || failed_) break;
        index = next_++;
      }
      const std::string message = worker.converter->Convert(index);

      // Wait for this file's turn to write.
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [&] { return turn_ == index || failed_; });
      if (failed_) {
        worker.pool.Release();
        break;
      }
      lock.unlock();
      FileResult result;
      if (message.empty()) {
        result = WriteOutputs(worker, files_, index, options_);
      } else {
        result.message = message;
        worker.pool.Release();
      }
      lock.lock();
      failed_ = !result.message.empty();
      results_[static_cast<std::size_t>(index)] = std::move(result);
      ++turn_;
      lock.unlock();
      changed_.notify_all();
    }
    worker.pool.Release();
  }

  const FileList& files_;
  const BatchOptions& options_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::optional<FileResult>> results_;
  int32_t next_ = 0;     // the next file to convert
  int32_t turn_ = 0;     // the next file to write
  bool failed_ = false;  // a file failed: nothing later is started or written
};

}  // namespace

std::string RunBatch(const FileList& files, const BatchOptions& options,
                     const FileReport& report) {
  int32_t jobs = options.jobs;
  if (jobs <= 0) jobs = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  // No more threads than files: each thread makes its own converter.
  const int32_t threads = std::min(jobs, files.count());
  if (threads <= 1) return RunOneByOne(files, options, report);
  return ParallelBatch(files, options).Run(threads, report);
}

}  // namespace pixolo::cli

#include "job/batch.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace pixolo::job {

namespace {

// Counts a file's outcome into the batch's; whether the batch goes on.
bool Tally(BatchResult& outcome, int32_t index, FileReport& result) {
  if (result.ok()) return true;
  ++outcome.failedCount;
  if (outcome.failedIndex < 0) {
    outcome.failedIndex = index;
    outcome.failure = std::move(result);
  }
  return outcome.keptGoing;
}

BatchResult StartOutcome(const FileList& files, const BatchOptions& options) {
  BatchResult outcome;
  outcome.keptGoing = options.keepGoing;
  outcome.fileCount = files.count();
  return outcome;
}

// Whether the batch goes on before the next file; `outcome` says when not.
bool GoOn(const BetweenFiles& goOn, BatchResult& outcome) {
  if (!goOn || goOn()) return true;
  outcome.stopped = true;
  return false;
}

BatchResult RunOneByOne(const FileList& files, const BatchOptions& options,
                        const FileReporter& report, const BetweenFiles& goOn,
                        FileConverter& converter, const std::function<void()>& converted) {
  BatchResult outcome = StartOutcome(files, options);
  for (int32_t i = 0; i < files.count(); ++i) {
    if (!GoOn(goOn, outcome)) break;
    FileReport result =
        converter.ConvertFile(files, i, options.conversion, options.output, converted);
    report(i, result);
    if (!Tally(outcome, i, result)) break;
  }
  return outcome;
}

// The files shared out among worker threads, each taking the next index of
// the list when it is free, converting it, writing its outputs as
// temporaries and flushing them to disk, so that the waits for the disk of
// several files overlap. The calling thread takes the files in list order:
// it puts each file's outputs in place and reports the file. The threads
// run at most a few files ahead. A failure so leaves the same files as a run
// of one file after another: once it is known no later file is started, and
// the outputs later files have already staged are removed without replacing
// anything; a batch that keeps going goes on as if the file had succeeded. A
// batch stopped before a file is put in place ends the same way, that file's
// outputs removed too.
class ParallelBatch {
 public:
  ParallelBatch(const FileList& files, const BatchOptions& options, int32_t threadCount)
      : files_(files),
        options_(options),
        threadCount_(threadCount),
        staged_(static_cast<std::size_t>(files.count())) {}

  BatchResult Run(const FileReporter& report, const BetweenFiles& goOn) {
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(threadCount_));
    // Whatever ends the run, the threads are stopped and joined first.
    struct Joiner {
      ParallelBatch& batch;
      std::vector<std::thread>& threads;
      ~Joiner() {
        batch.End();
        for (std::thread& thread : threads) thread.join();
      }
    } joiner{*this, threads};
    for (int32_t t = 0; t < threadCount_; ++t) {
      try {
        threads.emplace_back([this] { Work(); });
      } catch (const std::system_error&) {
        // No memory for another thread's stack: the threads that started
        // share the files; without any, the memory has run out.
        if (threads.empty()) throw std::bad_alloc();
        break;
      }
    }

    BatchResult outcome = StartOutcome(files_, options_);
    for (int32_t i = 0; i < files_.count(); ++i) {
      std::unique_ptr<StagedFile> file;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
          return staged_[static_cast<std::size_t>(i)] != nullptr || outOfMemory_;
        });
        // Memory ran out on a thread: the run fails as a whole, as it does
        // when memory runs out on this thread.
        if (outOfMemory_) throw std::bad_alloc();
        file = std::move(staged_[static_cast<std::size_t>(i)]);
      }
      if (!GoOn(goOn, outcome)) {
        file.reset();
        End();
        break;
      }
      FileReport result = Commit(*file);
      if (result.ok() || options_.keepGoing) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          ++turn_;
        }
        changed_.notify_all();
      } else {
        End();
      }
      report(i, result);
      if (!Tally(outcome, i, result)) break;
    }
    return outcome;
  }

 private:
  // Starts no further file and removes what later files have staged.
  void End() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
      for (auto& later : staged_) later.reset();
    }
    changed_.notify_all();
  }

  void Work() {
    try {
      ConvertFiles();
    } catch (const std::bad_alloc&) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        outOfMemory_ = true;
      }
      End();
    }
  }

  void ConvertFiles() {
    FileConverter converter(&budget_);
    // How far ahead of the files in place a thread may go: enough to keep
    // every thread busy, few enough to bound the temporaries on disk.
    const int32_t lookahead = 2 * threadCount_;
    while (true) {
      int32_t index = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] {
          return ended_ || next_ >= files_.count() || next_ < turn_ + lookahead;
        });
        if (ended_ || next_ >= files_.count()) break;
        index = next_++;
      }
      auto file = std::make_unique<StagedFile>(
          converter.ConvertAndStage(files_, index, options_.conversion, options_.output));
      // This thread waits for the disk, not the one that puts the files in
      // place: the flushes of files on several threads overlap. A failure
      // is kept by the staged files and reported when they are committed.
      static_cast<void>(file->outputs.Flush());
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // After the end the staged outputs are removed unseen.
        if (!ended_) staged_[static_cast<std::size_t>(index)] = std::move(file);
      }
      changed_.notify_all();
    }
  }

  const FileList& files_;
  const BatchOptions& options_;
  const int32_t threadCount_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<StagedFile>> staged_;  // converted, waiting for their turn
  ImportBudget budget_;  // the memory the threads' imports share
  int32_t next_ = 0;     // the next file to convert
  int32_t turn_ = 0;     // the next file to put in place
  bool outOfMemory_ = false;  // a thread could not get the memory it needed
  bool ended_ = false;  // a failure or a stop ended the batch: nothing later is started or put in place
};

}  // namespace

BatchResult RunBatch(const FileList& files, const BatchOptions& options,
                     const FileReporter& report, const BetweenFiles& goOn, const OwnConverter* own) {
  if (own != nullptr) {
    return RunOneByOne(files, options, report, goOn, own->converter, own->converted);
  }
  int32_t jobs = options.jobs;
  if (jobs <= 0) jobs = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
  // No more threads than files: each thread makes its own converter.
  const int32_t threads = std::min(jobs, files.count());
  // The decoders are readied on this thread, which outlives the workers.
  if (options.conversion.resize != ResizeMode::kNone) PreparePictureImport();
  if (threads <= 1) {
    FileConverter converter;
    return RunOneByOne(files, options, report, goOn, converter, {});
  }
  return ParallelBatch(files, options, threads).Run(report, goOn);
}

}  // namespace pixolo::job

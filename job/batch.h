// A batch: every file of a list in order, each converted and its outputs
// written, the first failure ending the run unless the batch keeps going.
// The files may be converted on several threads at once; the outputs and the
// reports are the same as one after another.
#pragma once

#include <cstdint>
#include <functional>

#include "job/conversion_options.h"
#include "job/convert_file.h"
#include "job/file_list.h"
#include "job/output_paths.h"

namespace pixolo::job {

struct BatchOptions {
  ConversionOptions conversion;
  OutputOptions output;
  // Files converted at the same time, each on its own thread; 0: one per
  // processor core.
  int32_t jobs = 0;
  // Try every file even after one failed.
  bool keepGoing = false;
};

// Told about each file that was tried, in list order.
using FileReporter = std::function<void(int32_t index, const FileReport& report)>;

// Asked before each file is put in place (in a batch on one thread, before
// each file is converted): true to go on, false to stop the batch there.
using BetweenFiles = std::function<bool()>;

// A converter the caller keeps, for a batch on one thread whose results the
// caller shows as it runs (the dialog's preview): `converted` runs right
// after each file is converted, before its outputs are written.
struct OwnConverter {
  FileConverter& converter;
  std::function<void()> converted;
};

// How a batch ended.
struct [[nodiscard]] BatchResult {
  int32_t failedIndex = -1;  // the first file that failed; -1 when every file was converted
  FileReport failure;        // that file's report
  bool keptGoing = false;    // every file was tried (BatchOptions::keepGoing)
  int32_t fileCount = 0;     // the files of the list
  int32_t failedCount = 0;   // the files that failed
  // The batch was stopped between files (BetweenFiles): the files after the
  // last one reported were not tried, whether or not one failed before.
  bool stopped = false;

  // No file failed; a batch that was stopped may be ok without having tried
  // every file.
  bool ok() const { return failedIndex < 0; }
};

// Runs the batch. Without keepGoing the files after one that failed are not
// tried; with it every file is tried and reported, and a failed file changes
// none of its outputs whichever way. `goOn`, when given, can stop the batch
// between files: no further file is then converted or put in place, the
// outputs that other threads have staged for later files are removed, and
// the outputs already in place stay as they are, each file's complete.
// Memory that runs out on any of the batch's threads ends it with
// std::bad_alloc on the calling thread, after every thread has stopped.
// With `own` the batch runs on the calling thread with that converter,
// whatever options.jobs says, and leaves its pool released. A batch on one
// thread reads `options` anew for each file, so that the caller may change
// them between files (in `goOn`): the dialog's options apply to the files
// after the change.
BatchResult RunBatch(const FileList& files, const BatchOptions& options,
                     const FileReporter& report, const BetweenFiles& goOn = {},
                     const OwnConverter* own = nullptr);

}  // namespace pixolo::job

// The terminal converter's batch: every file of the list in order, each
// converted and written, the first failure ending the run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/options.h"
#include "engine/image_converter.h"
#include "files/scratch_pool.h"

namespace pixolo::cli {

inline constexpr char kFinished[] = "終了しました";

// What one thread of conversion needs: its own scratch pool and converter.
// The converter is large; it is made once and serves every file the worker
// converts.
struct Worker {
  Worker(const FileList& files, const ConversionSettings& settings);

  ScratchPool pool;
  std::unique_ptr<ImageConverter> converter;
};

struct FileResult {
  std::string message;               // "" when every output was written
  std::vector<std::string> written;  // the files written, in order
};

// The base of the outputs for a file list entry: the entry without its last
// four characters, or with an output folder, that folder and the base's name.
std::string OutputBase(const std::string& entry, const std::string& outputDir);

// Converts the file at `index` with `worker` and writes its outputs: the page
// images, then the check bitmap when asked for. Touches nothing but the
// worker and the output files.
FileResult ConvertFile(Worker& worker, const FileList& files, int32_t index,
                       const BatchOptions& options);

// Told about each file that was tried, in list order.
using FileReport = std::function<void(int32_t index, const FileResult& result)>;

// Runs the batch and returns its outcome: kFinished, or the message of the
// first file that failed; the files after it are not tried.
std::string RunBatch(const FileList& files, const BatchOptions& options,
                     const FileReport& report);

}  // namespace pixolo::cli

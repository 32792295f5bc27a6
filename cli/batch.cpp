#include "cli/batch.h"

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

FileResult ConvertFile(Worker& worker, const FileList& files, int32_t index,
                       const BatchOptions& options) {
  FileResult result;
  ImageConverter& converter = *worker.converter;
  result.message = converter.Convert(index);
  if (!result.message.empty()) {
    worker.pool.Release();
    return result;
  }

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

std::string RunBatch(const FileList& files, const BatchOptions& options,
                     const FileReport& report) {
  // One worker converts the files one after another. Each file needs nothing
  // from the files before it, so the indices could be shared out among
  // several workers as long as the reports stay in list order.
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

}  // namespace pixolo::cli

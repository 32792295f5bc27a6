#include "job/convert_file.h"

namespace pixolo::job {

Worker::Worker(const FileList& files, const ConversionSettings& settings)
    : converter(std::make_unique<ImageConverter>(files, settings, pool)) {}

ConvertedFile ConvertAndStage(Worker& worker, const FileList& files, int32_t index,
                              const OutputOptions& options,
                              const std::function<void()>& converted) {
  ConvertedFile file;
  const ImageConverter& converter = *worker.converter;
  file.conversion = worker.converter->Convert(index);
  if (file.conversion.ok()) {
    if (converted) converted();
    const std::string base = OutputBase(files.Entry(index), options.outputDir);
    for (const OutputWriter* writer : OutputWriters(options)) {
      file.staging = writer->Stage(converter, base, file.outputs);
      if (!file.staging.ok()) {
        file.outputs.Discard();
        file.paths.clear();
        break;
      }
      for (std::string& path : writer->Paths(base, converter.settings())) {
        file.paths.push_back(std::move(path));
      }
    }
  }
  worker.pool.Release();
  return file;
}

FileReport Commit(ConvertedFile& file) {
  FileReport report;
  report.conversion = file.conversion;
  if (!file.staging.ok()) {
    file.outputs.Discard();
    report.output = file.staging;
    return report;
  }
  report.output = file.outputs.Commit();
  if (report.output.ok()) report.written = std::move(file.paths);
  return report;
}

FileReport ConvertFile(Worker& worker, const FileList& files, int32_t index,
                       const OutputOptions& options, const std::function<void()>& converted) {
  ConvertedFile file = ConvertAndStage(worker, files, index, options, converted);
  return Commit(file);
}

}  // namespace pixolo::job

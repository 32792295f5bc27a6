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
      if (!file.staging.ok()) break;
      file.stagedWriters.push_back(writer->Paths(base, converter.settings()));
    }
  }
  worker.pool.Release();
  return file;
}

FileReport Commit(ConvertedFile& file) {
  FileReport report;
  report.conversion = file.conversion;
  const WriteResult committed = file.outputs.Commit();
  report.output = file.staging.ok() ? committed : file.staging;
  auto inPlace = static_cast<std::size_t>(file.outputs.committed());
  for (const std::vector<std::string>& paths : file.stagedWriters) {
    if (paths.size() > inPlace) break;
    inPlace -= paths.size();
    report.written.insert(report.written.end(), paths.begin(), paths.end());
  }
  return report;
}

FileReport ConvertFile(Worker& worker, const FileList& files, int32_t index,
                       const OutputOptions& options, const std::function<void()>& converted) {
  ConvertedFile file = ConvertAndStage(worker, files, index, options, converted);
  return Commit(file);
}

}  // namespace pixolo::job

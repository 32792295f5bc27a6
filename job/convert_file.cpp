#include "job/convert_file.h"

namespace pixolo::job {

namespace {

// Reads the entry's picture whole, imports it and converts the bitmap made
// from it. A read failure is reported as the loader reports it.
void ImportAndConvert(Worker& worker, const std::string& entry, ResizeMode mode,
                      ConvertedFile& file) {
  ImageConverter& converter = *worker.converter;
  const ReadResult read = ReadWholeFile(worker.pool, std::string(SourcePath(entry)), 0);
  if (read.error != FileError::kNone) {
    converter.ClearPlanes();
    converter.width = converter.height = 0;
    file.conversion = read.error;
    return;
  }
  const ImportedBitmap imported = ImportPicture(read.block, static_cast<std::size_t>(read.length),
                                                mode, converter.settings().interlace);
  if (!imported.ok()) {
    converter.ClearPlanes();
    converter.width = converter.height = 0;
    file.import = imported.error;
    return;
  }
  file.conversion =
      converter.ConvertBytes(imported.file.data(), static_cast<int32_t>(imported.file.size()));
}

}  // namespace

Worker::Worker(const FileList& files, const ConversionSettings& settings)
    : converter(std::make_unique<ImageConverter>(files, settings, pool)) {}

ConvertedFile ConvertAndStage(Worker& worker, const FileList& files, int32_t index,
                              const OutputOptions& options,
                              const std::function<void()>& converted) {
  ConvertedFile file;
  const ImageConverter& converter = *worker.converter;
  if (options.resize == ResizeMode::kNone) {
    file.conversion = worker.converter->Convert(index);
  } else {
    ImportAndConvert(worker, files.Entry(index), options.resize, file);
  }
  if (file.import == ImportError::kNone && file.conversion.ok()) {
    if (converted) converted();
    const std::string base = OutputBase(files.Entry(index), options);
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
  report.import = file.import;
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

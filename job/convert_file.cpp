#include "job/convert_file.h"

namespace pixolo::job {

Worker::Worker(const FileList& files, const ConversionSettings& settings,
               ImportBudget* sharedBudget)
    : converter(std::make_unique<ImageConverter>(files, settings, pool)),
      budget(sharedBudget != nullptr ? sharedBudget : &ownBudget) {}

Conversion ConvertEntry(Worker& worker, const FileList& files, int32_t index, ResizeMode resize) {
  ImageConverter& converter = *worker.converter;
  Conversion conversion;
  if (resize == ResizeMode::kNone) {
    conversion.load = converter.Convert(index);
    return conversion;
  }
  // The picture is read from the name the loader reads a bitmap file from.
  const ImportedBitmap imported =
      ImportPictureFile(std::string(SourcePath(files.Entry(index))), resize,
                        converter.settings().interlace, *worker.budget);
  conversion.load = imported.fileError;
  conversion.import = imported.error;
  conversion.importDetail = imported.detail;
  if (!conversion.ok()) {
    converter.Clear();
    return conversion;
  }
  conversion.load =
      converter.ConvertBytes(imported.file.data(), static_cast<int32_t>(imported.file.size()));
  return conversion;
}

ConvertedFile ConvertAndStage(Worker& worker, const FileList& files, int32_t index,
                              const OutputOptions& options,
                              const std::function<void()>& converted) {
  ConvertedFile file;
  const ImageConverter& converter = *worker.converter;
  const Conversion conversion = ConvertEntry(worker, files, index, options.resize);
  file.import = conversion.import;
  file.importDetail = conversion.importDetail;
  file.conversion = conversion.load;
  if (conversion.ok()) {
    if (converted) converted();
    const std::string base = OutputBase(files.Entry(index), options);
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
  report.import = file.import;
  report.importDetail = file.importDetail;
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

#include "job/convert_file.h"

#include <string_view>

#include "import/fitted_geometry.h"
#include "outputs/page_image_writer.h"

namespace pixolo::job {

FileConverter::FileConverter(ImportBudget* sharedBudget)
    : converter_(std::make_unique<ImageConverter>()),
      budget_(sharedBudget != nullptr ? sharedBudget : &ownBudget_) {}

FileReport FileConverter::Convert(const FileList& files, int32_t index,
                                  const ConversionOptions& options) {
  return ConvertPath(SourcePath(files.Entry(index)), options);
}

FileReport FileConverter::ConvertPath(std::string_view path, const ConversionOptions& options) {
  ImageConverter& converter = *converter_;
  FileReport report;
  if (options.resize == ResizeMode::kNone) {
    report.conversion = converter.Convert(ReadSource(path, pool_), options.settings);
    return report;
  }
  const ImportedBitmap imported = ImportPictureFile(std::string(path), options.resize,
                                                    options.settings.interlace, *budget_);
  report.conversion = imported.fileError;
  report.import = imported.error;
  report.importDetail = imported.detail;
  if (!report.converted()) {
    converter.Refuse(options.settings);
    return report;
  }
  // Centred on a whole byte of both kinds of page image the screen writes.
  const FittedPlacement centred =
      CentredPlacement(imported, options.settings.interlace, kPageImageDotsPerByte);
  report.conversion = converter.Convert(
      SourceFile{{}, imported.file.data(), static_cast<int32_t>(imported.file.size())},
      options.settings, ScreenPlacement{centred.left, centred.top});
  return report;
}

StagedFile FileConverter::ConvertAndStage(const FileList& files, int32_t index,
                                          const ConversionOptions& options,
                                          const OutputOptions& outputs,
                                          const std::function<void()>& converted) {
  StagedFile file;
  // The entry is resolved once: the same path is read and names the outputs.
  const std::string_view path = SourcePath(files.Entry(index));
  file.report = ConvertPath(path, options);
  if (file.report.converted()) {
    if (converted) converted();
    const ImageConverter& results = *converter_;
    const std::string base = OutputBase(path, options.resize, outputs);
    for (const OutputWriter* writer : OutputWriters(outputs)) {
      file.report.output = writer->Stage(results, base, file.outputs);
      if (!file.report.output.ok()) {
        file.outputs.Discard();
        file.paths.clear();
        break;
      }
      for (std::string& path : writer->Paths(base, results.settings())) {
        file.paths.push_back(std::move(path));
      }
    }
  }
  pool_.Release();
  return file;
}

FileReport FileConverter::ConvertFile(const FileList& files, int32_t index,
                                      const ConversionOptions& options, const OutputOptions& outputs,
                                      const std::function<void()>& converted) {
  StagedFile file = ConvertAndStage(files, index, options, outputs, converted);
  return Commit(file);
}

PreviewPicture FileConverter::preview() const {
  return {converter_->previewBitmap().data() + kBitmapHeaderSize, kPlaneWidth, kPlaneHeight,
          kPreviewRowBytes};
}

FileReport Commit(StagedFile& file) {
  FileReport report = std::move(file.report);
  if (!report.output.ok()) {
    file.outputs.Discard();
    return report;
  }
  report.output = file.outputs.Commit();
  if (report.output.ok()) report.written = std::move(file.paths);
  return report;
}

}  // namespace pixolo::job

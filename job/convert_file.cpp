#include "job/convert_file.h"

#include <string_view>
#include <utility>

#include "import/fitted_geometry.h"
#include "outputs/page_image_writer.h"

namespace pixolo::job {

SourceFile FittedPicture::Source() const {
  return SourceFile{{}, imported.file.data(), static_cast<int32_t>(imported.file.size())};
}

FittedPicture ImportFitted(std::string_view path, const ConversionOptions& options,
                           ImportBudget& budget, const PictureImporter& importer) {
  const bool interlace = options.settings.interlace;
  return {importer(std::string(path), options.resize, interlace, budget), options.resize, interlace};
}

FittedPictureKey KeyOf(std::string_view path, const ConversionOptions& options) {
  FittedPictureKey key;
  key.path = path;
  key.stamp = StampOf(key.path);
  key.resize = options.resize;
  key.interlace = options.settings.interlace;
  return key;
}

FileConverter::FileConverter(ImportBudget* sharedBudget, PictureImporter importer)
    : converter_(std::make_unique<ImageConverter>()),
      budget_(sharedBudget != nullptr ? sharedBudget : &ownBudget_),
      importer_(std::move(importer)) {}

FileReport FileConverter::Convert(const FileList& files, int32_t index,
                                  const ConversionOptions& options) {
  return ConvertPath(SourcePath(files.Entry(index)), options);
}

FileReport FileConverter::ConvertPath(std::string_view path, const ConversionOptions& options) {
  if (options.resize == ResizeMode::kNone) {
    FileReport report;
    report.conversion = converter_->Convert(ReadSource(path, pool_), options.settings);
    return report;
  }
  return ConvertFitted(ImportFitted(path, options, *budget_, importer_), options.settings);
}

FileReport FileConverter::ConvertFitted(const FittedPicture& picture,
                                        const ConversionSettings& settings) {
  FileReport report;
  report.conversion = picture.imported.fileError;
  report.import = picture.imported.error;
  report.importDetail = picture.imported.detail;
  if (!report.converted()) {
    converter_->Refuse(settings);
    return report;
  }
  // Centred on a whole byte of both kinds of page image the screen writes.
  const FittedPlacement centred =
      CentredPlacement(picture.imported, picture.interlace, kPageImageDotsPerByte);
  report.conversion =
      converter_->Convert(picture.Source(), settings, ScreenPlacement{centred.left, centred.top});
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

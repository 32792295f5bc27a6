#include "job/output_paths.h"

#include "outputs/check_bitmap_writer.h"
#include "outputs/graphic6_page_image_writer.h"
#include "outputs/page_image_writer.h"

namespace pixolo::job {

std::string OutputBase(std::string_view path, ResizeMode resize, const OutputOptions& options) {
  std::string base = resize == ResizeMode::kNone
                         ? std::string(path.substr(0, path.size() >= 4 ? path.size() - 4 : 0))
                         : ImportedOutputBase(std::string(path));
  const std::string& outputDir = options.outputDir;
  if (outputDir.empty()) return base;
  const std::size_t slash = base.rfind('/');
  if (slash != std::string::npos) base.erase(0, slash + 1);
  const bool endsWithSlash = outputDir.back() == '/';
  return outputDir + (endsWithSlash ? "" : "/") + base;
}

std::vector<const OutputWriter*> OutputWriters(const OutputOptions& options) {
  // The GRAPHIC 6 writer names no file at four colours or fewer.
  std::vector<const OutputWriter*> writers = {&kPageImageWriter, &kGraphic6PageImageWriter};
  if (options.checkBitmap) writers.push_back(&kCheckBitmapWriter);
  return writers;
}

std::vector<std::string> OutputPaths(const std::string& entry, const ConversionOptions& conversion,
                                     const OutputOptions& options) {
  const std::string base = OutputBase(SourcePath(entry), conversion.resize, options);
  std::vector<std::string> paths;
  for (const OutputWriter* writer : OutputWriters(options)) {
    for (std::string& path : writer->Paths(base, conversion.settings)) paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace pixolo::job

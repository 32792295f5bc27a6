// One picture imported (fit) and converted, as the terminal converter will
// do it with --resize fit: read the file, import it through the decoding
// module, convert it and write its page images. Used by the import
// benchmarks to time a whole run, start-up and the loading of Qt included.
//
//   pixolo-import-once PICTURE OUTPUT_BASE
#include <cstdio>
#include <memory>
#include <string>

#include "engine/image_converter.h"
#include "files/page_image_writer.h"
#include "files/scratch_pool.h"
#include "files/whole_file.h"
#include "import/picture_import.h"

int main(int argc, char** argv) {
  using namespace pixolo;
  if (argc != 3) {
    std::fprintf(stderr, "usage: pixolo-import-once PICTURE OUTPUT_BASE\n");
    return 2;
  }
  ScratchPool pool;
  FileList files;
  ConversionSettings settings;
  const auto converter = std::make_unique<ImageConverter>(files, settings, pool);
  const ReadResult file = ReadWholeFile(pool, argv[1], 0);
  std::string message = file.message;
  if (message.empty()) {
    const ImportedBitmap imported = ImportPicture(file.block, static_cast<std::size_t>(file.length),
                                                  ResizeMode::kFit, settings.interlace);
    message = imported.message;
    if (message.empty()) {
      message = converter->ConvertBytes(imported.file.data(), static_cast<int32_t>(imported.file.size()));
    }
  }
  if (message.empty()) message = WritePageImages(*converter, argv[2]);
  if (!message.empty()) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 1;
  }
  return 0;
}

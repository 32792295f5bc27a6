// Where the outputs of a file list entry go, and which writers make them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/image_converter.h"
#include "import/picture_import.h"
#include "job/conversion_options.h"
#include "outputs/output_writer.h"

namespace pixolo::job {

// The outputs asked for beyond the conversion's own settings.
struct OutputOptions {
  bool checkBitmap = false;  // also write "TEST_" + name + ".bmp"
  std::string outputDir;     // empty: beside each source
};

// The base of an entry's outputs, from the path the loader reads, `path`
// (the entry without the blanks at its end, SourcePath): without its last four
// characters, the extension the loader accepted; for an imported picture,
// without its extension (ImportedOutputBase), so "photo.jpeg" gives "photo"
// and a ".bmp" is named as it is without import. With an output folder, that
// folder and the base's name.
std::string OutputBase(std::string_view path, ResizeMode resize, const OutputOptions& options);

// The writers of one file's outputs, in the order they write: the GRAPHIC 5
// page images, the GRAPHIC 6 ones (above four colours), then the check
// bitmap when asked for.
std::vector<const OutputWriter*> OutputWriters(const OutputOptions& options);

// Every file that converting `entry` with `conversion` writes, in the order
// they are written. Known before anything is converted.
std::vector<std::string> OutputPaths(const std::string& entry, const ConversionOptions& conversion,
                                     const OutputOptions& options);

}  // namespace pixolo::job

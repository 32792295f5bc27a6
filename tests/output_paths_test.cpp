// The names of a list entry's outputs, known before anything is converted.
#include "job/output_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pixolo::job {
namespace {

TEST(OutputPaths, NamedFromTheFileTheLoaderReads) {
  struct Case {
    const char* entry;
    const char* outputDir;
    bool interlace;
    bool checkBitmap;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"pics/cat.bmp", "", true, false, {"pics/cat.S60", "pics/cat.S61"}},
      {"pics/cat.BMP", "", false, true, {"pics/cat.S60", "pics/TEST_cat.bmp"}},
      // The loader reads the name without the blanks at its end.
      {"pic.bmp ", "", true, true, {"pic.S60", "pic.S61", "TEST_pic.bmp"}},
      {"pic.bmp\t\r\n\v\f", "", false, false, {"pic.S60"}},
      {" pic.bmp", "", false, false, {" pic.S60"}},
      {"pics/cat.bmp", "out", true, true, {"out/cat.S60", "out/cat.S61", "out/TEST_cat.bmp"}},
      {"/a/b/cat.bmp ", "out/", false, false, {"out/cat.S60"}},
      {"cat.bmp", "/tmp/out", false, false, {"/tmp/out/cat.S60"}},
      {"写真 フォルダ/猫.bmp", "", false, true, {"写真 フォルダ/猫.S60", "写真 フォルダ/TEST_猫.bmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.entry + "\" into \"" + c.outputDir + "\"");
    ConversionOptions conversion;
    conversion.settings.interlace = c.interlace;
    OutputOptions options;
    options.checkBitmap = c.checkBitmap;
    options.outputDir = c.outputDir;
    EXPECT_EQ(OutputPaths(c.entry, conversion, options), c.paths);
  }
}

}  // namespace
}  // namespace pixolo::job

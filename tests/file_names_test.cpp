#include "files/file_names.h"
#include "text/ascii.h"

#include <gtest/gtest.h>

namespace pixolo {
namespace {

// Only A to Z change: bytes of UTF-8 characters are left alone, whatever
// the locale, so "İ" or "É" never become something else.
TEST(FileNames, AsciiLowerAndTheBitmapExtension) {
  EXPECT_EQ(AsciiLower("PIC.BMP"), "pic.bmp");
  EXPECT_EQ(AsciiLower("Ünİ-É.Tiff"), "Ünİ-É.tiff");
  EXPECT_EQ(AsciiLower(std::string_view("A\0Z", 3)), std::string("a\0z", 3));
  for (const char* name : {".bmp", "a.BMP", "写真.Bmp", "x.bmp"}) EXPECT_TRUE(HasBmpExtension(name)) << name;
  for (const char* name : {"", "bmp", "a.bmp ", "a.bm", "a.png", "a.bmpx", "a.ＢＭＰ"}) {
    EXPECT_FALSE(HasBmpExtension(name)) << name;
  }
}

}  // namespace
}  // namespace pixolo

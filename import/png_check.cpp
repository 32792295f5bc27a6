#include "import/png_check.h"

#include <png.h>

#include <csetjmp>
#include <memory>
#include <vector>

namespace pixolo {

namespace {

struct Source {
  const ReadFile& read;
  uint64_t length;
  uint64_t at = 0;
};

void ReadData(png_structp png, png_bytep into, png_size_t size) {
  auto& source = *static_cast<Source*>(png_get_io_ptr(png));
  if (size > source.length - source.at || source.read(source.at, into, size) != size) {
    png_error(png, "the file ends");
  }
  source.at += size;
}

// Errors end the reading, quietly; warnings are no failure.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Ignore(png_structp, png_const_charp) {}

}  // namespace

bool PngReadsCleanly(const ReadFile& read, uint64_t length, bool wholePicture) {
  Source source{read, length};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Fail, Ignore);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  png_infop endInfo = png_create_info_struct(png);
  // The row lives on the heap, so that an error's jump back leaves nothing
  // of this frame changed.
  const auto row = std::make_unique<std::vector<png_byte>>();
  if (info == nullptr || endInfo == nullptr) {
    png_destroy_read_struct(&png, &info, &endInfo);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, &endInfo);
    return false;
  }
  png_set_read_fn(png, &source, ReadData);
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_MAXIMUM_INFLATE_WINDOW)
  // As Qt's reader does: data whose compression header asks for too small
  // a window is read all the same.
  png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
#endif
  png_read_info(png, info);
  if (wholePicture) {
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    row->resize(png_get_rowbytes(png, info));
    const png_uint_32 height = png_get_image_height(png, info);
    for (int pass = 0; pass < passes; ++pass) {
      for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row->data(), nullptr);
    }
    png_read_end(png, endInfo);
  }
  png_destroy_read_struct(&png, &info, &endInfo);
  return true;
}

}  // namespace pixolo

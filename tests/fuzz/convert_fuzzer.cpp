// Feeds arbitrary bytes through the converter as a source bitmap.
//
// Input layout:
//   byte 0: bit 0 interlace, bit 1 colourZeroBlack, bit 2 forceWhite,
//           bit 3 intermediateColours, bit 4 tiles, bits 5-6 paletteMode,
//           bit 7 also write the page images and the check bitmap
//   byte 1: colourCount; 0..239 give 2 + byte % 3 (the dialog's list),
//           240..251 give 5..16 and 252..255 give 4
//   rest:   the source file, saved as "source.bmp" in a folder of its own
//
// One converter lives for the whole process, as in the dialog, and converts
// file 0 of its list again and again. Besides the sanitizers, a few
// properties of the result are checked; a failing one aborts.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/image_converter.h"
#include "files/scratch_pool.h"
#include "files/staged_files.h"
#include "outputs/check_bitmap_writer.h"
#include "outputs/page_image_writer.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/support/write_output.h"

namespace {

using namespace pixolo;
using fuzz::Fail;

struct Session {
  std::string source;
  std::string outputBase;
  int sourceFd = -1;
  ScratchPool pool;
  ConversionSettings settings;
  std::unique_ptr<ImageConverter> converter;
};

Session* session = nullptr;

int32_t ColourCountFor(uint8_t selector) {
  if (selector < 240) return 2 + selector % 3;
  if (selector < 252) return 5 + (selector - 240);
  return 4;
}

// A refusal names one loader rule, and a file error exactly when the file
// could not be read, one that reading can give.
bool IsKnownRefusal(const ConversionResult& result) {
  if (result.error == LoadError::kUnreadable) {
    return result.fileError == FileError::kNotFound || result.fileError == FileError::kCannotOpen ||
           result.fileError == FileError::kNoMemory || result.fileError == FileError::kReadError;
  }
  return result.error > LoadError::kNone && result.error <= LoadError::kUnsupportedFormat &&
         result.fileError == FileError::kNone;
}

// What every accepted conversion must leave behind, whatever the picture.
void CheckResult(const ImageConverter& c, const ConversionSettings& s) {
  if (c.width() < kMinPictureSide || c.width() > kPlaneWidth || c.width() % 4 != 0 ||
      c.height() < kMinPictureSide || c.height() > (s.interlace ? kPlaneHeight : kNonInterlacedMaxHeight)) {
    Fail("accepted a picture of impossible size");
  }
  for (int row = 0; row < kPlaneHeight; ++row) {
    for (int column = 0; column < kPlaneWidth; ++column) {
      if (c.indexPlane()[row][column] >= s.colourCount) Fail("index past the palette");
    }
  }
  for (int y = 0; y < c.height(); ++y) {
    for (int x = 0; x < c.width(); ++x) {
      const int32_t tile = c.tilePlane()[y][x];
      if (tile != 0 && (tile < 256 || tile >= 256 + s.colourCount)) Fail("tile index out of range");
      const int32_t weight = c.carryWeightPlane()[y][x];
      if (weight < 0 || weight > 254) Fail("carry weight out of range");
      for (int k = 0; k < 3; ++k) {
        if (c.workGrid()[y][x][k] < 0 || c.workGrid()[y][x][k] > 255) Fail("colour out of range");
      }
    }
  }
  for (int i = 0; i < kPaletteEntries; ++i) {
    for (int k = 0; k < 3; ++k) {
      const int32_t level = c.palette()[i].levels[k];
      if (level < 0 || level > 7) Fail("palette level out of range");
      if (c.palette()[i].rgb8[k] != level * 255 / 7) Fail("palette rgb8 does not match its level");
      if (i >= s.colourCount && level != 0) Fail("palette entry past the count is not black");
    }
  }
}

// A refused picture leaves blank planes behind.
void CheckRefused(const ImageConverter& c) {
  for (int i = 0; i < kBitmapHeaderSize; ++i) {
    if (c.previewBitmap()[i] != 0 || c.checkBitmap()[i] != 0) Fail("header copied from a refused file");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  session = new Session;
  const std::string folder = fuzz::MakeScratchFolder("convert-fuzz");
  session->source = folder + "/source.bmp";
  session->outputBase = folder + "/source";
  session->sourceFd = fuzz::CreateFile(session->source);
  session->converter = std::make_unique<ImageConverter>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  Session& s = *session;
  const uint8_t flags = data[0];
  s.settings.interlace = (flags & 1) != 0;
  s.settings.colourZeroBlack = ((flags >> 1) & 1) != 0;
  s.settings.forceWhite = ((flags >> 2) & 1) != 0;
  s.settings.intermediateColours = ((flags >> 3) & 1) != 0;
  s.settings.tiles = ((flags >> 4) & 1) != 0;
  s.settings.paletteMode = static_cast<PaletteMode>((flags >> 5) & 3);
  const bool writeOutputs = (flags & 0x80) != 0;
  const uint8_t* body = data + 2;
  const size_t length = size - 2;
  s.settings.colourCount = ColourCountFor(data[1]);

  // The same file is rewritten in place for every input.
  fuzz::RewriteFile(s.sourceFd, body, length);

  ImageConverter& converter = *s.converter;
  const ConversionResult result = converter.Convert(s.source, s.settings, s.pool);
  if (result.ok()) {
    CheckResult(converter, s.settings);
  } else {
    if (!IsKnownRefusal(result)) {
      Fail("unknown refusal", std::to_string(static_cast<int>(result.error)) + " " +
                                  std::to_string(static_cast<int>(result.fileError)));
    }
    CheckRefused(converter);
  }
  s.pool.Release();

  if (result.ok() && writeOutputs) {
    const WriteResult pages = test::WriteOutput(kPageImageWriter, converter, s.outputBase);
    if (!pages.ok()) Fail("page images not written", pages.path);
    const WriteResult check = test::WriteOutput(kCheckBitmapWriter, converter, s.outputBase);
    if (!check.ok()) Fail("check bitmap not written", check.path);
  }
  return 0;
}

// Feeds arbitrary bytes to the source loader alone: the extension rule, the
// whole-file reader, the acceptance rules and the unpacking, without the
// conversion stages after them.
//
// Input layout:
//   byte 0: bit 0 interlace; bit 1 clear: the rest goes straight to the
//           rules and the unpacking (UnpackSource), several times faster
//           than through a file; bit 1 set: bits 2-5 choose a file list
//           entry of kNames, and the rest is the file under the names
//           that lead to it
//   rest:   the source file
//
// Each outcome is checked against the rules worked out again from the bytes:
// the result code, and for an accepted picture its size, every unpacked dot and
// the two bitmap headers. A difference aborts.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "engine/bitmap_header.h"
#include "engine/planes.h"
#include "engine/source_loader.h"
#include "files/file_error.h"
#include "files/scratch_pool.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using namespace pixolo;
using namespace pixolo::bitmap_header;
using fuzz::Fail;
using fuzz::LoaderPlanes;

// What the loader finds under a name.
enum class Finds {
  kSource,      // the input's bytes
  kNotBmp,      // nothing: the extension rule refuses the name
  kMissing,     // no file, in a folder that exists
  kUnreadable,  // a folder, or a file in a folder that does not exist
};

struct Name {
  const char* entry;  // in the scratch folder
  Finds finds;
};

constexpr Name kNames[] = {
    {"source.bmp", Finds::kSource},         {"source.BMP", Finds::kSource},
    {"source.bMp", Finds::kSource},         {"source.bmp \t\r\n\v\f", Finds::kSource},
    {"source.bmp.txt", Finds::kNotBmp},     {"source.bmpx", Finds::kNotBmp},
    {"source.bm", Finds::kNotBmp},          {"source.bmp x", Finds::kNotBmp},
    {"missing.bmp", Finds::kMissing},       {"folder.bmp", Finds::kUnreadable},
    {"no-folder/x.bmp", Finds::kUnreadable}, {"source_bmp", Finds::kNotBmp},
};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];

struct Session {
  std::string folder;
  std::string paths[kNameCount];  // the folder and each of kNames
  int sourceFd = -1;
  ScratchPool pool;
  std::unique_ptr<LoaderPlanes> planes = std::make_unique<LoaderPlanes>();
};

Session* session = nullptr;

// The result the rules give for a source file of these bytes, LoadError::kNone
// when the picture is accepted.
ConversionResult Expected(const uint8_t* bytes, size_t length, bool interlace) {
  if (length == 0) return FileError::kNoMemory;  // the reader's pool gives no block of 0 bytes
  if (length < kBitmapHeaderSize) return LoadError::kUnsupportedFormat;
  const int32_t w = ReadInt32(bytes + kWidthField);
  const int32_t h = ReadInt32(bytes + kHeightField);
  if (w % 4 != 0) return LoadError::kWidthNotMultipleOf4;
  if (w > 512) return LoadError::kWidthOver512;
  if (!interlace && h > 212) return LoadError::kHeightOver212;
  if (interlace && h > 424) return LoadError::kHeightOver424;
  if (w < 8 || h < 8) return LoadError::kTooSmall;
  const uint64_t end = uint64_t{ReadUint32(bytes + kDataOffsetField)} + uint64_t(w) * uint64_t(h) * 3;
  if (end > length || ReadUint16(bytes + kBitsPerPixelField) != 24 ||
      ReadUint32(bytes + kCompressionField) != 0) {
    return LoadError::kUnsupportedFormat;
  }
  return LoadError::kNone;
}

// An accepted picture: its size, every dot and the two headers.
void CheckAccepted(const LoaderPlanes& c, const uint8_t* bytes) {
  const int32_t w = ReadInt32(bytes + kWidthField);
  const int32_t h = ReadInt32(bytes + kHeightField);
  if (c.size.width != w || c.size.height != h) Fail("accepted size differs from the header");
  const uint32_t offset = ReadUint32(bytes + kDataOffsetField);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = bytes + offset + static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) * 3;
    for (int32_t x = 0; x < w; ++x) {
      const int32_t* cell = c.workGrid[y][x];
      if (cell[kRed] != row[3 * x + 2] || cell[kGreen] != row[3 * x + 1] || cell[kBlue] != row[3 * x]) {
        Fail("dot unpacked wrongly");
      }
    }
  }
  for (int i = 0; i < kBitmapHeaderSize; ++i) {
    const bool checkOffset = i >= kDataOffsetField && i < kDataOffsetField + 4;
    const bool previewSize = i >= kWidthField && i < kHeightField + 4;
    if (!checkOffset && c.checkBitmap[i] != bytes[i]) Fail("check bitmap header not the source's");
    if (!previewSize && c.previewBitmap[i] != bytes[i]) Fail("preview header not the source's");
  }
  if (ReadInt32(c.checkBitmap.data() + kDataOffsetField) != kBitmapHeaderSize ||
      ReadInt32(c.previewBitmap.data() + kWidthField) != kPlaneWidth ||
      ReadInt32(c.previewBitmap.data() + kHeightField) != kPlaneHeight) {
    Fail("header fields not set");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  session = new Session;
  session->folder = fuzz::MakeScratchFolder("load-fuzz");
  for (int i = 0; i < kNameCount; ++i) session->paths[i] = session->folder + "/" + kNames[i].entry;
  const std::string source = session->folder + "/source.bmp";
  session->sourceFd = fuzz::CreateFile(source);
  // Every other spelling of the source is the same file.
  for (const char* other : {"source.BMP", "source.bMp"}) {
    if (::link(source.c_str(), (session->folder + "/" + other).c_str()) != 0) Fail("cannot link", other);
  }
  if (::mkdir((session->folder + "/folder.bmp").c_str(), 0700) != 0) Fail("cannot make a folder");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Session& s = *session;
  const bool interlace = (data[0] & 1) != 0;
  const bool throughFile = (data[0] & 2) != 0;
  const int nameIndex = ((data[0] >> 2) & 15) % kNameCount;
  const Name& name = kNames[nameIndex];
  const uint8_t* body = data + 1;
  const size_t length = size - 1;
  LoaderPlanes& p = *s.planes;

  ConversionResult expected = Expected(body, length, interlace);
  ConversionResult loaded;
  if (!throughFile) {
    // A block of exactly the file's size, as the reader makes it, so that a
    // read past its end is caught.
    std::unique_ptr<uint8_t[]> block(new uint8_t[length]);
    if (length > 0) std::memcpy(block.get(), body, length);
    loaded = p.Unpack(block.get(), static_cast<int32_t>(length), interlace);
    // The reader refuses an empty file before the rules see it.
    if (length == 0) expected = LoadError::kUnsupportedFormat;
  } else {
    // The same file is rewritten in place for every input.
    fuzz::RewriteFile(s.sourceFd, body, length);
    if (name.finds == Finds::kNotBmp) expected = LoadError::kNotBmp;
    if (name.finds == Finds::kMissing) expected = FileError::kNotFound;
    if (name.finds == Finds::kUnreadable) expected = FileError::kCannotOpen;
    loaded = LoadSource(s.paths[nameIndex], interlace, s.pool, p.size, p.workGrid, p.previewBitmap,
                         p.checkBitmap);
    s.pool.Release();
  }
  if (!(loaded == expected)) {
    Fail("result differs:", std::to_string(static_cast<int>(loaded.error)) + "/" +
                                std::to_string(static_cast<int>(loaded.fileError)) + " instead of " +
                                std::to_string(static_cast<int>(expected.error)) + "/" +
                                std::to_string(static_cast<int>(expected.fileError)));
  }
  if (loaded.ok()) CheckAccepted(p, body);
  return 0;
}

// Small fixtures shared by the tests: a converter ready to use, bitmaps built
// from a few numbers (tests/support/bitmap_file.h), planes for running stages
// on their own (tests/support/stage_planes.h) and a scratch folder that
// cleans up after itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/image_converter.h"
#include "files/scratch_pool.h"
#include "tests/support/bitmap_file.h"
#include "tests/support/stage_planes.h"

namespace pixolo::test {

// A converter with the file list, settings and pool it reads, for test
// fixtures to inherit. The converter reads the settings at every stage, so a
// test may change them at any time.
struct ConverterFixture {
  FileList files;
  ConversionSettings settings;
  ScratchPool pool;
  std::unique_ptr<ImageConverter> converter =
      std::make_unique<ImageConverter>(files, settings, pool);
};

// Write access to a converter's results, for the tests of the writers and
// the dialog, which set a conversion's result by hand.
struct ConverterPlanes {
  static IndexPlane& indexPlane(ImageConverter& c) { return c.indexPlane_; }
  static Palette& palette(ImageConverter& c) { return c.palette_; }
  static BitmapBuffer& previewBitmap(ImageConverter& c) { return c.previewBitmap_; }
  static BitmapBuffer& checkBitmap(ImageConverter& c) { return c.checkBitmap_; }
};

// The vector levels this processor can run, the plain one first.
std::vector<VectorLevel> RunnableLevels();
// The names of the levels it cannot run ("AVX2"), "" when it runs them all.
// Tests that compare every level end with
//   if (const std::string missing = test::MissingLevels(); !missing.empty())
//     GTEST_SKIP() << ...;
// so that a level left out shows.
std::string MissingLevels();

// A fresh folder below the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

uint32_t GetUint32(const std::vector<uint8_t>& bytes, std::size_t offset);
void PutUint32(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value);

}  // namespace pixolo::test

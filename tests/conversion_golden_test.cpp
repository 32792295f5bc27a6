// Whole conversions compared against digests recorded from the engine as
// first written (every stage as plain loops, the palette search trying every
// trial colour in full): the quicker stages must give the same bytes in every
// plane, including the zeros around a smaller picture after a larger one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "bench/reference_pictures.h"
#include "engine/image_converter.h"
#include "files/scratch_pool.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

using reference::PictureKind;

uint64_t Fnv1a(const void* data, std::size_t size, uint64_t hash = 0xcbf29ce484222325ull) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  return hash;
}

struct Digests {
  uint64_t indexPlane, previewBitmap, checkBitmap, workGrid, tilePlane, carryWeights, palette;
  bool operator==(const Digests&) const = default;
};

void PrintTo(const Digests& d, std::ostream* os) {
  *os << std::hex << "{0x" << d.indexPlane << "ull, 0x" << d.previewBitmap << "ull, 0x"
      << d.checkBitmap << "ull, 0x" << d.workGrid << "ull, 0x" << d.tilePlane << "ull, 0x"
      << d.carryWeights << "ull, 0x" << d.palette << "ull}" << std::dec;
}

Digests DigestsOf(const ImageConverter& c) {
  Digests d{};
  d.indexPlane = Fnv1a(c.indexPlane, sizeof c.indexPlane);
  d.previewBitmap = Fnv1a(c.previewBitmap.data(), c.previewBitmap.size());
  d.checkBitmap = Fnv1a(c.checkBitmap.data(), c.checkBitmap.size());
  d.workGrid = Fnv1a(c.workGrid, sizeof c.workGrid);
  d.tilePlane = Fnv1a(c.tilePlane, sizeof c.tilePlane);
  // Outside the picture the carry weights keep what earlier pictures left.
  d.carryWeights = 0xcbf29ce484222325ull;
  for (int32_t y = 0; y < c.height; ++y) {
    d.carryWeights = Fnv1a(c.carryWeightPlane[y], sizeof(int32_t) * static_cast<std::size_t>(c.width),
                           d.carryWeights);
  }
  d.palette = Fnv1a(c.palette.data(), sizeof c.palette);
  const int32_t passes[2] = {c.firstSearchPasses, c.secondSearchPasses};
  d.palette = Fnv1a(passes, sizeof passes, d.palette);
  return d;
}

struct Case {
  PictureKind kind;
  int32_t width, height;
  uint32_t seed;
  ConversionSettings settings;
  Digests expected;
};

ConversionSettings Options(int32_t interlace, int32_t colourCount, int32_t colourZeroBlack,
                           int32_t forceWhite, int32_t intermediateColours, int32_t tiles,
                           int32_t paletteMode) {
  return {interlace, colourCount, colourZeroBlack, forceWhite, intermediateColours, tiles, paletteMode};
}

// Run in this order on one converter, so that later pictures are converted
// over what earlier, larger ones left behind.
const Case kCases[] = {
    {PictureKind::kPhoto, 512, 424, 1, Options(1, 4, 1, 0, 0, 0, 0),
     {0x771112ea6c4b3976ull, 0xf35143e3c58ea523ull, 0x95b7d704abe45b10ull, 0x22f1baf5c79df5c1ull, 0x6cda3027410b2325ull, 0x6cda3027410b2325ull, 0x5d8913a1703cf935ull}},
    {PictureKind::kFlatColours, 320, 200, 2, Options(0, 3, 0, 0, 1, 0, 3),
     {0x45eb4da07490441ull, 0xa533d1883e708200ull, 0xc67bb41842ee31e2ull, 0x37f041c371a1e01bull, 0x6cda3027410b2325ull, 0xed4302c69eb30ba4ull, 0x4a8542551f9780aull}},
    {PictureKind::kPhoto, 512, 424, 3, Options(1, 16, 1, 0, 1, 0, 1),
     {0xcc26b292205ea6d7ull, 0xdc963e634d78f74bull, 0x95b7d704abe45b10ull, 0xbe1a1d8e9de6b037ull, 0x6cda3027410b2325ull, 0x3178246c80208f58ull, 0x663e7647e0a83dedull}},
    {PictureKind::kGradient, 100, 60, 4, Options(1, 9, 1, 1, 0, 0, 1),
     {0xf02f566106b56d0full, 0x85713f437b53629ull, 0x3cff04c3a93c3b9dull, 0x90e6c2ff5edc53aeull, 0x6cda3027410b2325ull, 0x8fed60f1e1889625ull, 0xf082bbf2be9113c4ull}},
    {PictureKind::kPhoto, 512, 424, 5, Options(1, 4, 1, 1, 1, 0, 2),
     {0x5e031c35ef5b05f6ull, 0x1e78fd48e57128ddull, 0x95b7d704abe45b10ull, 0xc6a437b81df19015ull, 0x6cda3027410b2325ull, 0x111dcca8ce0fe1ebull, 0x3e9db7469d927d4eull}},
    {PictureKind::kNoise, 64, 48, 6, Options(0, 2, 0, 1, 1, 0, 0),
     {0x775496427561ef39ull, 0x32f4544747a9f71cull, 0x5d0fe62296dc3d61ull, 0xd79edac30ae43ba4ull, 0x6cda3027410b2325ull, 0x262895d0aaef401cull, 0x90b23ca8af8e4de6ull}},
    {PictureKind::kPhoto, 256, 212, 7, Options(0, 16, 0, 0, 1, 0, 3),
     {0xa72a5ae5f2a3231dull, 0x48e2a6bb964aa37cull, 0xc9c2b942662f0f72ull, 0x8a895a375cc57f23ull, 0x6cda3027410b2325ull, 0x92f1215f262fb432ull, 0x877514312c185696ull}},
    {PictureKind::kGradient, 512, 424, 8, Options(1, 4, 1, 0, 1, 0, 0),
     {0x618b39b22ae454c9ull, 0x3117d5ef51fd9015ull, 0x95b7d704abe45b10ull, 0xdb2507c7e278998aull, 0x6cda3027410b2325ull, 0xc311ab8d31ff2325ull, 0x5009a2a3138a669aull}},
    {PictureKind::kNoise, 8, 8, 9, Options(1, 4, 1, 0, 1, 0, 0),
     {0x17dd5f66ec476c99ull, 0xc89c996edbbb8e7cull, 0x76d4e671fd248d49ull, 0x778ecfb8adaa9f6eull, 0x6cda3027410b2325ull, 0xf4c0639f590ecb61ull, 0x13886768ce83774aull}},
    {PictureKind::kPhoto, 508, 423, 10, Options(1, 5, 0, 1, 1, 0, 2),
     {0xaafc9fb383bd75baull, 0x8ee70c8c73668ae4ull, 0x9f2db477fc4c849eull, 0xc695be6c67ad622aull, 0x6cda3027410b2325ull, 0x667ae37b44e03f80ull, 0x5f56c9c27b2dc8e5ull}},
    {PictureKind::kFlatColours, 512, 212, 11, Options(0, 3, 1, 1, 1, 0, 1),
     {0xa312eb381e3bcb85ull, 0xe3e58903a02831a0ull, 0x40c934b87e3f3eb3ull, 0xe5312734d6a08ab7ull, 0x6cda3027410b2325ull, 0xc560b0797cede58dull, 0x1acacb124c3235bfull}},
    {PictureKind::kPhoto, 12, 9, 12, Options(1, 2, 1, 0, 1, 0, 3),
     {0x83dfc6ba85d666f1ull, 0xa4d2677682feef24ull, 0x9e1c2cfe76569a00ull, 0x307d1fbc47bd9d23ull, 0x6cda3027410b2325ull, 0x55349d0b551fe5d8ull, 0x70064c87d587cdc0ull}},
    // With the tile fill.
    {PictureKind::kFlatColours, 512, 424, 13, Options(1, 4, 1, 0, 1, 1, 0),
     {0x52a9843cee64e81full, 0x8901eb3df1eb5e88ull, 0x95b7d704abe45b10ull, 0xf8fc159587cca0f4ull, 0x355baf938fa54e25ull, 0x175dc4f903c05388ull, 0x5a1892a563a64614ull}},
    {PictureKind::kGradient, 320, 200, 14, Options(0, 4, 1, 1, 1, 1, 1),
     {0x78b2069916e7e9c5ull, 0xd289f4bf823eb894ull, 0xc67bb41842ee31e2ull, 0xbf8485e1c61eae56ull, 0xbd417e85462c7289ull, 0xf52ebb2ce8d7eb86ull, 0x6d4fff49b9829e53ull}},
    {PictureKind::kPhoto, 512, 424, 15, Options(1, 16, 1, 1, 1, 1, 2),
     {0xe7357b2e2698e7cull, 0x13264aed90af0785ull, 0x95b7d704abe45b10ull, 0x89944e4e37f5003ull, 0x6806565b3cd48032ull, 0x1d8cab44fe339fd7ull, 0xcb9c808035f90c4eull}},
    {PictureKind::kFlatColours, 96, 64, 16, Options(0, 3, 0, 0, 0, 1, 3),
     {0x92a7dd4824804985ull, 0x4eff3d00be0fde50ull, 0x23f6f9cace202269ull, 0x55488c4e83ea70b0ull, 0x6cda3027410b2325ull, 0x332fc06af0b9a325ull, 0x60685e09be946935ull}},
    {PictureKind::kPhoto, 200, 150, 17, Options(1, 2, 0, 1, 1, 1, 1),
     {0x7666e266cacd936aull, 0xd19e91c735cd46ecull, 0xcb695fc899b04197ull, 0x9c26b789d5649c67ull, 0x89a480d29cd06392ull, 0xb54e9e37a25853c3ull, 0xda99bb188ce32d2ull}},
    {PictureKind::kGradient, 512, 424, 18, Options(1, 9, 0, 0, 0, 1, 2),
     {0x48190c92c4548227ull, 0x49e369bdea09329aull, 0x95b7d704abe45b10ull, 0xd848d48f0321a005ull, 0x6aedc66b1922b9abull, 0x6cda3027410b2325ull, 0xf4136e34689ab05dull}},
};

bool AllZero(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

TEST(ConversionGolden, EveryPlaneMatchesTheRecordedConversions) {
  test::TempDir dir;
  FileList files;
  ConversionSettings settings;
  ScratchPool pool;
  auto converter = std::make_unique<ImageConverter>(files, settings, pool);

  for (std::size_t n = 0; n < std::size(kCases); ++n) {
    const Case& c = kCases[n];
    SCOPED_TRACE(n);
    const std::string path = dir.File("picture" + std::to_string(n) + ".bmp");
    test::WriteBytes(path, reference::MakePicture(c.kind, c.width, c.height, c.seed));
    files.Assign({path});
    settings = c.settings;
    ASSERT_EQ(converter->Convert(0), LoadError::kNone);
    EXPECT_EQ(DigestsOf(*converter), c.expected);
    pool.Release();

    // A rejected file between two conversions leaves all five planes zero.
    if (n % 4 == 1) {
      files.Assign({dir.File("missing.bmp")});
      ASSERT_EQ(converter->Convert(0), FileError::kNotFound);
      EXPECT_TRUE(AllZero(converter->workGrid, sizeof converter->workGrid));
      EXPECT_TRUE(AllZero(converter->indexPlane, sizeof converter->indexPlane));
      EXPECT_TRUE(AllZero(converter->previewBitmap.data(), converter->previewBitmap.size()));
      EXPECT_TRUE(AllZero(converter->checkBitmap.data(), converter->checkBitmap.size()));
      EXPECT_TRUE(AllZero(converter->tilePlane, sizeof converter->tilePlane));
      pool.Release();
    }
  }
}

}  // namespace
}  // namespace pixolo

// Whole conversions compared against recorded digests of every plane: the
// engine's fast stages must give the same bytes in every plane as the plain
// forms of the stages (engine/reference/), including the zeros around a
// smaller picture after a larger one.
//
// Where the rows come from: the first twelve were recorded from the engine
// as first written, every stage as plain loops and the palette search trying
// every trial colour in full. The last six, with the tile fill, were first
// recorded when the palette search was already the fast one; they, and all
// the others, have since been re-derived from the plain forms by the
// recorder below, which gives every row as it stands here. To re-derive
// them, run pixolo_tests with --gtest_also_run_disabled_tests and
// --gtest_filter=ConversionGolden.DISABLED_RecordFromThePlainForms: it
// prints each row as computed from the plain forms and checks it against the
// table.
//
// When a digest differs, the test converts the pictures again with the plain
// forms and names the first plane and place where the engine differs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "engine/colour_statistics.h"
#include "engine/image_converter.h"
#include "engine/pair_quantiser.h"
#include "engine/pattern_table.h"
#include "engine/reference/local_contrast.h"
#include "engine/reference/mix_pair_table.h"
#include "engine/reference/pair_quantiser.h"
#include "engine/reference/palette_search.h"
#include "engine/reference/tile_fill.h"
#include "engine/source_loader.h"
#include "engine/tile_fill.h"
#include "files/scratch_pool.h"
#include "tests/support/pictures.h"
#include "tests/test_support.h"

namespace pixolo {
namespace {

using test::PictureKind;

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

// The planes of one conversion, the engine's or the plain forms'.
struct Result {
  PictureSize size;
  const IndexPlane& indexPlane;
  const BitmapBuffer& previewBitmap;
  const BitmapBuffer& checkBitmap;
  const WorkGrid& workGrid;
  const DotPlane& tilePlane;
  const DotPlane& carryWeightPlane;
  const Palette& palette;
  PaletteSearchPasses passes;
};

Result ResultOf(const ImageConverter& c) {
  return {{c.width(), c.height()}, c.indexPlane(), c.previewBitmap(), c.checkBitmap(),
          c.workGrid(), c.tilePlane(), c.carryWeightPlane(), c.palette(),
          {c.firstSearchPasses(), c.secondSearchPasses()}};
}

Digests DigestsOf(const Result& r) {
  Digests d{};
  d.indexPlane = Fnv1a(r.indexPlane, sizeof r.indexPlane);
  d.previewBitmap = Fnv1a(r.previewBitmap.data(), r.previewBitmap.size());
  d.checkBitmap = Fnv1a(r.checkBitmap.data(), r.checkBitmap.size());
  d.workGrid = Fnv1a(r.workGrid, sizeof r.workGrid);
  d.tilePlane = Fnv1a(r.tilePlane, sizeof r.tilePlane);
  // Outside the picture the carry weights keep what earlier pictures left.
  d.carryWeights = 0xcbf29ce484222325ull;
  for (int32_t y = 0; y < r.size.height; ++y) {
    d.carryWeights = Fnv1a(r.carryWeightPlane[y], sizeof(int32_t) * static_cast<std::size_t>(r.size.width),
                           d.carryWeights);
  }
  d.palette = Fnv1a(r.palette.data(), sizeof r.palette);
  const int32_t passes[2] = {r.passes.first, r.passes.second};
  d.palette = Fnv1a(passes, sizeof passes, d.palette);
  return d;
}

// Where `a` and `b` first differ, in the order of the digests; "" when they
// do not.
std::string FirstDifference(const Result& a, const Result& b) {
  std::ostringstream where;
  auto plane = [&](const char* name, const auto& x, const auto& y, int32_t width, int32_t cellSize) {
    const auto* p = reinterpret_cast<const uint8_t*>(&x);
    const auto* q = reinterpret_cast<const uint8_t*>(&y);
    for (std::size_t i = 0; i < sizeof x; ++i) {
      if (p[i] == q[i]) continue;
      const std::size_t cell = i / static_cast<std::size_t>(cellSize);
      where << name << " at row " << cell / static_cast<std::size_t>(width) << ", column "
            << cell % static_cast<std::size_t>(width);
      return true;
    }
    return false;
  };
  auto bitmap = [&](const char* name, const BitmapBuffer& x, const BitmapBuffer& y) {
    for (std::size_t i = 0; i < x.size(); ++i) {
      if (x[i] == y[i]) continue;
      where << name << " at byte " << i;
      if (i >= kBitmapHeaderSize) {
        const std::size_t stored = (i - kBitmapHeaderSize) / kPreviewRowBytes;
        where << " (display row " << kPlaneHeight - 1 - static_cast<int64_t>(stored) << ", column "
              << (i - kBitmapHeaderSize) % kPreviewRowBytes / 3 << ")";
      }
      return true;
    }
    return false;
  };
  if (plane("the index plane", a.indexPlane, b.indexPlane, kPlaneWidth, 1)) return where.str();
  if (bitmap("the preview", a.previewBitmap, b.previewBitmap)) return where.str();
  if (bitmap("the check bitmap", a.checkBitmap, b.checkBitmap)) return where.str();
  if (plane("the work grid", a.workGrid, b.workGrid, kPlaneWidth, 4 * sizeof(int32_t))) return where.str();
  if (plane("the tile plane", a.tilePlane, b.tilePlane, kPlaneWidth, sizeof(int32_t))) return where.str();
  for (int32_t y = 0; y < a.size.height; ++y) {
    for (int32_t x = 0; x < a.size.width; ++x) {
      if (a.carryWeightPlane[y][x] == b.carryWeightPlane[y][x]) continue;
      where << "the carry weights at row " << y << ", column " << x;
      return where.str();
    }
  }
  for (int32_t i = 0; i < kPaletteEntries; ++i) {
    if (a.palette[i].levels != b.palette[i].levels || a.palette[i].rgb8 != b.palette[i].rgb8) {
      where << "the palette at entry " << i;
      return where.str();
    }
  }
  if (a.passes != b.passes) {
    where << "the pass counts, " << a.passes.first << " and " << a.passes.second << " instead of "
          << b.passes.first << " and " << b.passes.second;
  }
  return where.str();
}

// A conversion made of the plain forms of the stages, in the order of
// ImageConverter::Convert, over planes that carry over from one picture to
// the next as the converter's do.
class PlainConversion {
 public:
  void Convert(const std::string& path, const ConversionSettings& s) {
    test::StagePlanes& p = *planes_;
    p.settings = s;
    p.Clear();
    checkBitmap_->fill(0);
    p.pairThreshold = PairThresholdFor(s.colourCount);
    ASSERT_EQ(LoadSource(path, s.interlace, pool_, p.size, p.workGrid, p.previewBitmap, *checkBitmap_),
              LoadError::kNone);
    pool_.Release();
    reference::MeasureContrast(p.size, s.intermediateColours, p.workGrid, p.carryWeightPlane);
    BuildPatternTable(s.interlace, p.patternTable);
    BuildDistanceTable(DistanceMeasureOf(s.paletteMode), p.distanceTable);
    BuildHistogram(p.workGrid, p.size, s.paletteMode, p.histogram);
    // Skipping the empty bins gives the same palette, only sooner.
    passes_ = reference::SearchPalette(p.histogram, p.distanceTable, p.PaletteSearch(), p.palette,
                                       reference::BinVisit::kSkipEmpty);
    reference::BuildMixPairTable(p.palette, s.colourCount, p.mixPairTable);
    reference::FillTiles(p.TileFill(), p.tilePlane);
    reference::QuantisePairs(p.PairQuantiser(), p.indexPlane);
    RenderPreview(p.indexPlane, p.palette, s.interlace, p.size, p.previewBitmap);
  }

  Result result() const {
    const test::StagePlanes& p = *planes_;
    return {p.size, p.indexPlane, p.previewBitmap, *checkBitmap_, p.workGrid, p.tilePlane,
            p.carryWeightPlane, p.palette, passes_};
  }

 private:
  std::unique_ptr<test::StagePlanes> planes_ = std::make_unique<test::StagePlanes>();
  std::unique_ptr<BitmapBuffer> checkBitmap_ = std::make_unique<BitmapBuffer>();
  PaletteSearchPasses passes_;
  ScratchPool pool_;
};

struct Case {
  PictureKind kind;
  int32_t width, height;
  uint32_t seed;
  ConversionSettings settings;
  Digests expected;
};

// The settings in the order interlace, colours, colour 0 black, forced
// white, intermediate colours, tiles, colour making (0..3 = A..D).
ConversionSettings Options(int32_t interlace, int32_t colourCount, int32_t colourZeroBlack,
                           int32_t forceWhite, int32_t intermediateColours, int32_t tiles,
                           int32_t paletteMode) {
  return {interlace != 0,           colourCount, colourZeroBlack != 0, forceWhite != 0,
          intermediateColours != 0, tiles != 0,  static_cast<PaletteMode>(paletteMode)};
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

// The pictures of the cases, written once into a scratch folder.
class Pictures {
 public:
  Pictures() {
    for (std::size_t n = 0; n < std::size(kCases); ++n) {
      const Case& c = kCases[n];
      test::WriteBytes(Path(n), test::MakePicture(c.kind, c.width, c.height, c.seed));
    }
  }
  std::string Path(std::size_t n) const { return dir_.File("picture" + std::to_string(n) + ".bmp"); }
  std::string Missing() const { return dir_.File("missing.bmp"); }

 private:
  test::TempDir dir_;
};

// Why case `n` of the engine's conversions, whose planes `engine` holds,
// differs from its row: the plain forms convert cases 0 to n again.
std::string Explain(std::size_t n, const Result& engine, const Pictures& pictures) {
  PlainConversion plain;
  for (std::size_t k = 0; k <= n; ++k) plain.Convert(pictures.Path(k), kCases[k].settings);
  const std::string where = FirstDifference(engine, plain.result());
  if (!where.empty()) return "the engine differs from the plain forms first in " + where;
  std::ostringstream text;
  text << "the plain forms give the engine's planes, so the row is not what they give now: ";
  PrintTo(DigestsOf(plain.result()), &text);
  return text.str();
}

TEST(ConversionGolden, EveryPlaneMatchesTheRecordedConversions) {
  const Pictures pictures;
  ScratchPool pool;
  auto converter = std::make_unique<ImageConverter>();

  for (std::size_t n = 0; n < std::size(kCases); ++n) {
    const Case& c = kCases[n];
    SCOPED_TRACE(n);
    ASSERT_EQ(converter->Convert(pictures.Path(n), c.settings, pool), LoadError::kNone);
    pool.Release();
    const Result result = ResultOf(*converter);
    const Digests digests = DigestsOf(result);
    EXPECT_EQ(digests, c.expected) << Explain(n, result, pictures);

    // A rejected file between two conversions leaves all five planes zero.
    if (n % 4 == 1) {
      ASSERT_EQ(converter->Convert(pictures.Missing(), c.settings, pool), FileError::kNotFound);
      EXPECT_TRUE(AllZero(converter->workGrid(), sizeof converter->workGrid()));
      EXPECT_TRUE(AllZero(converter->indexPlane(), sizeof converter->indexPlane()));
      EXPECT_TRUE(AllZero(converter->previewBitmap().data(), converter->previewBitmap().size()));
      EXPECT_TRUE(AllZero(converter->checkBitmap().data(), converter->checkBitmap().size()));
      EXPECT_TRUE(AllZero(converter->tilePlane(), sizeof converter->tilePlane()));
      pool.Release();
    }
  }
}

// The recorder: every row computed from the plain forms, printed as it
// stands in the table and checked against it. Slow (the plain palette
// search), so it runs only when asked for (see the top of the file).
TEST(ConversionGolden, DISABLED_RecordFromThePlainForms) {
  const Pictures pictures;
  PlainConversion plain;
  for (std::size_t n = 0; n < std::size(kCases); ++n) {
    SCOPED_TRACE(n);
    plain.Convert(pictures.Path(n), kCases[n].settings);
    const Digests digests = DigestsOf(plain.result());
    std::ostringstream row;
    PrintTo(digests, &row);
    std::printf("case %zu: %s\n", n, row.str().c_str());
    EXPECT_EQ(digests, kCases[n].expected);
  }
}

}  // namespace
}  // namespace pixolo

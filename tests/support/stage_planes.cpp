#include "tests/support/stage_planes.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pixolo::test {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

void* StagePlanes::operator new(std::size_t size) {
  const std::size_t length = (size + kLargePage - 1) & ~(kLargePage - 1);
  void* memory = std::aligned_alloc(kLargePage, length);
  if (memory == nullptr) throw std::bad_alloc();
#if defined(__linux__)
  ::madvise(memory, length, MADV_HUGEPAGE);  // only a hint
#endif
  return memory;
}

void StagePlanes::operator delete(void* memory) { std::free(memory); }

void StagePlanes::CopyFrom(const ImageConverter& converter) {
  settings = converter.settings();
  size = {converter.width(), converter.height()};
  pairThreshold = converter.pairThreshold();
  std::memcpy(workGrid, converter.workGrid(), sizeof workGrid);
  std::memcpy(indexPlane, converter.indexPlane(), sizeof indexPlane);
  previewBitmap = converter.previewBitmap();
  std::memcpy(tilePlane, converter.tilePlane(), sizeof tilePlane);
  std::memcpy(carryWeightPlane, converter.carryWeightPlane(), sizeof carryWeightPlane);
  palette = converter.palette();
  std::memcpy(histogram, converter.histogram(), sizeof histogram);
  std::memcpy(distanceTable, converter.distanceTable(), sizeof distanceTable);
  std::memcpy(patternTable, converter.patternTable(), sizeof patternTable);
  std::memcpy(mixPairTable, converter.mixPairTable(), sizeof mixPairTable);
}

void StagePlanes::Clear() {
  std::memset(workGrid, 0, sizeof workGrid);
  std::memset(indexPlane, 0, sizeof indexPlane);
  previewBitmap.fill(0);
  std::memset(tilePlane, 0, sizeof tilePlane);
}

TileFillInput StagePlanes::TileFill() const {
  return {workGrid,     size,          settings.tiles, settings.interlace, settings.colourCount,
          palette,      mixPairTable,  patternTable,   pairThreshold};
}

PairQuantiserInput StagePlanes::PairQuantiser() const {
  return {workGrid, carryWeightPlane, tilePlane, palette, settings.colourCount, settings.interlace, size};
}

PaletteSearchOptions StagePlanes::PaletteSearch() const {
  return {settings.colourCount, settings.colourZeroBlack, settings.forceWhite};
}

}  // namespace pixolo::test

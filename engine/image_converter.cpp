#include "engine/image_converter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pixolo {

const std::string& FileList::Entry(int32_t index) const {
  static const std::string kNoName;
  if (index < 0 || index >= count()) return kNoName;
  return paths_[static_cast<std::size_t>(index)];
}

namespace {

#if defined(__linux__)
constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t MappedSize(std::size_t size) { return (size + kLargePage - 1) & ~(kLargePage - 1); }
#endif

}  // namespace

void* ImageConverter::operator new(std::size_t size) {
#if defined(__linux__)
  // A mapping one large page longer than needed, trimmed to a run of whole,
  // aligned large pages.
  const std::size_t length = MappedSize(size);
  void* mapped = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<char*>(mapped);
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  const std::size_t head = (kLargePage - address % kLargePage) % kLargePage;
  if (head > 0) ::munmap(start, head);
  ::munmap(start + head + length, kLargePage - head);
  ::madvise(start + head, length, MADV_HUGEPAGE);  // only a hint; small pages work as well
  return start + head;
#else
  return ::operator new(size);
#endif
}

void ImageConverter::operator delete(void* memory, std::size_t size) {
#if defined(__linux__)
  ::munmap(memory, MappedSize(size));
#else
  ::operator delete(memory, size);
#endif
}

ImageConverter::ImageConverter(const FileList& files, const ConversionSettings& settings,
                               ScratchPool& pool)
    : files_(files), settings_(settings), pool_(pool) {}

void ImageConverter::ClearPlanes() {
  std::memset(workGrid, 0, sizeof workGrid);
  std::memset(indexPlane, 0, sizeof indexPlane);
  previewBitmap.fill(0);
  checkBitmap.fill(0);
  std::memset(tilePlane, 0, sizeof tilePlane);
}

int32_t ImageConverter::PairThresholdFor(int32_t colourCount) {
  // Just below 256 * sqrt(2), so that 2 colours give 255 and 8 give 127.
  return static_cast<int32_t>(362.03867136 / std::sqrt(static_cast<double>(colourCount)));
}

LoadResult ImageConverter::Convert(int32_t index) {
  ClearPlanes();
  pairThreshold = PairThresholdFor(settings_.colourCount);
  const LoadResult loaded = LoadSource(files_.Entry(index));
  if (loaded.ok()) RunStages();
  return loaded;
}

LoadResult ImageConverter::ConvertBytes(const uint8_t* bytes, int32_t length) {
  ClearPlanes();
  pairThreshold = PairThresholdFor(settings_.colourCount);
  const LoadResult loaded = UnpackSource(bytes, length);
  if (loaded.ok()) RunStages();
  return loaded;
}

void ImageConverter::RunStages() {
  MeasureContrast();
  BuildPatternTable();
  BuildColourStatistics();
  SearchPalette();
  BuildMixPairTable();
  FillTiles();
  QuantisePairs();
  RenderPreview();
}

}  // namespace pixolo

#include "engine/image_converter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/local_contrast.h"
#include "engine/mix_pair_table.h"
#include "engine/pair_quantiser.h"
#include "engine/pattern_table.h"
#include "engine/screen_placement.h"
#include "engine/source_loader.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace pixolo {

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
  return start + head;  // zero, as every new mapping is
#else
  void* memory = ::operator new(size);
  std::memset(memory, 0, size);
  return memory;
#endif
}

void ImageConverter::operator delete(void* memory, std::size_t size) {
#if defined(__linux__)
  ::munmap(memory, MappedSize(size));
#else
  ::operator delete(memory, size);
#endif
}

ImageConverter::ImageConverter() = default;

void ImageConverter::ClearPlanes() {
  // Only what the last picture wrote is cleared: the stages write within
  // its first rows (twice as many display rows without interlace, for the
  // index plane and the preview, which hold it below its placement's top),
  // and the loader only the bitmaps' headers beyond the work grid. A
  // converter that has converted nothing yet, or whose last picture was
  // refused before any plane was written, is clear.
  if (size_.height <= 0) return;
  const std::size_t rows = static_cast<std::size_t>(std::min(2 * size_.height, kPlaneHeight));
  const std::size_t screenRows =
      static_cast<std::size_t>(std::min(2 * (placement_.top + size_.height), kPlaneHeight));
  std::memset(workGrid_, 0, rows * sizeof workGrid_[0]);
  std::memset(indexPlane_, 0, screenRows * sizeof indexPlane_[0]);
  std::memset(tilePlane_, 0, rows * sizeof tilePlane_[0]);
  // The preview's display rows are stored bottom-up, at the buffer's end.
  std::memset(previewBitmap_.data(), 0, kBitmapHeaderSize);
  const std::size_t previewBytes = screenRows * kPreviewRowBytes;
  std::memset(previewBitmap_.data() + previewBitmap_.size() - previewBytes, 0, previewBytes);
  std::memset(checkBitmap_.data(), 0, kBitmapHeaderSize);
}

void ImageConverter::Begin(const ConversionSettings& settings) {
  ClearPlanes();
  size_ = {};
  placement_ = {};
  settings_ = settings;
  pairThreshold_ = PairThresholdFor(settings.colourCount);
}

ConversionResult ImageConverter::Convert(const SourceFile& source,
                                         const ConversionSettings& settings,
                                         std::optional<ScreenPlacement> placement) {
  Begin(settings);
  if (!source.refusal.ok()) return source.refusal;
  const ConversionResult loaded = UnpackSource(source.bytes, source.length, settings_.interlace,
                                               size_, workGrid_, previewBitmap_, checkBitmap_);
  if (loaded.ok()) RunStages();
  if (loaded.ok() && placement) {
    placement_ = PlaceOnScreen(*placement, size_, settings_.interlace, indexPlane_,
                               previewBitmap_, checkBitmap_);
  }
  return loaded;
}

ConversionResult ImageConverter::Convert(std::string_view entry, const ConversionSettings& settings,
                                         ScratchPool& pool) {
  return Convert(ReadSource(SourcePath(entry), pool), settings);
}

void ImageConverter::RunStages() {
  const ConversionSettings& s = settings_;
  if (s.paletteMode == PaletteMode::kE) {
    RunPerceptualStages();
    return;
  }
  MeasureContrast(size_, s.intermediateColours, workGrid_, carryWeightPlane_);
  BuildPatternTable(s.interlace, patternTable_);
  const DistanceMeasure measure = DistanceMeasureOf(s.paletteMode);
  if (distanceMeasure_ != measure) {
    BuildDistanceTable(measure, distanceTable_);
    distanceMeasure_ = measure;
  }
  BuildHistogram(workGrid_, size_, s.paletteMode, histogram_);
  searchPasses_ = SearchPalette(histogram_, distanceTable_,
                                {s.colourCount, s.colourZeroBlack, s.forceWhite},
                                paletteSearchSpace_, palette_);
  BuildMixPairTable(palette_, s.colourCount, mixPairTable_);
  FillTiles({workGrid_, size_, s.tiles, s.interlace, s.colourCount, palette_, mixPairTable_,
             patternTable_, pairThreshold_},
            tileFillSpace_, tilePlane_);
  QuantisePairs({workGrid_, carryWeightPlane_, tilePlane_, palette_, s.colourCount, s.interlace,
                 size_},
                indexPlane_);
  RenderPreview(indexPlane_, palette_, s.interlace, size_, previewBitmap_);
}

}  // namespace pixolo

namespace pixolo {

void ImageConverter::RunPerceptualStages() {
  const ConversionSettings& s = settings_;
  // The picture's region: the part of the work grid the stages read.
  const PictureSize region = size_;
  searchPasses_ = {SearchPerceptualPalette(workGrid_, region,
                                           {s.colourCount, s.colourZeroBlack, s.forceWhite},
                                           perceptualPaletteSpace_, palette_),
                   0};
  DiffuseErrors({workGrid_, palette_, s.colourCount, s.intermediateColours, s.interlace, region},
                errorDiffusionSpace_, indexPlane_);
  RenderPreview(indexPlane_, palette_, s.interlace, size_, previewBitmap_);
}

}  // namespace pixolo

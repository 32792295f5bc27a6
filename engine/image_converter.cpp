#include "engine/image_converter.h"

#include <cmath>
#include <cstring>

namespace pixolo {

const std::string& FileList::Entry(int32_t index) const {
  static const std::string kNoName;
  if (index < 0 || index >= count()) return kNoName;
  return paths_[static_cast<std::size_t>(index)];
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

std::string ImageConverter::Convert(int32_t index) {
  ClearPlanes();
  pairThreshold = PairThresholdFor(settings_.colourCount);
  std::string message = LoadSource(files_.Entry(index));
  if (!message.empty()) return message;
  MeasureContrast();
  BuildPatternTable();
  BuildColourStatistics();
  SearchPalette();
  BuildMixPairTable();
  FillTiles();
  QuantisePairs();
  RenderPreview();
  return {};
}

}  // namespace pixolo

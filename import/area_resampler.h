// Scaling a picture by area averaging in linear light.
//
// Every output dot is the average of the part of the source that it covers,
// each source pixel weighted by how much of it lies under the dot, taken in
// linear light so that fine detail keeps its brightness. Shrinking so
// low-passes the picture properly; enlarging by a whole factor makes each
// source pixel a block of equal dots; enlarging by any other factor mixes
// two neighbours only along the block edges. The weights are whole numbers,
// so the result depends on nothing but the input.
#pragma once

#include <cstdint>
#include <vector>

namespace pixolo {

class AreaResampler {
 public:
  // Source and output sizes of at least 1 x 1; the output at most 512 x 424.
  // The output goes to `pixels` as the pixel rows of a 24-bit bitmap file:
  // bottom row first, each pixel blue, green, red, each row outputWidth * 3
  // bytes (no padding: the callers' widths are multiples of 4). Each row is
  // written as soon as the source rows it covers have been added.
  AreaResampler(int32_t sourceWidth, int32_t sourceHeight, int32_t outputWidth,
                int32_t outputHeight, uint8_t* pixels);

  // Takes the next source row, top row first: sourceWidth pixels of red,
  // green and blue, 16-bit sRGB-encoded values (0..65535). Rows past
  // sourceHeight are ignored.
  void AddRow(const uint16_t* rgb);

 private:
  struct Span {
    int32_t first;    // first source index covered
    int32_t count;    // source indices covered
    int32_t weights;  // where this span's weights start in the weight list
  };
  // For each output index, the source indices it covers and how much of
  // each, in units of 1 / (output size) of a source pixel.
  static std::vector<Span> MakeSpans(int32_t sourceSize, int32_t outputSize,
                                     std::vector<int32_t>& weights);
  // Writes output row `line` from its sums.
  void WriteLine(int64_t line, const double* sums);

  int32_t sourceWidth_;
  int32_t sourceHeight_;
  int32_t outputWidth_;
  int32_t outputHeight_;
  uint8_t* pixels_;
  int32_t nextRow_ = 0;
  std::vector<int32_t> columnWeights_;  // before columns_, which is made with it
  std::vector<Span> columns_;
  std::vector<double> rowSums_;   // the current source row's column sums, 3 per output dot
  std::vector<double> lineSums_;  // the output row under way, 3 sums per dot
  int64_t openLine_ = -1;         // the output row that lineSums_ holds, -1 for none
};

}  // namespace pixolo

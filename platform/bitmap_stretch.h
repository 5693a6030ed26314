// Portable only. A picture resampled smoothly to another size, a few rows at a time: a triangle
// filter across and down, widened when reducing so that every source pixel counts (bilinear
// when enlarging, weighted by area when reducing). Flat areas keep their exact colour.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {

class BitmapStretch {
 public:
  // Source row `row` (Width() pixels of the source), valid until the next call.
  using SourceRow = std::function<const std::uint32_t*(int row)>;

  BitmapStretch(int sourceWidth, int sourceHeight, int width, int height);

  // The source rows that output rows [top, top + count) are made of: [first, end).
  void SourceRows(int top, int count, int& first, int& end) const;

  // Makes output rows [top, top + count) into `out`, `width` pixels a row. Rows are cheapest
  // asked for from the top down, as painting does: each source row is resampled across once.
  void MakeRows(int top, int count, const SourceRow& source, std::uint32_t* out);

 private:
  // Per output pixel of one axis: the first source pixel it takes and the weights of it and
  // those after it, `taps` a pixel (zeros pad the shorter ones), summing to 1 << Precision.
  struct Axis {
    int taps = 0;
    std::vector<int> first;
    std::vector<std::int32_t> weights;
  };
  static Axis Weights(int sourceSize, int size);
  const std::uint32_t* Across(int row, const SourceRow& source);

  int sourceWidth_, width_;
  Axis across_, down_;
  // Source rows already resampled across: slot row % slots, tagged with the row it holds.
  std::vector<std::uint32_t> acrossRows_;
  std::vector<int> acrossTags_;
};

}  // namespace platform

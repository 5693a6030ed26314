// Portable only. Smooth resampling, a few rows at a time.
#include "platform/bitmap_stretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {
namespace {

// Weights are fixed point with this many fraction bits: 255 times the whole weight still fits a
// 32-bit sum with room to spare.
constexpr int Precision = 14;
constexpr std::int32_t Whole = std::int32_t{1} << Precision;
constexpr std::int32_t Half = Whole / 2;

double Triangle(double x) {
  x = std::fabs(x);
  return x < 1.0 ? 1.0 - x : 0.0;
}

}  // namespace

BitmapStretch::Axis BitmapStretch::Weights(int sourceSize, int size) {
  const double scale = static_cast<double>(sourceSize) / size;
  // Reducing, the filter widens to cover every source pixel under the output one.
  const double filterScale = std::max(scale, 1.0);
  const double support = filterScale;
  std::vector<std::vector<std::int32_t>> each(static_cast<std::size_t>(size));
  std::vector<int> first(static_cast<std::size_t>(size));
  int taps = 1;
  for (int i = 0; i < size; ++i) {
    const double centre = (i + 0.5) * scale;
    const int low = std::max(0, static_cast<int>(centre - support + 0.5));
    const int high = std::min(sourceSize, static_cast<int>(centre + support + 0.5));
    std::vector<double> real;
    double sum = 0;
    for (int x = low; x < high; ++x) {
      const double w = Triangle((x - centre + 0.5) / filterScale);
      real.push_back(w);
      sum += w;
    }
    std::vector<std::int32_t>& w = each[static_cast<std::size_t>(i)];
    int start = low;
    if (sum <= 0) {  // cannot happen for a triangle, but an output pixel never goes without one
      start = std::min(std::max(0, static_cast<int>(centre)), sourceSize - 1);
      w = {Whole};
    } else {
      for (double v : real) w.push_back(static_cast<std::int32_t>(std::lround(v / sum * Whole)));
      // Rounding may leave the sum a little off a whole: the largest weight takes the difference,
      // so that a flat area keeps its colour exactly.
      std::int32_t total = 0;
      for (std::int32_t v : w) total += v;
      *std::max_element(w.begin(), w.end()) += Whole - total;
      while (w.size() > 1 && w.back() == 0) w.pop_back();
      while (w.size() > 1 && w.front() == 0) {
        w.erase(w.begin());
        ++start;
      }
    }
    first[static_cast<std::size_t>(i)] = start;
    taps = std::max(taps, static_cast<int>(w.size()));
  }
  Axis axis;
  axis.taps = taps;
  axis.first.resize(static_cast<std::size_t>(size));
  axis.weights.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(taps), 0);
  for (int i = 0; i < size; ++i) {
    const std::vector<std::int32_t>& w = each[static_cast<std::size_t>(i)];
    // Every pixel reads `taps` source pixels; near the far edge its window moves back, the
    // weights with it, so that nothing is read past the source.
    const int start = std::min(first[static_cast<std::size_t>(i)], sourceSize - taps);
    const int shift = first[static_cast<std::size_t>(i)] - start;
    axis.first[static_cast<std::size_t>(i)] = start;
    std::copy(w.begin(), w.end(),
              axis.weights.begin() + static_cast<std::ptrdiff_t>(i) * taps + shift);
  }
  return axis;
}

BitmapStretch::BitmapStretch(int sourceWidth, int sourceHeight, int width, int height)
    : sourceWidth_(sourceWidth),
      width_(width),
      across_(Weights(sourceWidth, width)),
      down_(Weights(sourceHeight, height)),
      acrossRows_(static_cast<std::size_t>(down_.taps) * static_cast<std::size_t>(width)),
      acrossTags_(static_cast<std::size_t>(down_.taps), -1) {}

void BitmapStretch::SourceRows(int top, int count, int& first, int& end) const {
  first = down_.first[static_cast<std::size_t>(top)];
  end = down_.first[static_cast<std::size_t>(top + count - 1)] + down_.taps;
}

const std::uint32_t* BitmapStretch::Across(int row, const SourceRow& source) {
  const auto slot = static_cast<std::size_t>(row % down_.taps);
  std::uint32_t* out = acrossRows_.data() + slot * static_cast<std::size_t>(width_);
  if (acrossTags_[slot] == row) return out;
  const std::uint32_t* in = source(row);
  const int taps = across_.taps;
  for (int x = 0; x < width_; ++x) {
    const std::uint32_t* pixels = in + across_.first[static_cast<std::size_t>(x)];
    const std::int32_t* w = across_.weights.data() + static_cast<std::ptrdiff_t>(x) * taps;
    std::int32_t c0 = Half, c1 = Half, c2 = Half, c3 = Half;
    for (int k = 0; k < taps; ++k) {
      const std::uint32_t p = pixels[k];
      c0 += w[k] * static_cast<std::int32_t>(p & 0xFF);
      c1 += w[k] * static_cast<std::int32_t>((p >> 8) & 0xFF);
      c2 += w[k] * static_cast<std::int32_t>((p >> 16) & 0xFF);
      c3 += w[k] * static_cast<std::int32_t>(p >> 24);
    }
    out[x] = static_cast<std::uint32_t>(c0 >> Precision) | static_cast<std::uint32_t>(c1 >> Precision) << 8 |
             static_cast<std::uint32_t>(c2 >> Precision) << 16 | static_cast<std::uint32_t>(c3 >> Precision) << 24;
  }
  acrossTags_[slot] = row;
  return out;
}

void BitmapStretch::MakeRows(int top, int count, const SourceRow& source, std::uint32_t* out) {
  const std::size_t bytes = static_cast<std::size_t>(width_) * 4;
  std::vector<std::int32_t> sums(bytes);
  std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(down_.taps));
  for (int y = top; y < top + count; ++y) {
    const int first = down_.first[static_cast<std::size_t>(y)];
    const std::int32_t* w = down_.weights.data() + static_cast<std::ptrdiff_t>(y) * down_.taps;
    for (int k = 0; k < down_.taps; ++k)
      rows[static_cast<std::size_t>(k)] =
          w[k] ? reinterpret_cast<const std::uint8_t*>(Across(first + k, source)) : nullptr;
    // Each byte is one channel of one pixel, and the channels blend alike: the sums run over the
    // row's bytes, which compilers turn into vector code.
    std::fill(sums.begin(), sums.end(), Half);
    for (int k = 0; k < down_.taps; ++k) {
      const std::uint8_t* row = rows[static_cast<std::size_t>(k)];
      if (!row) continue;
      const std::int32_t weight = w[k];
      for (std::size_t i = 0; i < bytes; ++i) sums[i] += weight * row[i];
    }
    auto* target = reinterpret_cast<std::uint8_t*>(out + static_cast<std::size_t>(y - top) * static_cast<std::size_t>(width_));
    for (std::size_t i = 0; i < bytes; ++i) target[i] = static_cast<std::uint8_t>(sums[i] >> Precision);
  }
}

}  // namespace platform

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

namespace {

// One source row resampled across: `Taps` fixed lets the compiler unroll the common small filters.
template <int Taps>
void AcrossRow(const std::uint32_t* in, const int* first, const std::int32_t* weights, int taps, int width,
               std::uint32_t* __restrict out) {
  const int n = Taps > 0 ? Taps : taps;
  for (int x = 0; x < width; ++x) {
    const std::uint32_t* pixels = in + first[x];
    const std::int32_t* w = weights + static_cast<std::ptrdiff_t>(x) * n;
    std::int32_t c0 = Half, c1 = Half, c2 = Half, c3 = Half;
    for (int k = 0; k < n; ++k) {
      const std::uint32_t p = pixels[k];
      c0 += w[k] * static_cast<std::int32_t>(p & 0xFF);
      c1 += w[k] * static_cast<std::int32_t>((p >> 8) & 0xFF);
      c2 += w[k] * static_cast<std::int32_t>((p >> 16) & 0xFF);
      c3 += w[k] * static_cast<std::int32_t>(p >> 24);
    }
    out[x] = static_cast<std::uint32_t>(c0 >> Precision) | static_cast<std::uint32_t>(c1 >> Precision) << 8 |
             static_cast<std::uint32_t>(c2 >> Precision) << 16 | static_cast<std::uint32_t>(c3 >> Precision) << 24;
  }
}

// One output row from `Taps` rows resampled across. Each byte is one channel of one pixel and the
// channels blend alike, so the loop runs over the row's bytes, which compilers turn into vector code.
template <int Taps>
void DownRow(const std::uint8_t* const* rows, const std::int32_t* weights, std::size_t bytes,
             std::uint8_t* __restrict out) {
  // A weight is at most 1 << Precision and a channel 255: both fit 16 bits, and a 16 x 16-bit
  // product is what vector units multiply fastest.
  const std::uint8_t* row[Taps];
  std::int16_t w[Taps];
  for (int k = 0; k < Taps; ++k) {
    row[k] = rows[k];
    w[k] = static_cast<std::int16_t>(weights[k]);
  }
  for (std::size_t i = 0; i < bytes; ++i) {
    std::int32_t sum = Half;
    for (int k = 0; k < Taps; ++k) sum += w[k] * static_cast<std::int16_t>(row[k][i]);
    out[i] = static_cast<std::uint8_t>(sum >> Precision);
  }
}

}  // namespace

const std::uint32_t* BitmapStretch::Across(int row, const SourceRow& source) {
  const auto slot = static_cast<std::size_t>(row % down_.taps);
  std::uint32_t* out = acrossRows_.data() + slot * static_cast<std::size_t>(width_);
  if (acrossTags_[slot] == row) return out;
  const std::uint32_t* in = source(row);
  const int* first = across_.first.data();
  const std::int32_t* weights = across_.weights.data();
  switch (across_.taps) {
    case 1: AcrossRow<1>(in, first, weights, 1, width_, out); break;
    case 2: AcrossRow<2>(in, first, weights, 2, width_, out); break;
    case 3: AcrossRow<3>(in, first, weights, 3, width_, out); break;
    default: AcrossRow<0>(in, first, weights, across_.taps, width_, out); break;
  }
  acrossTags_[slot] = row;
  return out;
}

void BitmapStretch::MakeRows(int top, int count, const SourceRow& source, std::uint32_t* out) {
  const std::size_t bytes = static_cast<std::size_t>(width_) * 4;
  std::vector<std::int32_t> sums;
  std::vector<const std::uint8_t*> rows(static_cast<std::size_t>(down_.taps));
  std::vector<std::int32_t> weights(static_cast<std::size_t>(down_.taps));
  for (int y = top; y < top + count; ++y) {
    const int first = down_.first[static_cast<std::size_t>(y)];
    const std::int32_t* w = down_.weights.data() + static_cast<std::ptrdiff_t>(y) * down_.taps;
    // Only the source rows that weigh in are made and read.
    int used = 0;
    for (int k = 0; k < down_.taps; ++k) {
      if (!w[k]) continue;
      rows[static_cast<std::size_t>(used)] = reinterpret_cast<const std::uint8_t*>(Across(first + k, source));
      weights[static_cast<std::size_t>(used++)] = w[k];
    }
    auto* target =
        reinterpret_cast<std::uint8_t*>(out + static_cast<std::size_t>(y - top) * static_cast<std::size_t>(width_));
    switch (used) {
      case 1: DownRow<1>(rows.data(), weights.data(), bytes, target); continue;
      case 2: DownRow<2>(rows.data(), weights.data(), bytes, target); continue;
      case 3: DownRow<3>(rows.data(), weights.data(), bytes, target); continue;
      case 4: DownRow<4>(rows.data(), weights.data(), bytes, target); continue;
      default: break;
    }
    // A wide filter, reducing a lot: the sums run row by row instead.
    sums.assign(bytes, Half);
    for (int k = 0; k < used; ++k) {
      const std::uint8_t* row = rows[static_cast<std::size_t>(k)];
      const std::int32_t weight = weights[static_cast<std::size_t>(k)];
      for (std::size_t i = 0; i < bytes; ++i) sums[i] += weight * row[i];
    }
    for (std::size_t i = 0; i < bytes; ++i) target[i] = static_cast<std::uint8_t>(sums[i] >> Precision);
  }
}

}  // namespace platform

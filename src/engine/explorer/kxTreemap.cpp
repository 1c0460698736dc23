#include "engine/explorer/kxTreemap.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace dorv {

std::vector<TkxMapRect> SquarifiedLayout(std::span<const int64_t> sizes, const TkxMapRect& area) {
  std::vector<TkxMapRect> rects(sizes.size(), TkxMapRect{area.X, area.Y, 0, 0});
  if (area.W <= 0 || area.H <= 0) return rects;

  std::vector<uint32_t> order;
  order.reserve(sizes.size());
  long double total = 0;
  for (size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] <= 0) continue;
    order.push_back(uint32_t(i));
    total += static_cast<long double>(sizes[i]);
  }
  if (order.empty()) return rects;
  // Largest first, ties in the given order, so the picture does not change
  // from one layout to the next.
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return sizes[a] > sizes[b]; });

  // Sizes as areas of the rectangle, in doubles: 64-bit byte counts do not
  // fit a double's squares, their areas do.
  const double scale = static_cast<double>(area.W * area.H / total);
  auto areaOf = [&](size_t k) { return static_cast<double>(sizes[order[k]]) * scale; };

  double x = area.X, y = area.Y, w = area.W, h = area.H;
  const size_t n = order.size();
  for (size_t i = 0; i < n;) {
    const double side = std::min(w, h);
    // Rounding can use up the rectangle before the last (tiny) items: they
    // get empty rectangles where the room ended.
    if (side <= 0) {
      for (size_t k = i; k < n; ++k) rects[order[k]] = {x, y, 0, 0};
      break;
    }
    const double side2 = side * side;
    // Grow the row while its worst aspect ratio improves. The items come
    // largest first, so the row's largest is its first and its smallest its
    // last.
    double rowSum = 0;
    double worst = std::numeric_limits<double>::infinity();
    size_t j = i;
    for (; j < n; ++j) {
      const double sum = rowSum + areaOf(j);
      const double largest = areaOf(i), smallest = areaOf(j);
      const double ratio =
          std::max(side2 * largest / (sum * sum), (sum * sum) / (side2 * smallest));
      if (j > i && ratio > worst) break;
      worst = ratio;
      rowSum = sum;
    }
    const bool last = j == n;
    // The row takes a strip along the shorter side; the last row takes what
    // is left, so rounding never leaves a sliver uncovered.
    const double rest = w <= h ? h : w;
    const double thickness = last ? rest : std::min(rest, rowSum / side);
    double along = 0;
    for (size_t k = i; k < j; ++k) {
      double length = k + 1 == j ? side - along : areaOf(k) / rowSum * side;
      TkxMapRect& r = rects[order[k]];
      if (w <= h) {  // strip across the top
        r = {x + along, y, length, thickness};
      } else {  // strip down the left
        r = {x, y + along, thickness, length};
      }
      along += length;
    }
    if (w <= h) {
      y += thickness;
      h = std::max(0.0, h - thickness);
    } else {
      x += thickness;
      w = std::max(0.0, w - thickness);
    }
    i = j;
  }
  return rects;
}

}  // namespace dorv

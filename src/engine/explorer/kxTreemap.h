// The squarified treemap layout: a rectangle cut into one rectangle per size,
// each with an area in proportion to its size and as close to a square as the
// method gets (rows of the largest items first, a row closed when one more
// item would make its worst aspect ratio worse). Pure arithmetic: the size map
// of the explorer draws what this returns.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace dorv {

struct TkxMapRect {
  double X = 0, Y = 0, W = 0, H = 0;
  double Area() const { return W * H; }
};

// One rectangle per size, in the order of sizes, together tiling area
// exactly (up to floating-point rounding), none overlapping another. Sizes of
// zero or less get an empty rectangle (W = H = 0) at area's corner; so does
// every item when area is empty or all sizes are zero.
std::vector<TkxMapRect> SquarifiedLayout(std::span<const int64_t> sizes, const TkxMapRect& area);

}  // namespace dorv

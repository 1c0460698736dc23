/*
 * Checks SquarifiedLayout by properties rather than by fixed coordinates. Each case lays out its
 * sizes in an area, then compares every rectangle with its proportional share and the area's
 * edges, and lastly with its neighbours for overlap. A separate test bounds the side ratio, which
 * the area checks cannot see.
 */
#include "engine/explorer/kxTreemap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace dorv {
namespace {

struct LayoutCase {
  const char* title;
  std::vector<int64_t> sizes;
  TkxMapRect area;
};

class Treemap : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(Treemap, AreasInProportionInsideWithoutOverlap) {
  const LayoutCase& c = GetParam();
  const std::vector<TkxMapRect> rects = SquarifiedLayout(c.sizes, c.area);
  // Rectangle i belongs to size i, so the loop below would read out of range if the counts
  // differed.
  ASSERT_EQ(rects.size(), c.sizes.size());
  long double total = 0;
  for (int64_t s : c.sizes) total += s > 0 ? s : 0;
  // The tolerance grows with the area, about 0.79 for 1024 x 768, and stays at 1e-6 for an empty
  // one.
  const double eps = 1e-6 * std::max(1.0, c.area.Area());
  double covered = 0;
  for (size_t i = 0; i < rects.size(); ++i) {
    const TkxMapRect& r = rects[i];
    SCOPED_TRACE(i);
    // A positive size implies a positive total, so the all-zero case never divides by zero.
    const double expected = c.sizes[i] > 0 ? double(c.area.Area() * c.sizes[i] / total) : 0.0;
    EXPECT_NEAR(r.Area(), expected, eps);
    EXPECT_GE(r.W, 0);
    EXPECT_GE(r.H, 0);
    EXPECT_GE(r.X, c.area.X - 1e-9);
    EXPECT_GE(r.Y, c.area.Y - 1e-9);
    EXPECT_LE(r.X + r.W, c.area.X + c.area.W + 1e-6);
    EXPECT_LE(r.Y + r.H, c.area.Y + c.area.H + 1e-6);
    covered += r.Area();
  }
  if (total > 0) {
    EXPECT_NEAR(covered, c.area.Area(), eps);
  }
  // No two rectangles share area (sorted by left edge, a sweep keeps this
  // quadratic only in the overlapping candidates).
  std::vector<size_t> byX(rects.size());
  std::iota(byX.begin(), byX.end(), 0);
  std::sort(byX.begin(), byX.end(), [&](size_t a, size_t b) { return rects[a].X < rects[b].X; });
  for (size_t a = 0; a < byX.size(); ++a) {
    const TkxMapRect& p = rects[byX[a]];
    // Later rectangles start no further left, so the scan can stop at the first one starting at
    // p's right edge; the 1e-6 lets neighbours share that edge.
    for (size_t b = a + 1; b < byX.size() && rects[byX[b]].X < p.X + p.W - 1e-6; ++b) {
      const TkxMapRect& q = rects[byX[b]];
      const double ox = std::min(p.X + p.W, q.X + q.W) - std::max(p.X, q.X);
      const double oy = std::min(p.Y + p.H, q.Y + q.H) - std::max(p.Y, q.Y);
      EXPECT_FALSE(ox > 1e-6 && oy > 1e-6) << byX[a] << " overlaps " << byX[b];
    }
  }
}

// Gives n sizes from 0 to max - 1, the same on each run for a given seed; max must be above zero.
std::vector<int64_t> RandomSizes(size_t n, int64_t max, unsigned seed) {
  std::mt19937_64 random(seed);
  std::vector<int64_t> sizes(n);
  for (auto& s : sizes) s = int64_t(random() % uint64_t(max));
  return sizes;
}

// In the classic example the sizes add up to 24, the area of 6 x 4, so each rectangle's area
// equals its size.
INSTANTIATE_TEST_SUITE_P(
    Table, Treemap,
    ::testing::Values(
        LayoutCase{"one item fills the area", {42}, {10, 20, 300, 100}},
        LayoutCase{"the classic example", {6, 6, 4, 3, 2, 2, 1}, {0, 0, 6, 4}},
        LayoutCase{"tall area", {5, 1, 1, 1}, {0, 0, 10, 400}},
        LayoutCase{"zero and negative sizes take no room", {0, 10, -3, 10}, {0, 0, 50, 50}},
        LayoutCase{"all zero", {0, 0}, {0, 0, 50, 50}},
        LayoutCase{"empty area", {1, 2}, {5, 5, 0, 30}},
        LayoutCase{
            "terabytes next to bytes", {INT64_MAX / 2, 1, 1024, INT64_MAX / 4}, {0, 0, 800, 600}},
        LayoutCase{"many random sizes", RandomSizes(2000, 1 << 30, 7), {0, 0, 1024, 768}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST(TreemapShape, SquarifiedRectanglesStayNearSquare) {
  // Equal sizes in a square: every rectangle close to a square.
  const std::vector<int64_t> sizes(16, 1);
  for (const TkxMapRect& r : SquarifiedLayout(sizes, {0, 0, 400, 400})) {
    // Sixteen equal shares of 400 x 400 are 10000 each, ideally 100 x 100 with ratio 1.
    EXPECT_LE(std::max(r.W / r.H, r.H / r.W), 2.0);
  }
}

}  // namespace
}  // namespace dorv

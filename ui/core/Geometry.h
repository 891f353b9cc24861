/*
 * Defines the value types for layout geometry, with edge queries, insetting, overlap tests,
 * printing and tolerant comparison. Rect stores its size as given, even when negative; the min and
 * max accessors sort the edges, and contains and intersects rely on them, whereas x, y, width and
 * height return the stored numbers.
 */
#pragma once
// Points, sizes, rectangles and edge insets in points (floating point), as the platform's
// Core Graphics types. Header-only value types.
#include <algorithm>
#include <cmath>
#include <ostream>

namespace ui {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
  static constexpr Point zero() { return {}; }
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
  static constexpr Size zero() { return {}; }
};

// Positional initialisers and the printed form both follow this field order: top, left, bottom,
// right.
struct EdgeInsets {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
  friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
  static constexpr EdgeInsets zero() { return {}; }
};

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}
  constexpr Rect(double x, double y, double w, double h) : origin{x, y}, size{w, h} {}
  static constexpr Rect zero() { return {}; }

  constexpr double x() const { return origin.x; }
  constexpr double y() const { return origin.y; }
  constexpr double width() const { return size.width; }
  constexpr double height() const { return size.height; }
  // With a negative width the origin is the right edge: Rect(10, 0, -4, 5) has x() 10, minX() 6,
  // maxX() 10 and midX() 8.
  double minX() const { return std::min(origin.x, origin.x + size.width); }
  double minY() const { return std::min(origin.y, origin.y + size.height); }
  double maxX() const { return std::max(origin.x, origin.x + size.width); }
  double maxY() const { return std::max(origin.y, origin.y + size.height); }
  double midX() const { return origin.x + size.width / 2; }
  double midY() const { return origin.y + size.height / 2; }
  bool isEmpty() const { return size.width <= 0 || size.height <= 0; }

  // Half-open on the far edges, as the platform's CGRectContainsPoint.
  bool contains(Point p) const { return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY(); }
  // Nothing is clamped: a width of 10 with left and right insets of 6 becomes -2, which isEmpty()
  // reports.
  Rect inset(const EdgeInsets& e) const {
    return {origin.x + e.left, origin.y + e.top, size.width - e.left - e.right, size.height - e.top - e.bottom};
  }
  Rect inset(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width - 2 * dx, size.height - 2 * dy}; }
  Rect offset(double dx, double dy) const { return {origin.x + dx, origin.y + dy, size.width, size.height}; }
  // Strict comparisons keep rectangles that merely share an edge apart: x ranges 0 to 10 and 10 to
  // 15 fail at 10 < 10.
  bool intersects(const Rect& o) const {
    return minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() && o.minY() < maxY();
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Point& p) { return os << "(" << p.x << ", " << p.y << ")"; }
inline std::ostream& operator<<(std::ostream& os, const Size& s) { return os << "(" << s.width << " x " << s.height << ")"; }
inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "(" << r.x() << ", " << r.y() << ", " << r.width() << ", " << r.height() << ")";
}
inline std::ostream& operator<<(std::ostream& os, const EdgeInsets& e) {
  return os << "{" << e.top << ", " << e.left << ", " << e.bottom << ", " << e.right << "}";
}

// Near-equality for layout results (the solver works in doubles).
inline bool nearlyEqual(double a, double b, double eps = 1e-6) { return std::fabs(a - b) <= eps; }
// Here eps bounds each number separately, so errors in x and width can add up to 2 * eps at the
// far edge.
inline bool nearlyEqual(const Rect& a, const Rect& b, double eps = 1e-6) {
  return nearlyEqual(a.x(), b.x(), eps) && nearlyEqual(a.y(), b.y(), eps) && nearlyEqual(a.width(), b.width(), eps) &&
         nearlyEqual(a.height(), b.height(), eps);
}

}  // namespace ui

/*
 * Holds a colour as four doubles, built through constexpr factories that store what they are given
 * without clamping, so colours can be compile-time constants.
 */
#pragma once
// RGBA colours with the platform's named colours. Header-only value type.
#include <ostream>

namespace ui {

struct Color {
  double r = 0, g = 0, b = 0, a = 0;

  static constexpr Color rgba(double r, double g, double b, double a = 1.0) { return {r, g, b, a}; }
  static constexpr Color white(double level, double a = 1.0) { return {level, level, level, a}; }

  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color darkText() { return {0, 0, 0, 1}; }
  static constexpr Color darkGray() { return white(1.0 / 3.0); }
  static constexpr Color gray() { return white(0.5); }
  static constexpr Color lightGray() { return white(2.0 / 3.0); }
  static constexpr Color white() { return white(1.0); }
  static constexpr Color red() { return {1, 0, 0, 1}; }
  static constexpr Color green() { return {0, 1, 0, 1}; }
  static constexpr Color blue() { return {0, 0, 1, 1}; }

  // Replaces the alpha rather than scaling it: white(0.5, 0.5).withAlpha(0.5) keeps 0.5, not 0.25.
  constexpr Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
  friend constexpr bool operator==(const Color&, const Color&) = default;
};

// Uses the stream's own precision, 6 significant digits by default, so two colours that == tells
// apart can print alike.
inline std::ostream& operator<<(std::ostream& os, const Color& c) {
  return os << "rgba(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

}  // namespace ui

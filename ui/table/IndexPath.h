#pragma once
// A row's address in a table: section and row, both zero-based. Ordered section first, then row,
// which is the order rows appear in. Header-only value type.
#include <compare>
#include <cstddef>
#include <functional>
#include <ostream>

namespace ui {

struct IndexPath {
  int section = 0;
  int row = 0;

  constexpr IndexPath() = default;
  // Arguments in the platform's order: IndexPath(row:section:).
  constexpr IndexPath(int row_, int section_) : section(section_), row(row_) {}

  friend constexpr bool operator==(const IndexPath&, const IndexPath&) = default;
  friend constexpr std::strong_ordering operator<=>(const IndexPath& a, const IndexPath& b) {
    if (auto c = a.section <=> b.section; c != 0) return c;
    return a.row <=> b.row;
  }
};

inline std::ostream& operator<<(std::ostream& os, const IndexPath& p) {
  return os << "[" << p.section << ", " << p.row << "]";
}

}  // namespace ui

template <>
struct std::hash<ui::IndexPath> {
  size_t operator()(const ui::IndexPath& p) const noexcept {
    return std::hash<long long>()((static_cast<long long>(p.section) << 32) ^ static_cast<unsigned>(p.row));
  }
};

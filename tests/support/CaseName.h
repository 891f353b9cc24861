#pragma once
// A GoogleTest name for a row of a table of cases, from the text that says what the row is, so
// that a parameterised test is named the same in every run and every build:
//   INSTANTIATE_TEST_SUITE_P(Forms, TokenTest, ::testing::Values(...),
//                            [](const auto& info) { return kiv::testing::caseName(info.param.text); });
// ASCII letters and digits are kept, every other run of characters becomes one underscore (none
// at the ends), bytes outside ASCII are written in hex ("é" -> "C3A9"); an empty text is "empty".
#include <cstdio>
#include <string>
#include <string_view>

namespace kiv::testing {

inline std::string caseName(std::string_view text) {
  std::string name;
  bool gap = false;
  for (unsigned char c : text) {
    const bool ascii = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!ascii && c < 0x80) {
      gap = !name.empty();
      continue;
    }
    if (gap) name += '_';
    gap = false;
    if (ascii) {
      name += static_cast<char>(c);
    } else {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02X", c);
      name += hex;
    }
  }
  return name.empty() ? "empty" : name;
}

}  // namespace kiv::testing

#pragma once

// An object reached through either of two bases: the two base pointers differ, so a registry that
// compares raw addresses tells them apart while one that compares owners does not.
namespace ui::testing {

struct FirstBase {
  virtual ~FirstBase() = default;
  int a = 0;
};
struct SecondBase {
  virtual ~SecondBase() = default;
  int b = 0;
};
struct TwoBases : FirstBase, SecondBase {};

}  // namespace ui::testing

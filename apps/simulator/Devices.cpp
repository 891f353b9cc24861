/*
 * Holds the fixed tables of phones and window scales, and picks the scale at which a phone fits a
 * desktop. The tables are built on first use and last until the process ends, so references and
 * pointers into them stay valid.
 */
#include "apps/simulator/Devices.h"

#include <algorithm>

namespace kiv::simulator {

const std::vector<DevicePreset>& devicePresets() {
  static const std::vector<DevicePreset> presets{
      {"390x844", {390, 844}, {47, 0, 34, 0}, "a 6.1-inch phone with a notch and a home indicator"},
      {"320x568", {320, 568}, {20, 0, 0, 0}, "a 4-inch phone with a status bar and a home button"},
      {"375x667", {375, 667}, {20, 0, 0, 0}, "a 4.7-inch phone with a status bar and a home button"},
      {"430x932", {430, 932}, {59, 0, 34, 0}, "a 6.7-inch phone with an island and a home indicator"},
  };
  return presets;
}

const DevicePreset* findDevice(const std::string& name) {
  // The match is exact: "844x390" does not find "390x844".
  for (const auto& preset : devicePresets())
    if (preset.name == name) return &preset;
  return nullptr;
}

std::string deviceNames() {
  std::string out;
  for (const auto& preset : devicePresets()) out += (out.empty() ? "" : ", ") + preset.name;
  return out;
}

const std::vector<double>& windowScales() {
  // Must stay in descending order: fittingScale() takes the first scale that fits and falls back
  // to the last.
  static const std::vector<double> scales{3, 2, 1.5, 1, 0.75, 0.5};
  return scales;
}

double fittingScale(ui::Size phone, ui::Size desktop, double margin) {
  // Turned either way, the long side must fit the desktop's short side.
  const double longSide = std::max(phone.width, phone.height);
  const double shortSide = std::min(phone.width, phone.height);
  // For a 390 x 844 phone on a 1920 x 1080 desktop with margin 48, room is 1032: 844 * 1.5 = 1266
  // is too long, 844 * 1 fits, so the scale is 1.
  const double room = std::min(desktop.width, desktop.height) - margin;
  const double wide = std::max(desktop.width, desktop.height) - margin;
  for (double scale : windowScales())
    if (longSide * scale <= room && shortSide * scale <= wide) return scale;
  return windowScales().back();
}

}  // namespace kiv::simulator

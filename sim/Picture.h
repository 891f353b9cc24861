#pragma once
// Synthetic pictures standing for camera video in the simulated conference. Everything is a pure
// function of its inputs (the seed and main-queue time), so a replayed call renders the same.
#include <cairo.h>

#include <cstdint>
#include <string>

#include "ui/core/Geometry.h"

namespace kiv::sim {

// A stable hash of a text (FNV-1a), used to give each participant their own colours.
uint32_t stableSeed(const std::string& text);

// Up to two capitals from the first two words: "Ada Lovelace" -> "AL", "bea" -> "B".
std::string initials(const std::string& name);

// A moving gradient with a head-and-shoulders figure: someone on camera.
void drawPersonPicture(cairo_t* cr, const ui::Rect& rect, double time, uint32_t seed);
// A moving landscape: what a phone's back camera sees.
void drawScenePicture(cairo_t* cr, const ui::Rect& rect, double time);
// A dark picture with the initials in a circle: camera off.
void drawCameraOff(cairo_t* cr, const ui::Rect& rect, const std::string& name, uint32_t seed);
// A crossed microphone mark in a small dark badge with its top-left corner at (x, y).
void drawMutedMicrophone(cairo_t* cr, double x, double y, double size);
// Text in DejaVu Sans, white with a dark shadow, baseline at (x, y).
void drawText(cairo_t* cr, const std::string& text, double x, double y, double size, bool bold = false);

}  // namespace kiv::sim

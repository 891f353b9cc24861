// Draws the kit's images (line icons on a transparent background) into the bundle folder.
//
//   kiv-make-icons <out-dir> [--sheet <contact-sheet.png> [zoom]]
//
// Every icon is drawn on a 24-unit grid and rendered at 3 pixels per point for its on-screen
// size: 40 x 40 points (120 px) for bar and row buttons and the recording indicator, 30 x 30
// points (90 px) for menu icons and the chat back button. Icons for the white bottom bar and the
// white rows are dark; icons for the dark-grey top bar are white. The output only depends on the
// Cairo version, so re-running it reproduces the committed files.
#include <cairo.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Cairo takes radians, and its y axis points down, so angles grow clockwise on screen: 0 is right,
// 90 is the bottom, 180 is left and 270 or -90 is the top.
double rad(double degrees) { return degrees * kPi / 180.0; }

// Components run from 0 to 1, and the colour parts are not multiplied by alpha, as
// cairo_set_source_rgba expects.
struct Rgba {
  double r, g, b, a;
};
constexpr Rgba kInk{0.17, 0.18, 0.21, 1.0};      // dark icons (white bottom bar, white rows)
constexpr Rgba kWhite{1.0, 1.0, 1.0, 1.0};       // light icons (dark-grey top bar)
constexpr Rgba kRed{0.89, 0.20, 0.20, 1.0};      // end call, muted strike, recording
constexpr Rgba kGreen{0.18, 0.70, 0.36, 1.0};    // floor granted
constexpr Rgba kMuted{0.55, 0.57, 0.60, 1.0};    // inactive state
constexpr Rgba kBlue{0.16, 0.47, 0.90, 1.0};     // Bluetooth badge

constexpr double kStroke = 1.8;  // line width in grid units

void color(cairo_t* cr, Rgba c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

// Only adds to the current path, so several lines can be collected and painted by one stroke or
// erase.
void line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
}

// Four quarter circles, clockwise from the top right; cairo_arc itself adds the straight edge from
// the end of one to the start of the next. The new sub-path stops Cairo from joining an earlier
// point to the first corner. The radius should not exceed half the shorter side.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, rad(-90), rad(0));
  cairo_arc(cr, x + w - r, y + h - r, r, rad(0), rad(90));
  cairo_arc(cr, x + r, y + h - r, r, rad(90), rad(180));
  cairo_arc(cr, x + r, y + r, r, rad(180), rad(270));
  cairo_close_path(cr);
}

// Painting uses up the path, so a shape needed twice must be built twice. The colour and line
// width stay set on the context afterwards.
void stroke(cairo_t* cr, Rgba c, double width = kStroke) {
  color(cr, c);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

void fill(cairo_t* cr, Rgba c) {
  color(cr, c);
  cairo_fill(cr);
}

// Erases the current path's stroke (a gap around an overlapping shape or a strike-through).
void erase(cairo_t* cr, double width) {
  // Save and restore keep the CLEAR operator and the width from reaching later drawing. They do
  // not bring the path back: the stroke has used it up, and the caller must rebuild it to draw the
  // line itself.
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
  cairo_restore(cr);
}

// Clears the inside of the current path, so lines already drawn there do not show through a shape
// placed on top. Like erase, it uses up the path.
void eraseFill(cairo_t* cr) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_fill(cr);
  cairo_restore(cr);
}

// A diagonal strike from top-left to bottom-right with a transparent gap on both sides.
void strike(cairo_t* cr, Rgba c) {
  line(cr, 4, 3.5, 20.5, 20);
  erase(cr, kStroke * 3.2);
  line(cr, 4, 3.5, 20.5, 20);
  stroke(cr, c, kStroke * 1.1);
}

// ---- shapes -------------------------------------------------------------------------------

void microphone(cairo_t* cr, Rgba c) {
  // A radius of 3 on a width of 6 turns both ends into half circles.
  roundedRect(cr, 9, 2.5, 6, 11.5, 3);
  stroke(cr, c);
  // The negative direction goes from 180 through 90, the bottom, to 0. Plain cairo_arc would take
  // the way over the top. The lowest point is 10.5 + 6 = 16.5, where the stand begins.
  cairo_arc_negative(cr, 12, 10.5, 6, rad(180), rad(0));  // the holder, open at the top
  stroke(cr, c);
  line(cr, 12, 16.5, 12, 20.5);
  line(cr, 8.5, 20.5, 15.5, 20.5);
  stroke(cr, c);
}

void videoCamera(cairo_t* cr, Rgba c) {
  roundedRect(cr, 2.5, 6.5, 13, 11, 2.2);
  stroke(cr, c);
  // The lens part starts on the body's right edge, 2.5 + 13 = 15.5, and is centred on the body's
  // middle height of 12.
  cairo_move_to(cr, 15.5, 10.5);
  cairo_line_to(cr, 21.5, 7.2);
  cairo_line_to(cr, 21.5, 16.8);
  cairo_line_to(cr, 15.5, 13.5);
  cairo_close_path(cr);
  stroke(cr, c);
}

// The two wings lie 150 degrees either side of the direction, so they point backwards. With angle
// 0 and size 1.9 they end about 1.65 units behind the tip and 0.95 above and below it. The caller
// strokes the path.
void arrowHead(cairo_t* cr, double x, double y, double angle, double size) {
  // A small open chevron at (x, y) pointing along `angle`.
  double a1 = angle + rad(150), a2 = angle - rad(150);
  cairo_move_to(cr, x + size * std::cos(a1), y + size * std::sin(a1));
  cairo_line_to(cr, x, y);
  cairo_line_to(cr, x + size * std::cos(a2), y + size * std::sin(a2));
}

void cameraRotation(cairo_t* cr, Rgba c) {
  cairo_move_to(cr, 8.5, 7);
  cairo_line_to(cr, 10, 4.5);
  cairo_line_to(cr, 14, 4.5);
  cairo_line_to(cr, 15.5, 7);
  cairo_line_to(cr, 19.5, 7);
  // Each corner arc starts where the line before it ended, here (19.5, 9 - 2), so the outline runs
  // on without a kink.
  cairo_arc(cr, 19.5, 9, 2, rad(-90), rad(0));
  cairo_line_to(cr, 21.5, 18);
  cairo_arc(cr, 19.5, 18, 2, rad(0), rad(90));
  cairo_line_to(cr, 4.5, 20);
  cairo_arc(cr, 4.5, 18, 2, rad(90), rad(180));
  cairo_line_to(cr, 2.5, 9);
  cairo_arc(cr, 4.5, 9, 2, rad(180), rad(270));
  cairo_close_path(cr);
  stroke(cr, c);
  // Two arrows turning round the lens.
  const double cx = 12, cy = 13.3, r = 3.9;
  // The two arcs span 130 degrees each and lie half a turn apart, which leaves two equal gaps of
  // 50 degrees for the arrow heads.
  cairo_arc(cr, cx, cy, r, rad(200), rad(330));
  stroke(cr, c, kStroke * 0.85);
  // The arc runs clockwise, so its direction at the end is the end angle plus 90 degrees.
  arrowHead(cr, cx + r * std::cos(rad(330)), cy + r * std::sin(rad(330)), rad(330 + 90), 1.9);
  stroke(cr, c, kStroke * 0.85);
  cairo_arc(cr, cx, cy, r, rad(20), rad(150));
  stroke(cr, c, kStroke * 0.85);
  arrowHead(cr, cx + r * std::cos(rad(150)), cy + r * std::sin(rad(150)), rad(150 + 90), 1.9);
  stroke(cr, c, kStroke * 0.85);
}

// A telephone handset lying on its back (ear and mouth pieces pointing down), centred at the
// origin, about 16 units wide.
void handsetPath(cairo_t* cr) {
  // The outline mirrors itself about x = 0; a change on one side needs the same change on the
  // other. It is only a path, in whatever coordinates the caller has set.
  cairo_move_to(cr, -8, 2.2);
  cairo_curve_to(cr, -8.3, -1.5, -5, -3.6, 0, -3.6);
  cairo_curve_to(cr, 5, -3.6, 8.3, -1.5, 8, 2.2);
  cairo_line_to(cr, 7.6, 3.2);
  cairo_curve_to(cr, 7.4, 3.7, 6.9, 3.9, 6.4, 3.8);
  cairo_line_to(cr, 3.9, 3.2);
  cairo_curve_to(cr, 3.4, 3.1, 3.1, 2.7, 3.1, 2.2);
  cairo_line_to(cr, 3.1, 0.6);
  cairo_curve_to(cr, 1.2, 0.0, -1.2, 0.0, -3.1, 0.6);
  cairo_line_to(cr, -3.1, 2.2);
  cairo_curve_to(cr, -3.1, 2.7, -3.4, 3.1, -3.9, 3.2);
  cairo_line_to(cr, -6.4, 3.8);
  cairo_curve_to(cr, -6.9, 3.9, -7.4, 3.7, -7.6, 3.2);
  cairo_close_path(cr);
}

void endCall(cairo_t* cr) {
  cairo_arc(cr, 12, 12, 10.5, 0, 2 * kPi);
  fill(cr, kRed);
  cairo_save(cr);
  cairo_translate(cr, 12, 12.6);
  cairo_scale(cr, 0.85, 0.85);
  handsetPath(cr);
  // Cairo transforms points as they are added, so the path keeps its place and size after the
  // restore. At a scale of 0.85 the handset is about 13.6 units wide, inside a disc of 21.
  cairo_restore(cr);
  fill(cr, kWhite);
}

// The handset held upright against the ear (the earpiece mode), with a sound wave.
void earpiece(cairo_t* cr, Rgba c) {
  cairo_save(cr);
  // The call made last acts on the points first: the handset is scaled and turned about its own
  // centre, then moved into place.
  cairo_translate(cr, 10.5, 13.5);
  cairo_rotate(cr, rad(-55));
  cairo_scale(cr, 0.95, 0.95);
  handsetPath(cr);
  // Restoring before the stroke keeps the line width out of the 0.95 scale.
  cairo_restore(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  stroke(cr, c, kStroke * 0.9);
  cairo_arc(cr, 14, 9, 4.5, rad(-80), rad(-10));
  stroke(cr, c);
  cairo_arc(cr, 14, 9, 8, rad(-80), rad(-10));
  stroke(cr, c);
}

void speaker(cairo_t* cr, Rgba c) {
  cairo_move_to(cr, 3, 9);
  cairo_line_to(cr, 7, 9);
  cairo_line_to(cr, 12.5, 4.5);
  cairo_line_to(cr, 12.5, 19.5);
  cairo_line_to(cr, 7, 15);
  cairo_line_to(cr, 3, 15);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  stroke(cr, c);
  // Both waves are centred near the cone's mouth and open to the right, as their angles lie evenly
  // about 0.
  cairo_arc(cr, 13, 12, 3.8, rad(-50), rad(50));
  stroke(cr, c);
  cairo_arc(cr, 13, 12, 7.5, rad(-52), rad(52));
  stroke(cr, c);
}

void bluetooth(cairo_t* cr, Rgba c) {
  cairo_arc(cr, 12, 12, 10.5, 0, 2 * kPi);
  fill(cr, kBlue);
  // One open line draws the whole sign, crossing itself on the way. It is not closed, so the two
  // left ends stay free.
  cairo_move_to(cr, 7.2, 8.2);
  cairo_line_to(cr, 16.2, 15.8);
  cairo_line_to(cr, 12, 19.6);
  cairo_line_to(cr, 12, 4.4);
  cairo_line_to(cr, 16.2, 8.2);
  cairo_line_to(cr, 7.2, 15.8);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  stroke(cr, c, kStroke * 0.95);
}

// A speech bubble with its tail at the bottom left (or right when mirrored).
void bubblePath(cairo_t* cr, double x, double y, double w, double h, bool tailRight) {
  // The tail takes the place of one rounded bottom corner and reaches 3 units below y + h, so a
  // bubble needs h + 3 units of height. The front bubble of the group icon ends at 9 + 9 + 3 = 21.
  const double r = 3;
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + r, y + r, r, rad(180), rad(270));
  cairo_arc(cr, x + w - r, y + r, r, rad(-90), rad(0));
  if (tailRight) {
    cairo_line_to(cr, x + w, y + h + 3);
    cairo_line_to(cr, x + w - 4, y + h);
  } else {
    cairo_arc(cr, x + w - r, y + h - r, r, rad(0), rad(90));
  }
  if (!tailRight) {
    cairo_line_to(cr, x + 4, y + h);
    cairo_line_to(cr, x, y + h + 3);
  } else {
    cairo_arc(cr, x + r, y + h - r, r, rad(90), rad(180));
  }
  if (tailRight) cairo_line_to(cr, x, y + r);
  cairo_close_path(cr);
}

void groupChat(cairo_t* cr, Rgba c) {
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  bubblePath(cr, 2.5, 3, 13, 9, false);
  stroke(cr, c);
  // The front bubble's path is built three times because each painting step uses it up. First its
  // inside is cleared, then a band 5.4 wide along its outline, and last the 1.8 line is drawn,
  // with 1.8 units clear on either side. Without the clearing, the back bubble's lines would run
  // through it.
  bubblePath(cr, 8.5, 9, 13, 9, true);
  eraseFill(cr);
  bubblePath(cr, 8.5, 9, 13, 9, true);
  erase(cr, kStroke * 3);
  bubblePath(cr, 8.5, 9, 13, 9, true);
  stroke(cr, c);
  // The dots are centred in the front bubble: 8.5 + 13 / 2 = 15 across and 9 + 9 / 2 = 13.5 down.
  for (double x : {12.0, 15.0, 18.0}) {
    cairo_arc(cr, x, 13.5, 0.95, 0, 2 * kPi);
    fill(cr, c);
  }
}

void privateChat(cairo_t* cr, Rgba c) {
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  bubblePath(cr, 2.5, 4, 19, 13, false);
  stroke(cr, c);
  for (double x : {7.5, 12.0, 16.5}) {
    cairo_arc(cr, x, 10.5, 1.1, 0, 2 * kPi);
    fill(cr, c);
  }
}

void person(cairo_t* cr, double cx, double headY, double scale) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, headY, 3.3 * scale, 0, 2 * kPi);
  const double shoulderY = headY + 11.5 * scale;
  // Without a new sub-path Cairo would draw a line from the head to the left shoulder.
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, shoulderY, 6.3 * scale, rad(180), rad(360));
}

void users(cairo_t* cr, Rgba c) {
  // The person behind, then a gap around the one in front.
  person(cr, 16, 7.2, 0.85);
  stroke(cr, c);
  // These numbers repeat what person(cr, 9.5, 8, 1.0) works out, with the shoulders closed to give
  // an area to clear. If the proportions in person change, they must change here too.
  cairo_arc(cr, 9.5, 8, 3.3, 0, 2 * kPi);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 9.5, 19.5, 6.3, rad(180), rad(360));
  cairo_close_path(cr);
  eraseFill(cr);
  person(cr, 9.5, 8, 1.0);
  erase(cr, kStroke * 3);
  person(cr, 9.5, 8, 1.0);
  stroke(cr, c);
}

void more(cairo_t* cr, Rgba c) {
  for (double x : {5.5, 12.0, 18.5}) {
    cairo_arc(cr, x, 12, 2.0, 0, 2 * kPi);
    fill(cr, c);
  }
}

void bell(cairo_t* cr, Rgba c) {
  cairo_move_to(cr, 6, 16.5);
  cairo_line_to(cr, 6, 11);
  cairo_curve_to(cr, 6, 7.3, 8.6, 4.8, 12, 4.8);
  cairo_curve_to(cr, 15.4, 4.8, 18, 7.3, 18, 11);
  cairo_line_to(cr, 18, 16.5);
  cairo_line_to(cr, 19.8, 18.3);
  cairo_line_to(cr, 4.2, 18.3);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  stroke(cr, c);
  cairo_arc_negative(cr, 12, 19.4, 2.2, rad(180), rad(0));
  cairo_new_sub_path(cr);
  cairo_arc(cr, 12, 19.6, 2.2, rad(0), rad(180));
  stroke(cr, c);
  line(cr, 12, 2.6, 12, 4.8);
  stroke(cr, c);
}

// An open hand, palm facing the viewer, as a filled silhouette.
void hand(cairo_t* cr, Rgba c, double ox = 0, double oy = 0, double s = 1) {
  // The restore at the end undoes the move, the scale, the line widths and the CLEAR operator, so
  // a badge can be drawn in plain grid units afterwards.
  cairo_save(cr);
  cairo_translate(cr, ox, oy);
  cairo_scale(cr, s, s);
  color(cr, c);
  cairo_set_line_width(cr, 2.5);
  // Each finger is {x, top, bottom}, drawn as a thick line whose round tip comes from the line cap
  // set in render. The bottoms reach below the palm's top edge at 11.5, so no seam shows.
  const double fingers[4][3] = {{8.3, 7.4, 13}, {11.1, 4.4, 12}, {13.9, 4.9, 12}, {16.6, 7.6, 13}};
  for (auto& f : fingers) line(cr, f[0], f[1], f[0], f[2]);
  cairo_stroke(cr);
  // Thumb.
  cairo_set_line_width(cr, 2.6);
  line(cr, 7.4, 16.5, 4.4, 12.4);
  cairo_stroke(cr);
  // Palm.
  cairo_move_to(cr, 7.05, 11.5);
  // The palm's sides match the outer edges of the outer fingers: 8.3 - 1.25 = 7.05 and 16.6 + 1.25
  // = 17.85.
  cairo_line_to(cr, 17.85, 11.5);
  cairo_line_to(cr, 17.85, 15.5);
  cairo_curve_to(cr, 17.85, 19, 15.5, 21.3, 12.5, 21.3);
  cairo_curve_to(cr, 9.5, 21.3, 7.05, 19.2, 6.3, 16.8);
  cairo_line_to(cr, 7.05, 11.5);
  cairo_close_path(cr);
  cairo_fill(cr);
  // Finger gaps, so the hand reads as a hand and not a mitten.
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_set_line_width(cr, 0.6);
  // Each gap lies midway between two fingers, such as (8.3 + 11.1) / 2 = 9.7. They are cut last,
  // since the palm's fill would cover their lower ends.
  for (double x : {9.7, 12.5, 15.25}) line(cr, x, 9, x, 12.4);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void badge(cairo_t* cr, Rgba fillColor, const std::function<void()>& mark) {
  const double cx = 17.8, cy = 17.6, r = 5.2;
  // A hole of radius 6.5 is cleared before the disc of 5.2 is filled, which leaves a transparent
  // ring 1.3 wide between hand and badge. The mark is drawn last, on top of the disc, and uses
  // grid coordinates, not ones relative to the badge.
  cairo_arc(cr, cx, cy, r + 1.3, 0, 2 * kPi);
  eraseFill(cr);
  cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
  fill(cr, fillColor);
  mark();
}

void raiseHand(cairo_t* cr, Rgba c) { hand(cr, c); }

void cancelRaise(cairo_t* cr, Rgba c) {
  // The hand moves up and left to make room for the badge at the bottom right.
  hand(cr, c, -1.5, -1.5);
  badge(cr, kRed, [&] {
    // The cross is centred on the badge's centre (17.8, 17.6) and reaches 1.9 units each way.
    line(cr, 15.9, 15.7, 19.7, 19.5);
    line(cr, 19.7, 15.7, 15.9, 19.5);
    stroke(cr, kWhite, 1.5);
  });
}

void finishedRaise(cairo_t* cr, Rgba c) {
  hand(cr, c, -1.5, -1.5);
  badge(cr, kGreen, [&] {
    cairo_move_to(cr, 15.3, 17.8);
    cairo_line_to(cr, 17.1, 19.6);
    cairo_line_to(cr, 20.4, 15.8);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    stroke(cr, kWhite, 1.5);
  });
}

// Room-wide microphone control for the moderator menu: a microphone in a rounded frame.
void moderatorMic(cairo_t* cr, Rgba c, bool muted) {
  roundedRect(cr, 2, 2, 20, 20, 5);
  stroke(cr, c, kStroke * 0.9);
  cairo_save(cr);
  cairo_translate(cr, 12, 12);
  cairo_scale(cr, 0.74, 0.74);
  // The microphone spans y from 2.5 to 20.5, so its middle is 11.5. Moving that point to the
  // origin before scaling puts the smaller microphone in the centre of the frame, from about 5.3
  // to 18.7. Its lines shrink too, to about 1.33.
  cairo_translate(cr, -12, -11.5);
  microphone(cr, c);
  cairo_restore(cr);
  if (muted) {
    // This strike is shorter than the one in strike, so the cleared band, 4.68 wide, does not cut
    // the frame.
    line(cr, 6.5, 6.5, 17.5, 17.5);
    erase(cr, kStroke * 2.6);
    line(cr, 6.5, 6.5, 17.5, 17.5);
    stroke(cr, kRed, kStroke);
  }
}

void recordingMark(cairo_t* cr, bool on) {
  cairo_arc(cr, 12, 12, 9, 0, 2 * kPi);
  stroke(cr, on ? kRed : kMuted, kStroke);
  cairo_arc(cr, 12, 12, 5, 0, 2 * kPi);
  fill(cr, on ? kRed : kMuted);
}

void presenterView(cairo_t* cr, Rgba c) {
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  roundedRect(cr, 2.5, 3, 19, 11.5, 1.8);
  stroke(cr, c);
  // Three tiles of 5.5 with gaps of 1.25 fill the same width as the large frame, from 2.5 to 21.5.
  for (double x : {2.5, 9.25, 16.0}) {
    roundedRect(cr, x, 16.5, 5.5, 4.5, 1.2);
    stroke(cr, c, kStroke * 0.85);
  }
}

void gridView(cairo_t* cr, Rgba c) {
  for (double x : {3.0, 13.0})
    for (double y : {3.0, 13.0}) {
      roundedRect(cr, x, y, 8, 8, 1.6);
      stroke(cr, c);
    }
}

// Recording indicator frames shown over the call video: a red dot in a white ring, and the
// dimmed in-between frame that makes it blink.
void recordingIndicator(cairo_t* cr, bool bright) {
  cairo_arc(cr, 12, 12, 8.6, 0, 2 * kPi);
  color(cr, {0, 0, 0, 0.35});
  // Keeps the circle's path, so the white ring can be stroked along the same edge.
  cairo_fill_preserve(cr);
  stroke(cr, kWhite, 1.5);
  cairo_arc(cr, 12, 12, bright ? 5.6 : 4.2, 0, 2 * kPi);
  fill(cr, bright ? kRed : Rgba{kRed.r, kRed.g, kRed.b, 0.45});
}

void backChevron(cairo_t* cr) {
  cairo_arc(cr, 12, 12, 11, 0, 2 * kPi);
  fill(cr, {kInk.r, kInk.g, kInk.b, 0.85});
  cairo_move_to(cr, 13.8, 6.8);
  cairo_line_to(cr, 8.6, 12);
  cairo_line_to(cr, 13.8, 17.2);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  stroke(cr, kWhite, 2.4);
}

// ---- the catalogue ------------------------------------------------------------------------

enum class Backdrop { bottomBar, topBar, row, video, panel };

// The name becomes the PNG's file name without its extension. The draw function gets a context
// already scaled to the 24-unit grid; the backdrop matters only for the contact sheet.
struct Icon {
  std::string name;
  int points;  // on-screen size (square)
  Backdrop backdrop;
  std::function<void(cairo_t*)> draw;
};

// The names decide which files are written, so changing one changes what the bundle contains. Two
// entries may share a drawing, as "earpiece" and "earpic" do. The order here is also the order on
// the contact sheet.
std::vector<Icon> catalogue() {
  const int bar = 40, menu = 30;
  return {
      {"audio-on", bar, Backdrop::bottomBar, [](cairo_t* cr) { microphone(cr, kInk); }},
      {"audio-off", bar, Backdrop::bottomBar, [](cairo_t* cr) { microphone(cr, kInk); strike(cr, kRed); }},
      {"video-on", bar, Backdrop::bottomBar, [](cairo_t* cr) { videoCamera(cr, kInk); }},
      {"video-off", bar, Backdrop::bottomBar, [](cairo_t* cr) { videoCamera(cr, kInk); strike(cr, kRed); }},
      {"camera-rotaion", bar, Backdrop::bottomBar, [](cairo_t* cr) { cameraRotation(cr, kInk); }},
      {"earpiece", bar, Backdrop::bottomBar, [](cairo_t* cr) { earpiece(cr, kInk); }},
      {"earpic", bar, Backdrop::bottomBar, [](cairo_t* cr) { earpiece(cr, kInk); }},
      {"speaker", bar, Backdrop::bottomBar, [](cairo_t* cr) { speaker(cr, kInk); }},
      {"blueTooth", bar, Backdrop::bottomBar, [](cairo_t* cr) { bluetooth(cr, kWhite); }},
      {"EndCall", bar, Backdrop::bottomBar, [](cairo_t* cr) { endCall(cr); }},
      {"groupChat", bar, Backdrop::bottomBar, [](cairo_t* cr) { groupChat(cr, kInk); }},
      {"privatChat", bar, Backdrop::row, [](cairo_t* cr) { privateChat(cr, kInk); }},
      {"users", bar, Backdrop::topBar, [](cairo_t* cr) { users(cr, kWhite); }},
      {"more", bar, Backdrop::topBar, [](cairo_t* cr) { more(cr, kWhite); }},
      {"notification", bar, Backdrop::topBar, [](cairo_t* cr) { bell(cr, kWhite); }},
      {"raiseHand", bar, Backdrop::topBar, [](cairo_t* cr) { raiseHand(cr, kWhite); }},
      {"cancelRaise", bar, Backdrop::topBar, [](cairo_t* cr) { cancelRaise(cr, kWhite); }},
      {"finishedRaise", bar, Backdrop::topBar, [](cairo_t* cr) { finishedRaise(cr, kWhite); }},
      {"moderator-mute", menu, Backdrop::row, [](cairo_t* cr) { moderatorMic(cr, kInk, true); }},
      {"moderator-unmute", menu, Backdrop::row, [](cairo_t* cr) { moderatorMic(cr, kInk, false); }},
      {"recording-on", menu, Backdrop::row, [](cairo_t* cr) { recordingMark(cr, true); }},
      {"recording", menu, Backdrop::row, [](cairo_t* cr) { recordingMark(cr, false); }},
      {"presentorview", menu, Backdrop::row, [](cairo_t* cr) { presenterView(cr, kInk); }},
      {"gridview", menu, Backdrop::row, [](cairo_t* cr) { gridView(cr, kInk); }},
      {"ani-recording", bar, Backdrop::video, [](cairo_t* cr) { recordingIndicator(cr, true); }},
      {"animated", bar, Backdrop::video, [](cairo_t* cr) { recordingIndicator(cr, false); }},
      {"backBtn", menu, Backdrop::panel, [](cairo_t* cr) { backChevron(cr); }},
  };
}

constexpr int kScale = 3;

// The caller owns the returned surface and must destroy it. Each icon gets a new context, so
// settings left behind by one drawing do not reach the next.
cairo_surface_t* render(const Icon& icon) {
  const int px = icon.points * kScale;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px, px);
  cairo_t* cr = cairo_create(surface);
  // Maps the 24-unit grid onto the pixels: 120 / 24 = 5 for 40 points, 90 / 24 = 3.75 for 30
  // points.
  cairo_scale(cr, px / 24.0, px / 24.0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  icon.draw(cr);
  cairo_destroy(cr);
  return surface;
}

// Only sets the source colour. The top bar and panel colours are partly transparent, so the
// sheet's ground shows through them.
void backdropColor(cairo_t* cr, Backdrop b) {
  switch (b) {
    case Backdrop::bottomBar: cairo_set_source_rgba(cr, 1, 1, 1, 1); break;
    case Backdrop::topBar: cairo_set_source_rgba(cr, 1 / 3.0, 1 / 3.0, 1 / 3.0, 0.8); break;
    case Backdrop::row: cairo_set_source_rgba(cr, 1, 1, 1, 1); break;
    case Backdrop::video: cairo_set_source_rgba(cr, 0.12, 0.16, 0.22, 1); break;
    case Backdrop::panel: cairo_set_source_rgba(cr, 0.5, 0.5, 0.5, 0.7); break;
  }
}

// Every icon at its point size (scaled down from 3x), on its own backdrop and on the other bar.
int writeSheet(const std::vector<Icon>& icons, const std::string& path, int zoom) {
  const int cols = 7;
  const int cell = 56 * zoom;
  // Rounds up, so a last row that is not full still gets its space: 27 icons in 7 columns give 33
  // / 7 = 4 rows.
  const int rows = static_cast<int>((icons.size() + cols - 1) / cols);
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cols * cell * 2, rows * cell);
  cairo_t* cr = cairo_create(sheet);
  cairo_set_source_rgb(cr, 0.2, 0.35, 0.3);  // stands for the call video
  cairo_paint(cr);
  for (size_t i = 0; i < icons.size(); ++i) {
    const int col = static_cast<int>(i % cols), row = static_cast<int>(i / cols);
    cairo_surface_t* img = render(icons[i]);
    for (int variant = 0; variant < 2; ++variant) {
      // Each icon takes two neighbouring cells. At zoom 1, icon 8 is in column 1, row 1, so its
      // cells start at x = 112 and 168, with y = 56.
      const double x = (col * 2 + variant) * cell, y = row * cell;
      Backdrop b = icons[i].backdrop;
      // The second cell shows the top bar, or the bottom bar for an icon that belongs on the top
      // bar.
      if (variant == 1) b = (b == Backdrop::topBar) ? Backdrop::bottomBar : Backdrop::topBar;
      backdropColor(cr, b);
      cairo_rectangle(cr, x + 2, y + 2, cell - 4, cell - 4);
      cairo_fill(cr);
      cairo_save(cr);
      const double off = (cell - icons[i].points * zoom) / 2.0;
      cairo_translate(cr, x + off, y + off);
      // The image has 3 pixels per point, so it shrinks to a third at zoom 1 and appears pixel for
      // pixel at zoom 3. The move comes first, so the offset is in sheet pixels: (56 - 40) / 2 =
      // 8.
      cairo_scale(cr, double(zoom) / kScale, double(zoom) / kScale);
      cairo_set_source_surface(cr, img, 0, 0);
      cairo_paint(cr);
      cairo_restore(cr);
    }
    cairo_surface_destroy(img);
  }
  cairo_destroy(cr);
  const bool ok = cairo_surface_write_to_png(sheet, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(sheet);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <out-dir> [--sheet <file.png>]\n", argv[0]);
    return 2;
  }
  const std::string outDir = argv[1];
  const auto icons = catalogue();
  int failures = 0;
  for (const auto& icon : icons) {
    cairo_surface_t* surface = render(icon);
    const std::string path = outDir + "/" + icon.name + ".png";
    // A failed write is counted and the loop goes on, so one run reports every file that could not
    // be written. The folder is not created here.
    if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      ++failures;
    }
    cairo_surface_destroy(surface);
  }
  // A zoom that is not a number reads as 0 and is raised to 1. A failed sheet adds one to the
  // failures and so also makes the exit code 1.
  if (argc >= 4 && std::string(argv[2]) == "--sheet")
    failures += writeSheet(icons, argv[3], argc >= 5 ? std::max(1, std::atoi(argv[4])) : 1);
  return failures == 0 ? 0 : 1;
}

/*
 * Turns the target text of a scenario step into a window point and touches it, and goes the other
 * way from a point to a target text. tap and drag ask point(), which settles targets that are only
 * points and sends the rest to find(), then aims at the centre of the view found. A hit test tells
 * whether something else covers that view. nameAt collects candidate names from the hit view
 * upwards and gives the first that point() leads back to a view holding the hit. Nothing found is
 * remembered between calls.
 */
#include "apps/demo/Finger.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>

#include "kit/chat/KivChatViewListView.h"
#include "kit/chrome/KivAudioMediaListView.h"
#include "kit/chrome/KivBottomOptionView.h"
#include "kit/chrome/KivTopOptionView.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/core/sdk/KivPlayerView.h"
#include "kit/floor/KivRequestTableViewCell.h"
#include "kit/floor/KivrequestPopOverView.h"
#include "kit/roster/KivParticipantListView.h"
#include "kit/roster/KivRosterTableViewCell.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "ui/controls/Button.h"
#include "ui/controls/Label.h"
#include "ui/controls/Switch.h"
#include "ui/controls/TextView.h"
#include "ui/core/Window.h"
#include "ui/table/TableViewCell.h"
#include "ui/testing/Touch.h"

namespace kiv::demo {
namespace {

using ViewPtr = std::shared_ptr<ui::View>;

// Depth-first, front-most subviews last (the order they are drawn in).
void walk(const ViewPtr& view, const std::function<void(const ViewPtr&)>& visit) {
  // A null view ends the walk, so findAll on a missing root gives an empty list.
  if (!view) return;
  visit(view);
  for (const auto& child : view->subviews()) walk(child, visit);
}

// The root itself is included when it is a T, and a parent comes before its children, so front()
// is the first match in drawing order.
template <class T>
std::vector<std::shared_ptr<T>> findAll(const ViewPtr& root) {
  std::vector<std::shared_ptr<T>> out;
  walk(root, [&](const ViewPtr& v) {
    if (auto t = std::dynamic_pointer_cast<T>(v)) out.push_back(t);
  });
  return out;
}

// One hidden or nearly transparent ancestor is enough to hide the view. Alphas are tested one by
// one, not multiplied, and neither clipping nor covering views are looked at; the callers' hit
// tests deal with covering.
bool onScreen(const ui::View& view) {
  for (const ui::View* v = &view; v; v = v->superview().get())
    if (v->isHidden() || v->alpha() < 0.01) return false;
  return view.window() != nullptr;
}

// The panel of the call view a finger would see on top: the last one added that is still there.
ViewPtr openPanel(const KivVideoViewClass& call) {
  const auto& children = call.subviews();
  // Later subviews are drawn in front, so the search runs from the back of the list.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    const std::string name = (*it)->className();
    if (name == "KivParticipantListView" || name == "KivMenuView" || name == "KivrequestPopOverView" ||
        name == "KivAudioMediaListView" || name == "KivChatViewListView")
      return *it;
  }
  return nullptr;
}

// Looks at direct children only, front-most first. It serves the menu, which is looked up here by
// class name, while the other panels are reached through members of the call view.
ViewPtr childNamed(const KivVideoViewClass& call, const std::string& className) {
  const auto& children = call.subviews();
  for (auto it = children.rbegin(); it != children.rend(); ++it)
    if ((*it)->className() == className) return *it;
  return nullptr;
}

// The superview test leaves out buttons nested deeper in the bar, whose tags could equal one of
// the bar's own.
std::shared_ptr<ui::Button> buttonWithTag(const ViewPtr& bar, long tag) {
  for (const auto& b : findAll<ui::Button>(bar))
    if (b->tag() == tag && b->superview() == bar) return b;
  return nullptr;
}

// The table row that shows a label with exactly `text`, among the rows of `panel`.
std::shared_ptr<ui::TableViewCell> rowWithLabel(const ViewPtr& panel, const std::string& text) {
  // The match is exact and may be on any label in the row, not just its title. When two rows show
  // the same text, the first one wins.
  for (const auto& cell : findAll<ui::TableViewCell>(panel))
    for (const auto& label : findAll<ui::Label>(cell))
      if (label->text() == text) return cell;
  return nullptr;
}

// The words allowed after "bottom:". find() reads the table from word to tag and nameAt() from tag
// to word, so a new entry here works in both directions.
const std::map<std::string, BottomOptions>& bottomTags() {
  static const std::map<std::string, BottomOptions> tags{
      {"muteAudio", BottomOptions::audio},          {"muteVideo", BottomOptions::video},
      {"switchCamera", BottomOptions::cameraSwitch}, {"audioDevice", BottomOptions::audioSwitch},
      {"endCall", BottomOptions::disconnect},        {"groupChat", BottomOptions::groupChat}};
  return tags;
}

// Same two-way use as bottomTags, for the words after "top:".
const std::map<std::string, TopOptions>& topTags() {
  static const std::map<std::string, TopOptions> tags{{"participants", TopOptions::userList},
                                                      {"menu", TopOptions::menu},
                                                      {"floor", TopOptions::requestFloor},
                                                      {"requests", TopOptions::requestList}};
  return tags;
}

// The window point of a "point:<x>,<y>" target.
std::optional<ui::Point> parsePointTarget(const std::string& target) {
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  if (target.rfind("point:", 0) != 0) return std::nullopt;
  double x = 0, y = 0;
  int used = 0;
  // %n stores how many characters were read and does not add to the result, so 2 means both
  // numbers were found. For "point:10,20" used is 5 and index 11 is the terminator; "point:10,20x"
  // has an x there and is refused.
  if (std::sscanf(target.c_str() + 6, "%lf,%lf%n", &x, &y, &used) != 2 || target.c_str()[6 + used] != '\0')
    return std::nullopt;
  // sscanf also reads "inf" and "nan" as numbers, which are no place to touch.
  if (!std::isfinite(x) || !std::isfinite(y)) return std::nullopt;
  return ui::Point{x, y};
}

// Cuts at the first separator: "row:42:audio" gives "row" and leaves "42:audio" in rest. Without a
// separator the whole text is returned and rest is emptied. The two strings must be different
// objects, because rest is written before text is read for the last time.
std::string split(const std::string& text, char at, std::string* rest) {
  const auto pos = text.find(at);
  if (pos == std::string::npos) {
    *rest = {};
    return text;
  }
  *rest = text.substr(pos + 1);
  return text.substr(0, pos);
}

}  // namespace

ViewPtr Finger::find(const std::string& target, std::string* why) const {
  // Lets each failing branch give its reason and return null in one statement; why may be null.
  auto fail = [&](std::string reason) -> ViewPtr {
    if (why) *why = std::move(reason);
    return nullptr;
  };
  std::string rest;
  const std::string kind = split(target, ':', &rest);

  if (target == "preview") {
    if (!call_.localPlayer) return fail("the call view has no local preview");
    return call_.localPlayer;
  }
  if (kind == "bottom") {
    if (!call_.bottomView) return fail("there is no bottom bar");
    // Matches by the title shown, which reaches buttons whose tag has no word in bottomTags. A
    // button without a title never matches, and the first of two equal titles wins.
    if (rest.rfind("title=", 0) == 0) {
      const std::string title = rest.substr(6);
      for (const auto& b : findAll<ui::Button>(call_.bottomView))
        if (b->currentTitle() == title) return b;
      return fail("the bottom bar has no button titled \"" + title + "\"");
    }
    const auto& tags = bottomTags();
    auto tag = tags.find(rest);
    if (tag == tags.end()) return fail("unknown bottom-bar button");
    if (auto b = buttonWithTag(call_.bottomView, rawValue(tag->second))) return b;
    return fail("the bottom bar shows no " + rest + " button");
  }
  if (kind == "top") {
    if (!call_.topOption) return fail("there is no top bar");
    const auto& tags = topTags();
    auto tag = tags.find(rest);
    if (tag == tags.end()) return fail("unknown top-bar button");
    if (auto b = buttonWithTag(call_.topOption, rawValue(tag->second))) return b;
    return fail("the top bar shows no " + rest + " button");
  }
  if (kind == "picker") {
    // The member can outlive the panel's time on screen, so the panel counts as open only while it
    // is a child of this call view.
    if (!call_.kivAudioMediaView || call_.kivAudioMediaView->superview().get() != &call_)
      return fail("the audio device picker is not open");
    auto row = rowWithLabel(call_.kivAudioMediaView, rest);
    if (!row) return fail("the picker shows no device \"" + rest + "\"");
    // The target is the row's switch and not the row, so nameAt finds a "picker:" name only for
    // touches on the switch.
    auto switches = findAll<ui::Switch>(row);
    if (switches.empty()) return fail("the picker's row has no switch");
    return switches.front();
  }
  if (kind == "menu") {
    auto menu = childNamed(call_, "KivMenuView");
    if (!menu) return fail("the menu is not open");
    auto row = rowWithLabel(menu, rest);
    if (!row) return fail("the menu shows no entry \"" + rest + "\"");
    auto switches = findAll<ui::Switch>(row);
    if (switches.empty()) return fail("the menu entry has no switch");
    return switches.front();
  }
  if (kind == "row") {
    if (!call_.kivparticipantView || call_.kivparticipantView->superview().get() != &call_)
      return fail("the participant list is not open");
    std::string button;
    const std::string who = split(rest, ':', &button);
    for (const auto& cell : findAll<KivRosterTableViewCell>(call_.kivparticipantView)) {
      const auto& record = cell->userData();
      // A record without a client id compares unequal to any text, so such rows are passed over
      // too.
      if (!record || record->clientId != who) continue;
      // Any word other than audio, video or chat selects the disconnect button; "leave" is the
      // word nameAt uses for it.
      std::shared_ptr<ui::Button> b = button == "audio"   ? cell->audioButton
                                      : button == "video" ? cell->videoButton
                                      : button == "chat"  ? cell->chatButton
                                                          : cell->disconnectButton;
      if (!b || !cell->isShowing(*b)) return fail("the row of \"" + who + "\" shows no " + button + " button");
      return b;
    }
    return fail("the participant list shows no row for \"" + who + "\"");
  }
  if (kind == "request") {
    if (!call_.kivReqPopOver || call_.kivReqPopOver->superview().get() != &call_)
      return fail("the floor request panel is not open");
    // Cuts at the last colon, because a displayed name may contain colons itself: "Ann:
    // guest:deny" gives the name "Ann: guest" and the button "deny".
    const auto cut = rest.rfind(':');
    const std::string who = rest.substr(0, cut);
    const std::string button = rest.substr(cut + 1);
    for (const auto& cell : findAll<KivRequestTableViewCell>(call_.kivReqPopOver)) {
      // Requests are told apart by the name shown, so of two with the same name only the first can
      // be reached.
      if (!cell->nameLabel || cell->nameLabel->text() != who) continue;
      auto b = button == "accept" ? cell->acceptButton : button == "deny" ? cell->denyButton : cell->releaseButton;
      // The cell has a member for each button whether or not it is displayed at present, so its
      // visibility is checked separately.
      if (!b || !onScreen(*b)) return fail("the request of \"" + who + "\" shows no " + button + " button");
      return b;
    }
    return fail("the floor request panel shows no request from \"" + who + "\"");
  }
  if (kind == "chat") {
    auto chat = call_.kivChatView;
    if (!chat || chat->superview().get() != &call_) return fail("the chat is not open");
    // The casts give the three differently typed members one common type, which the conditional
    // operator needs. Any word other than input or send means the back button.
    ViewPtr part = rest == "input" ? ViewPtr(chat->textView) : rest == "send" ? ViewPtr(chat->sendButton) : ViewPtr(chat->backBTN);
    if (!part) return fail("the chat has no " + rest + " yet");
    return part;
  }
  // Reached by "screen", "panel:close" and "point:" targets, which point() answers before it would
  // call find(), and by any unknown kind.
  return fail("\"" + target + "\" names a point, not a view");
}

bool Finger::freeScreenPoint(ui::Point* where) const {
  // A point where the finger reaches the call view itself or the remote video behind everything.
  const ui::Rect frame = call_.convert(call_.bounds(), nullptr);
  // The first subview is the one drawn behind all others.
  const ViewPtr background = call_.subviews().empty() ? nullptr : call_.subviews().front();
  // Tries 15 spots, the middle first. In a 400 by 800 frame at the origin these begin with (200,
  // 400), (120, 400) and (280, 400), then move to height 496.
  for (double fy : {0.5, 0.62, 0.38, 0.7, 0.3}) {
    for (double fx : {0.5, 0.3, 0.7}) {
      const ui::Point p{frame.x() + frame.width() * fx, frame.y() + frame.height() * fy};
      auto hit = window_.hitTest(p);
      if (!hit) continue;
      // Any other hit is something laid over the video, such as a bar or a panel, and would take
      // the touch.
      if (hit.get() == &call_ || (background && hit->isDescendant(background.get()))) {
        *where = p;
        return true;
      }
    }
  }
  return false;
}

bool Finger::panelBackdropPoint(ui::Point* where, std::string* why) const {
  auto panel = openPanel(call_);
  if (!panel) {
    if (why) *why = "no panel is open";
    return false;
  }
  // Prefer the panel itself; else anything in it that is neither a control nor inside a row.
  const ui::Rect frame = panel->convert(panel->bounds(), nullptr);
  // Kept until all 18 spots have been tried, since a later one may still hit the panel itself.
  std::optional<ui::Point> fallback;
  for (double fy : {0.92, 0.08, 0.85, 0.15, 0.75, 0.5}) {
    for (double fx : {0.5, 0.1, 0.9}) {
      const ui::Point p{frame.x() + frame.width() * fx, frame.y() + frame.height() * fy};
      auto hit = window_.hitTest(p);
      // Skips spots where another view covers the panel. isDescendant has to hold for the panel
      // itself as well, or the comparison below could never succeed.
      if (!hit || !hit->isDescendant(panel.get())) continue;
      if (hit == panel) {
        *where = p;
        return true;
      }
      bool inRowOrControl = false;
      // Climbs from the hit view to just below the panel, because a label inside a row or button
      // would still trigger that row or button.
      for (const ui::View* v = hit.get(); v && v != panel.get(); v = v->superview().get())
        if (dynamic_cast<const ui::TableViewCell*>(v) || dynamic_cast<const ui::Control*>(v)) inRowOrControl = true;
      if (!inRowOrControl && !fallback) fallback = p;
    }
  }
  if (fallback) {
    *where = *fallback;
    return true;
  }
  if (why) *why = "no free spot on the " + panel->className() + " to tap";
  return false;
}

bool Finger::point(const std::string& target, ui::Point* where, std::string* why, ViewPtr* found) const {
  // Cleared first, so after a failure or a target that is only a point the caller never sees a
  // view from an earlier call.
  if (found) found->reset();
  if (target == "screen") {
    if (freeScreenPoint(where)) return true;
    if (why) *why = "no free spot on the call screen";
    return false;
  }
  if (target == "panel:close") return panelBackdropPoint(where, why);
  if (target.rfind("point:", 0) == 0) {
    auto p = parsePointTarget(target);
    if (!p) {
      if (why) *why = "\"" + target + "\" is not a point \"point:<x>,<y>\"";
      return false;
    }
    *where = *p;
    return true;
  }
  auto view = find(target, why);
  if (!view) return false;
  // find() can return a view that is hidden or out of the window, for example a preview that is
  // switched off.
  if (!onScreen(*view)) {
    if (why) *why = target + " is not on screen";
    return false;
  }
  // Aims at the centre of the view's own bounds, converted to window coordinates.
  const ui::Rect b = view->bounds();
  *where = view->convert(ui::Point{b.midX(), b.midY()}, nullptr);
  if (found) *found = std::move(view);
  return true;
}

std::string Finger::tap(const std::string& target) {
  ui::Point p;
  std::string why;
  ViewPtr expected;
  if (!point(target, &p, &why, &expected)) return why;
  auto hit = ui::testing::tap(window_, p);
  // The touch has already been delivered here, so a covering view has received it by the time the
  // text is returned. For a target that is only a point, expected is null and any landing is
  // accepted.
  if (expected && (!hit || !hit->isDescendant(expected.get())))
    return target + " is covered: the finger landed on " + (hit ? hit->className() : std::string("nothing"));
  return {};
}

std::string Finger::drag(const std::string& target, ui::Point to) {
  ui::Point from;
  std::string why;
  ViewPtr view;
  if (!point(target, &from, &why, &view)) return why;
  // Checked before the finger goes down, so unlike tap a covered target leaves the screen
  // untouched. The end point is used as given.
  auto hit = window_.hitTest(from);
  if (view && (!hit || !hit->isDescendant(view.get())))
    return target + " is covered: the finger would land on " + (hit ? hit->className() : std::string("nothing"));
  ui::testing::drag(window_, from, to, 12);
  return {};
}

std::string Finger::pointTarget(ui::Point p) {
  // Gives the shortest text at one decimal: 12.34 becomes "12.3" and 40.04 becomes "40". A value
  // such as -0.04 rounds to negative zero, prints as "-0.0", and ends up as "0".
  auto number = [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", std::round(v * 10) / 10);
    std::string text = buf;
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0) text.resize(text.size() - 2);
    return text == "-0" ? std::string("0") : text;
  };
  return "point:" + number(p.x) + "," + number(p.y);
}

std::string Finger::nameAt(ui::Point p) const {
  auto hit = window_.hitTest(p);
  if (!hit) return pointTarget(p);

  // What the views from the hit one up to the call view could be named; each is then checked
  // through find(), so a name is only given when touching it again reaches the same view.
  std::vector<std::string> names;
  // Offers one candidate per label, since rowWithLabel accepts a row for any label in it.
  auto labelsOf = [](const ViewPtr& cell, const std::string& prefix, std::vector<std::string>& out) {
    for (const auto& label : findAll<ui::Label>(cell))
      if (!label->text().empty()) out.push_back(prefix + label->text());
  };
  // Goes from the innermost view outwards, so the most specific names are tried first.
  for (ViewPtr v = hit; v && v.get() != &call_; v = v->superview()) {
    if (v == call_.localPlayer) names.push_back("preview");
    const ViewPtr parent = v->superview();
    if (auto button = std::dynamic_pointer_cast<ui::Button>(v); button && parent) {
      if (parent == call_.bottomView) {
        for (const auto& [name, tag] : bottomTags())
          if (button->tag() == rawValue(tag)) names.push_back("bottom:" + name);
        // Added after the tag's word, so the title is used only when no word leads back to the
        // button.
        if (auto title = button->currentTitle(); title && !title->empty()) names.push_back("bottom:title=" + *title);
      } else if (parent == call_.topOption) {
        for (const auto& [name, tag] : topTags())
          if (button->tag() == rawValue(tag)) names.push_back("top:" + name);
      }
    }
    if (auto chat = call_.kivChatView) {
      if (v == chat->textView) names.push_back("chat:input");
      if (v == chat->sendButton) names.push_back("chat:send");
      if (v == chat->backBTN) names.push_back("chat:back");
    }
    if (auto cell = std::dynamic_pointer_cast<KivRosterTableViewCell>(v)) {
      // Offers all four buttons without asking which was hit. The check below keeps only the one
      // holding the hit, and a touch between the buttons keeps none.
      if (const auto& record = cell->userData(); record && record->clientId)
        for (const char* button : {"audio", "video", "chat", "leave"})
          names.push_back("row:" + *record->clientId + ":" + button);
    } else if (auto request = std::dynamic_pointer_cast<KivRequestTableViewCell>(v)) {
      if (request->nameLabel && !request->nameLabel->text().empty())
        for (const char* button : {"accept", "deny", "release"})
          names.push_back("request:" + request->nameLabel->text() + ":" + button);
    } else if (auto row = std::dynamic_pointer_cast<ui::TableViewCell>(v)) {
      if (call_.kivAudioMediaView && row->isDescendant(call_.kivAudioMediaView.get())) labelsOf(row, "picker:", names);
      if (auto menu = childNamed(call_, "KivMenuView"); menu && row->isDescendant(menu.get())) labelsOf(row, "menu:", names);
    }
  }
  // A name can fail here although its row was hit: for the second of two requests with the same
  // name, find() returns the first one's button, which does not hold the hit.
  for (const auto& name : names) {
    ui::Point where;
    ViewPtr view;
    if (point(name, &where, nullptr, &view) && view && hit->isDescendant(view.get())) return name;
  }

  // The same test as in freeScreenPoint, so "screen" is given only where that target could land.
  const ViewPtr background = call_.subviews().empty() ? nullptr : call_.subviews().front();
  if (hit.get() == &call_ || (background && hit->isDescendant(background.get()))) return "screen";
  // The backdrop: the same view the finger touches for "panel:close".
  if (ui::Point q; openPanel(call_) && panelBackdropPoint(&q, nullptr) && window_.hitTest(q) == hit) return "panel:close";
  return pointTarget(p);
}

// Goes to whichever text view has the keyboard, so a step that taps the input, such as
// "chat:input", has to come first.
std::string Finger::type(const std::string& text) {
  auto input = ui::TextView::currentFirstResponder();
  if (!input) return "no text input has the keyboard";
  input->insertText(text);
  return {};
}

}  // namespace kiv::demo

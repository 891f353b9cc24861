// Random call histories: many calls one after another, each a random interleaving of SDK
// callbacks (valid and malformed), a finger on the real buttons and rows, host calls on the
// settings store and main-queue time. After every step the invariants below must hold; a
// failure names the seed and the step, and the run is reproduced with
//   KIV_STATEFUL_SEED=<seed> KIV_STATEFUL_STEPS=<steps> kiv_stateful_call_tests --gtest_filter='*/0'
// (KIV_STATEFUL_TRACE=1 prints every step)
// (ASan reports a touch of a released view, LeakSanitizer a leak at exit).
#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/chat/KivChatViewListView.h"
#include "kit/chrome/KivAudioMediaListView.h"
#include "kit/chrome/KivBottomOptionView.h"
#include "kit/chrome/KivTopOptionView.h"
#include "kit/core/KivVideoStateDelegate.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/floor/KivrequestPopOverView.h"
#include "kit/menu/KivMenuTableViewCell.h"
#include "kit/menu/KivMenuView.h"
#include "kit/roster/KivParticipantListView.h"
#include "kit/settings/KivChatModel.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivMenuOptionObject.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "kit/settings/KivSetting.h"
#include "tests/support/KivSdkDouble.h"
#include "tests/support/Payloads.h"
#include "tests/support/SharedState.h"
#include "ui/core/Device.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/controls/Control.h"
#include "ui/core/Window.h"
#include "ui/layout/LayoutEngine.h"
#include "ui/testing/Touch.h"


namespace kiv {
namespace {

using nlohmann::json;
using namespace kiv::testing;

// The host end of the kit's delegate, reduced to a counter and a hook. A connection error runs the
// hook but is not counted, because the count is what excuses a loss of stored chat records and an
// error alone does not excuse one.
class QuietHost : public KivVideoStateDelegate {
 public:
  void disconnectWithResponse(const std::optional<json>&) override {
    // Counted before the hook runs, so the disconnection is on record even when the hook releases
    // the call view.
    ++disconnects;
    if (onCallEnded) onCallEnded();
  }
  void connectErrorWithReason(const std::optional<json>&) override {
    if (onCallEnded) onCallEnded();
  }
  // Grows over the whole history, since one host serves all the calls; a step therefore compares
  // the count before and after itself instead of testing it for zero.
  size_t disconnects = 0;
  // Some hosts take the call view down from inside the callback.
  std::function<void()> onCallEnded;
};

// The ids of the people who come and go; "me" is the local user.
const std::vector<std::string> kPeople = {"me", "a", "b", "c", "d", "e", "f", ""};
// "participant" stands here twice, so an even draw gives it half of the time and the other two
// roles a quarter each.
const std::vector<std::string> kRoles = {"participant", "moderator", "participant", "guest"};

// Payloads that break the shape every callback expects.
const std::vector<KivPayload>& malformedPayloads() {
  // Built once and handed out by reference. They range from no payload at all, through the wrong
  // outer type and wrong elements, to dictionaries with the right keys and values of the wrong
  // type.
  static const std::vector<KivPayload> payloads = {
      std::nullopt,
      json(),
      json::array(),
      json::array({nullptr}),
      json::array({"text"}),
      json::array({json::object()}),
      json::array({42}),
      json::object(),
      json("Audio Off"),
      json::array({{{"clientId", 7}, {"name", nullptr}, {"role", json::array()}, {"audioMuted", "yes"}}}),
      json::array({{{"user", "nobody"}}}),
      json::array({{{"user", {{"clientId", json::object()}}}}}),
      json::array({{{"msg", 1}, {"result", "0"}, {"desc", false}}}),
      json::array({{{"request", {{"params", "grantFloor"}}}}}),
      json::array({{{"sender", 1}, {"message", nullptr}, {"senderId", json::array()}, {"broadcast", "yes"}}}),
      json::array({{{"sender", "x"}, {"message", "no sender id"}, {"broadcast", false}}}),
      json{{"room", "lecture"}, {"userList", {{{"clientId", "a"}}}}, {"raisedHands", "b"}},
  };
  return payloads;
}

// Drives one call view at a time and keeps a small model of what must be true of it. Each step
// draws an action from the seeded generator, performs it and then runs the checks, which compare
// the kit with the model: the chat records seen so far, the menu switches flipped, the host's
// roster edits and the time of the last connection. Window, SDK double and host outlive the single
// calls, so what one call leaves behind meets the next one.
class StatefulCall {
 public:
  explicit StatefulCall(unsigned seed) : rng_(seed) {
    window_ = ui::Window::create({390, 844}, {47, 0, 34, 0});
    sdk_.install();
    // A menu row reloads when its entry's state is announced; until then a switch the user
    // flipped shows the requested state, not the entry's.
    subscription_ = ui::NotificationCenter::defaultCenter().addObserver(observer_, updateMenuNotification, [this](const ui::Notification& n) {
      // The pointer form of any_cast gives null for an object of another type, where the reference
      // form would throw. Entries are then matched by tag and not by address, so an announcement
      // that carries another object with the same tag also ends the exemption.
      if (const auto* entry = std::any_cast<std::shared_ptr<KivMenuOptionObject>>(&n.object); entry && *entry) {
        std::erase_if(flipped_, [&](const KivMenuOptionObject* e) { return e->optionTag == (*entry)->optionTag; });
      }
    });
  }
  // The call ends while the window is still there, because endCall takes the view out of it and
  // then lets the queue run.
  ~StatefulCall() {
    endCall();
    window_.reset();
  }

  // One random step, then the invariants; returns a description of the step for messages.
  std::string step() {
    // The calls are cleared before the count is taken. In the other order, two host disconnects
    // and one SDK call left from the last step would count as 3 before and 2 after, and the change
    // would wrongly excuse a lost chat record.
    sdk_.clearCalls();
    const size_t disconnectsBefore = countDisconnects();
    const std::string what = act();
    // Disconnecting is the only way the stored chat may go (the room's own disconnection, or the
    // end-call button, which empties the history before it leaves).
    if (countDisconnects() != disconnectsBefore) stored_.clear();
    // Runs whatever the action did, also when it released the view. With stored_ just emptied, the
    // chat check has nothing to miss and simply takes the present records as its new base.
    check(what);
    return what;
  }

  size_t callsMade() const { return calls_; }
  // How often each invariant met something to check (a history that never opens a panel or
  // never sees a badge would prove nothing).
  struct Coverage {
    // The units differ: participantRows goes up once for each check of an open participant panel,
    // chatRecords once for each conversation, and menuRows once for each visible row, including
    // rows excused from the comparison.
    size_t participantRows = 0, requestBadge = 0, groupBadgeShown = 0, menuRows = 0, chatRecords = 0;
  };
  const Coverage& coverage() const { return coverage_; }

 private:
  // A disconnection can show up at the host, at the SDK or at both. The sum is used only to see
  // whether it changed, so counting one event twice does no harm.
  size_t countDisconnects() const { return host_->disconnects + sdk_.count("disconnect"); }

  // Gives 0 to n - 1. n must be at least 1: with 0 the upper bound wraps round to the largest
  // size_t, so callers with a list or an area that may be empty check it first.
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(rng_); }
  const std::string& person() { return kPeople[pick(kPeople.size())]; }

  // The empty id gets an empty name, any other id a name made from it, as "Person a" for "a".
  // People are drawn without regard to who is already in the call, so repeated ids are frequent.
  json someone() {
    const std::string& id = person();
    return participant(id, id.empty() ? "" : "Person " + id, kRoles[pick(kRoles.size())], chance(0.5), chance(0.5));
  }

  static void runFor(double seconds) { ui::MainQueue::main().runFor(seconds); }

  // --- Calls ---

  void startCall() {
    // Ends a call still running, so there is one call view at most. The role and the join result
    // are set before the new view is created, so it meets this call's answers at whatever moment
    // it joins.
    endCall();
    ++calls_;
    sdk_.setUserRole(chance(0.5) ? "moderator" : "participant");
    sdk_.setJoinReturnsStream(!chance(0.1));
    // The host object is shared by the calls, so a hook left from the last one would otherwise
    // still be there in a call that draws none.
    host_->onCallEnded = nullptr;
    if (chance(0.3)) {
      // Releases the view from inside a callback, so code that delivers an event must test view_
      // again afterwards. The guard covers a second end of the same call, such as an error
      // followed by a disconnection. Unlike endCall it does not run the queue, so work the view
      // had deferred comes due in later steps.
      host_->onCallEnded = [this] {
        if (!view_) return;
        view_->removeFromSuperview();
        view_.reset();
      };
    }
    // In the other half of the calls the button lists a host step configured earlier stay in the
    // settings store, and the new view starts with them.
    if (chance(0.5)) {
      // The host goes back to the kit's own buttons between calls.
      KivSetting::shared().configureTopOptionList({});
      KivSetting::shared().configureBottomOptionList({});
    }
    view_ = KivVideoViewClass::create("room-token", host_);
    rosterEditedByHost_ = false;
    window_->addSubview(view_);
    view_->setFrame(window_->bounds());
    // Lets the view follow the window when a later step rotates it, since its frame is set just
    // this once.
    view_->setAutoresizingMask(ui::Autoresizing::flexibleWidth | ui::Autoresizing::flexibleHeight);
    runFor(0.1);
    connectRoom();
    runFor(0.1);
    // One call in five starts without a talker view; it may still get one later from an SDK step.
    if (chance(0.8)) sdk_.roomDelegate()->roomDidActiveTalkerView(sdk_.room(), ui::View::create());
  }

  // The room connects (again, when the backend reconnects) with a random roster and hands.
  void connectRoom() {
    // The roster holds "me" nine times in ten, plus 0 to 3 people drawn with repeats, so it can be
    // empty, hold twins or hold the empty id. Up to two approved and two raised hands are drawn
    // separately and may belong to people who are not in the roster.
    std::vector<json> users;
    if (chance(0.9)) users.push_back(participant("me", "Me", "participant"));
    for (size_t i = pick(4); i > 0; --i) users.push_back(someone());
    std::vector<json> approved, raised;
    for (size_t i = pick(3); i > 0; --i) approved.push_back(hand(person(), "Hand"));
    for (size_t i = pick(3); i > 0; --i) raised.push_back(hand(person(), "Hand"));
    sdk_.connect(connectMetadata(chance(0.5) ? "group" : "lecture", users, approved, raised));
    // Read from the main queue's own clock, the same one the badge check compares with. A
    // reconnection moves it forward, so the badge gets its time to settle again.
    connectedAt_ = ui::MainQueue::main().now();
    rosterEditedByHost_ = false;  // the roster is read anew
  }

  // Does nothing without a view, so it can be called at any time, also after the host's hook has
  // already released the view.
  void endCall() {
    if (!view_) return;
    view_->removeFromSuperview();
    view_.reset();
    runFor(2.0);  // deferred work of the released view finds nothing to touch
  }

  // --- Steps ---

  std::string act() {
    // Steps without a view go to starting a call, so everything below, and every helper it calls,
    // may count on view_ being there on entry.
    if (!view_) {
      startCall();
      return "start a call";
    }
    // Out of 100 draws, 30 are SDK events, 8 malformed ones, 32 touches, 4 host calls, 1 a
    // rotation and 23 passing time. The last two values end the call: 98 disconnects the room, and
    // 99 either does the same or has the host release the view, half and half.
    const size_t kind = pick(100);
    if (kind < 30) return sdkEvent();
    if (kind < 38) return malformedEvent();
    if (kind < 70) return touch();
    if (kind < 74) return hostCall();
    if (kind < 75) {
      window_->rotate(!window_->isLandscape());
      return window_->isLandscape() ? "turn to landscape" : "turn to portrait";
    }
    if (kind < 98) {
      // The shorter times stop in the middle of animations and before a fresh connection's badge
      // has settled; the longest goes past both the badge's 0.6 s and the 1.0 s allowed for a
      // panel to open.
      const double times[] = {0.05, 0.1, 0.3, 0.6, 1.1};
      const double t = times[pick(5)];
      runFor(t);
      return "run " + std::to_string(t) + " s";
    }
    if (kind < 99 || chance(0.5)) {
      if (auto room = sdk_.roomDelegate()) room->didRoomDisconnect(json::array());
      return "room disconnects";
    }
    endCall();
    return "host releases the call view";
  }

  std::string sdkEvent() {
    auto room = sdk_.roomDelegate();
    // This copy shares ownership of the view. When the host's hook clears view_ during a delivery,
    // the object itself lives until this function returns.
    auto stream = std::static_pointer_cast<KivStreamDelegate>(view_);
    if (!room) return "no delegate";
    const auto& r = sdk_.room();
    const std::string& id = person();
    // Values 0 to 19 have their own cases and 20 falls to the default. Mute changes and chat
    // messages take two values each and so come up twice as often as the other events.
    switch (pick(21)) {
      case 0: room->roomUserDidJoined(r, userEvent(someone())); return "join";
      case 1: {
        // The first record with that id leaves, whoever else has it; the rest keep their order.
        // After the host rearranged the roster in place, one record with that id leaves (the
        // kit does not re-read the whole list on every departure to find the host's changes).
        const auto before = view_->participantList;
        // The expectation is worked out on a copy before the event is delivered. Records compare
        // by pointer, so twins are told apart: from a1, b, a2 the departure of "a" must leave b,
        // a2 and not a1, b. An unknown id must leave the roster as it was.
        auto expected = before;
        if (auto first = firstWithId(expected, id); first != expected.end()) expected.erase(first);
        room->roomUserDidDisconnected(r, userEvent(participant(id, "x")));
        if (view_ && !rosterEditedByHost_) {
          EXPECT_TRUE(view_->participantList == expected) << "the roster after \"" << id << "\" left";
        } else if (view_) {
          EXPECT_TRUE(lostOneWithId(before, view_->participantList, id)) << "the roster after \"" << id << "\" left";
        }
        return "leave " + id;
      }
      case 2:
      case 3: {
        const json user = someone();
        // A copy of the pointers, not of the records: the iterator stays valid whatever the
        // callback does to the roster, and the updated flags can be read through it even if the
        // view is gone by then.
        const auto list = view_->participantList;
        const auto first = firstWithId(list, user["clientId"].get<std::string>());
        // Both callbacks carry both flags, and the record has to take both from the payload
        // whichever one was called, so the checks below do not ask which it was. An id nobody has
        // leads to no expectation.
        if (pick(2)) {
          stream->streamDidRemoteStreamAudioMute(nullptr, muteEvent(user));
        } else {
          stream->streamDidRemoteStreamVideoUnMute(nullptr, muteEvent(user));
        }
        if (first != list.end() && !rosterEditedByHost_) {
          EXPECT_EQ((*first)->isAudioMuted, user["audioMuted"].get<bool>()) << "the first record of the id is updated";
          EXPECT_EQ((*first)->isVideoMuted, user["videoMuted"].get<bool>()) << "the first record of the id is updated";
        } else if (first != list.end()) {
          // After a host edit it is open which twin gets the update, so it is enough that one
          // record of the id has both flags.
          const bool updated = std::any_of(list.begin(), list.end(), [&](const auto& rec) {
            return rec && rec->clientId == user["clientId"].get<std::string>() &&
                   rec->isAudioMuted == user["audioMuted"].get<bool>() &&
                   rec->isVideoMuted == user["videoMuted"].get<bool>();
          });
          EXPECT_TRUE(updated) << "a record of the id is updated";
        }
        return "remote mute change";
      }
      case 4: room->didAudioEvents(ownMedia(chance(0.5) ? "Audio Off" : "Audio On")); return "own audio";
      case 5: room->didVideoEvents(ownMedia(chance(0.5) ? "Video Off" : "Video On")); return "own video";
      case 6:
      case 7:
        room->roomDidMessageReceived(r, message("Person " + id, "message " + std::to_string(pick(1000)), id, chance(0.5)));
        return "message from " + id;
      case 8: room->didFloorRequestReceived(floorEvent(id, "Hand")); return "hand raised by " + id;
      case 9: room->didCancelledFloorRequest(floorEvent(id)); return "hand withdrawn by " + id;
      case 10: room->didGrantedFloorRequest(floorEvent(id)); return "floor granted to " + id;
      case 11: room->didDeniedFloorRequest(floorEvent(id)); return "floor denied to " + id;
      case 12: {
        const char* actions[] = {"grantFloor", "denyFloor", "releaseFloor", "other"};
        room->didProcessFloorRequested(processedFloor(actions[pick(4)], id));
        return "floor processed for " + id;
      }
      case 13: {
        const std::string msg = chance(0.7) ? "Success" : "Failed";
        switch (pick(3)) {
          case 0: room->didFloorRequested(floorAnswer(msg)); break;
          case 1: room->didFloorCancelled(floorAnswer(msg)); break;
          default: room->didFloorFinished(floorAnswer(msg)); break;
        }
        return "floor answer " + msg;
      }
      case 14: (chance(0.5) ? room->didhardMute(hardMuteAnswer(static_cast<int>(pick(2)))) : room->didhardUnMute(hardMuteAnswer(0))); return "hard mute answer";
      case 15: (chance(0.5) ? room->roomRecordOn(json::array()) : room->roomRecordOff(json::array())); return "recording";
      case 16: room->didNotifyDeviceUpdate(chance(0.5) ? "Speaker" : "Earpiece"); return "device update";
      case 17: room->roomDidActiveTalkerView(r, ui::View::create()); return "talker view";
      case 18: room->roomDidEventError(r, eventError("failed")); return "event error";
      case 19:
        // Connects on top of the running call without ending it, which replaces the roster and the
        // requests under panels that may be open.
        connectRoom();
        return "the room connects again";
      default: (chance(0.5) ? room->didHardMuteReceived(json::array()) : room->didHardunMuteReceived(json::array())); return "room mute notice";
    }
  }

  std::string malformedEvent() {
    auto room = sdk_.roomDelegate();
    if (!room) return "no delegate";
    auto stream = std::static_pointer_cast<KivStreamDelegate>(view_);
    const auto& r = sdk_.room();
    const KivPayload& p = malformedPayloads()[pick(malformedPayloads().size())];
    using Deliver = std::function<void()>;
    // Any of the 17 payloads can meet any of these 14 callbacks, 238 pairs in all. Nothing is
    // expected of the single pair beyond coming back without a crash and leaving the invariants
    // intact. The index in the step's description is the position here, counted from 0 row by row:
    // 4 is the chat message.
    const Deliver deliveries[] = {
        [&] { room->roomUserDidJoined(r, p); },        [&] { room->roomUserDidDisconnected(r, p); },
        [&] { stream->streamDidRemoteStreamAudioMute(nullptr, p); }, [&] { room->didAudioEvents(p); },
        [&] { room->roomDidMessageReceived(r, p); },   [&] { room->didFloorRequestReceived(p); },
        [&] { room->didGrantedFloorRequest(p); },      [&] { room->didProcessFloorRequested(p); },
        [&] { room->didFloorRequested(p); },           [&] { room->didhardMute(p); },
        [&] { room->roomDidEventError(r, p); },        [&] { room->roomDidError(r, p); },
        [&] { room->didReleasedFloorRequest(p); },     [&] { room->roomRecordOn(p); },
    };
    const size_t i = pick(std::size(deliveries));
    deliveries[i]();
    return "malformed payload to callback " + std::to_string(i);
  }

  std::string touch() {
    // A panel on screen covers the bars: the finger works on the panel most of the time.
    const auto panel = frontPanel();
    // In the remaining 30 of 100 touches the panel is ignored and the finger goes for the bars as
    // if it were not there, so taps on covered buttons are tried as well. The local pointer keeps
    // the panel alive while a tap on it may release the view.
    if (panel && chance(0.7)) {
      if (panel == view_->kivChatView && chance(0.6)) return useChatPanel();
      return tapOnPanel(*panel);
    }
    if (chance(0.15)) return openPanelAndWait();
    switch (pick(6)) {
      case 0:
      case 1: return tapBarButton(view_->bottomView ? view_->bottomView->optionList : KivSetting::ButtonList{}, "bottom");
      case 2:
      case 3: return tapBarButton(view_->topOption ? view_->topOption->optionList : KivSetting::ButtonList{}, "top");
      case 4: {
        // It may land on a menu row's switch.
        const auto hit = ui::testing::tap(window_, anywhere());
        // Noted after the tap, so the row stays excused until the next announcement of its entry
        // or until the menu panel changes.
        if (const auto* entry = hit ? menuEntryOfSwitch(*hit) : nullptr) flipped_.insert(entry);
        return "tap anywhere";
      }
      default: {
        const ui::Point from = anywhere();
        ui::testing::drag(window_, from, anywhere(), 3);
        return "drag";
      }
    }
  }

  // Whole points inside the window as it is turned now: on a screen 390 wide, x runs from 0 to
  // 389.
  ui::Point anywhere() {
    const ui::Size screen = window_->bounds().size;
    return {static_cast<double>(pick(static_cast<size_t>(screen.width))),
            static_cast<double>(pick(static_cast<size_t>(screen.height)))};
  }

  // The frontmost of the call view's panels that is on screen, or null.
  std::shared_ptr<ui::View> frontPanel() const {
    // Panels not yet made are null here and match no subview. The subviews are walked from the
    // back of the list because later ones lie in front of earlier ones.
    const std::shared_ptr<ui::View> panels[] = {view_->kivparticipantView, view_->kivChatView, view_->kivMenuView,
                                                view_->kivReqPopOver, view_->kivAudioMediaView};
    const auto& subviews = view_->subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
      // A closing panel keeps its place at zero size until its animation ends.
      const bool isPanel = std::find(std::begin(panels), std::end(panels), *it) != std::end(panels);
      if (isPanel && (*it)->frame().width() >= 1 && (*it)->frame().height() >= 1) return *it;
    }
    return nullptr;
  }

  // Collects enabled controls depth first. A hidden or fully transparent view ends the search of
  // its whole subtree, while a disabled control is left out but its children are still visited.
  // Whether something covers a control is not looked at; the tap itself finds that out.
  static void controlsIn(const std::shared_ptr<ui::View>& view, std::vector<std::shared_ptr<ui::View>>& out) {
    if (view->isHidden() || view->alpha() < 0.01) return;
    if (auto control = std::dynamic_pointer_cast<ui::Control>(view); control && control->isEnabled()) out.push_back(view);
    for (const auto& sub : view->subviews()) controlsIn(sub, out);
  }

  // The entry of the menu row whose switch this is, or null.
  static const KivMenuOptionObject* menuEntryOfSwitch(const ui::View& control) {
    // Climbs to the nearest enclosing menu row and stops there. Another control in the same row
    // gives null, because just the switch can run ahead of its entry.
    for (auto v = control.superview(); v; v = v->superview()) {
      if (auto row = std::dynamic_pointer_cast<KivMenuTableViewCell>(v)) {
        return row->menuSwitch.get() == &control ? row->menuData().get() : nullptr;
      }
    }
    return nullptr;
  }

  // A finger on one of the panel's controls (its rows' buttons and switches, its own buttons),
  // or somewhere on the panel.
  std::string tapOnPanel(ui::View& panel) {
    // The vector holds its own references, so the control tapped below outlives the tap even when
    // that tap closes the panel or ends the call.
    std::vector<std::shared_ptr<ui::View>> controls;
    for (const auto& sub : panel.subviews()) controlsIn(sub, controls);
    if (controls.empty() && chance(0.6)) {
      runFor(0.8);  // the table fades in once the panel has opened
      return "wait for " + panel.className();
    }
    if (!controls.empty() && chance(0.85)) {
      const auto& control = controls[pick(controls.size())];
      const auto* entry = menuEntryOfSwitch(*control);
      const bool landed = ui::testing::tapView(control);
      if (landed && entry) flipped_.insert(entry);
      return "tap a control of " + panel.className() + (landed ? "" : " (covered)");
    }
    // The tap takes window coordinates, so the panel's bounds are converted first. A side shorter
    // than 1 would be cut to 0 and lead to pick(0), hence the test before the draw.
    const ui::Rect area = panel.convert(panel.bounds(), nullptr);
    if (area.width() < 1 || area.height() < 1) return panel.className() + " has no area";
    const auto hit =
        ui::testing::tap(window_, {area.x() + static_cast<double>(pick(static_cast<size_t>(area.width()))),
                                   area.y() + static_cast<double>(pick(static_cast<size_t>(area.height())))});
    if (const auto* entry = hit ? menuEntryOfSwitch(*hit) : nullptr) flipped_.insert(entry);
    return "tap on " + panel.className();
  }

  // A finger on the button of one of the panels, then the time its opening takes.
  std::string openPanelAndWait() {
    struct Opener {
      bool top;
      long tag;
    };
    // Tags are looked up within one bar, so each opener names its bar along with the tag.
    const Opener openers[] = {{true, rawValue(TopOptions::userList)}, {true, rawValue(TopOptions::menu)},
                              {true, rawValue(TopOptions::requestList)}, {false, rawValue(BottomOptions::groupChat)},
                              {false, rawValue(BottomOptions::audioSwitch)}};
    const Opener& which = openers[pick(std::size(openers))];
    std::shared_ptr<ui::View> bar = which.top ? std::static_pointer_cast<ui::View>(view_->topOption)
                                              : std::static_pointer_cast<ui::View>(view_->bottomView);
    // One branch of each choice is a temporary, so the result is a copy of the list, kept alive by
    // the reference. The loop can go on over it even if a tap makes the kit rebuild its bar.
    const auto& buttons = which.top ? (view_->topOption ? view_->topOption->optionList : KivSetting::ButtonList{})
                                    : (view_->bottomView ? view_->bottomView->optionList : KivSetting::ButtonList{});
    for (const auto& button : buttons) {
      // Host lists may hold several buttons with this tag, or none. Buttons the tap does not reach
      // are passed over, and the first one it lands on ends the search.
      if (button && button->tag() == which.tag && ui::testing::tapView(button)) {
        runFor(1.0);
        return "open the panel of button " + std::to_string(which.tag);
      }
    }
    return "no button " + std::to_string(which.tag) + " to open a panel with";
  }

  std::string tapBarButton(const KivSetting::ButtonList& buttons, const char* bar) {
    if (buttons.empty()) return std::string("no ") + bar + " buttons";
    // The callers pass a temporary copy of the bar's list, so this reference still holds after the
    // tap, when the tag is read for the description, even if the tap ended the call.
    const auto& button = buttons[pick(buttons.size())];

    const bool landed = button && ui::testing::tapView(button);
    return std::string("tap ") + bar + " button " + std::to_string(button ? button->tag() : -1) +
           (landed ? "" : " (covered)");
  }

  std::string useChatPanel() {
    auto panel = view_->kivChatView;
    if (!panel || !panel->textView || !panel->sendButton) return "no chat panel";
    if (chance(0.3)) {
      if (panel->backBTN) ui::testing::tapView(panel->backBTN);
      return "chat back";
    }
    ui::testing::tapView(panel->textView);
    // One text in five is just spaces. Send is tapped either way and no outcome is asserted here;
    // the chat store check afterwards judges what was filed.
    panel->textView->insertText(chance(0.2) ? "   " : "note " + std::to_string(pick(100)));
    ui::testing::tapView(panel->sendButton);
    return "type and send";
  }

  // Whether `after` is `before` without one record whose id is `id` (or unchanged when none has it).
  static bool lostOneWithId(const std::deque<std::shared_ptr<KivParticipantModelObject>>& before,
                            const std::deque<std::shared_ptr<KivParticipantModelObject>>& after, const std::string& id) {
    // With nobody of that id the lists must be equal. Otherwise the first place where they differ
    // must be the missing record, and everything after it must have moved up by one. From a1, b,
    // a2 to a1, b the difference is at place 2, which holds a2, so the loss of the second twin is
    // accepted too.
    if (firstWithId(before, id) == before.end()) return after == before;
    if (after.size() + 1 != before.size()) return false;
    size_t k = 0;
    while (k < after.size() && after[k] == before[k]) ++k;
    // The size test above keeps k below before.size(): it stops at after.size() at the latest,
    // which is the last place of the longer list.
    if (!before[k] || before[k]->clientId != id) return false;
    return std::equal(after.begin() + static_cast<std::ptrdiff_t>(k), after.end(),
                      before.begin() + static_cast<std::ptrdiff_t>(k) + 1);
  }

  // Skips null records. A record without an id does not match the empty id, since an empty
  // optional differs from an empty string. The iterator points into the list passed in, so that
  // list must outlive it unchanged.
  static std::deque<std::shared_ptr<KivParticipantModelObject>>::const_iterator firstWithId(
      const std::deque<std::shared_ptr<KivParticipantModelObject>>& list, const std::string& id) {
    return std::find_if(list.begin(), list.end(), [&](const auto& r) { return r && r->clientId == id; });
  }

  std::string hostCall() {
    auto& settings = KivSetting::shared();
    switch (pick(6)) {
      case 0: settings.updateTopOptionView(ui::Color::rgba(0.1 * pick(10), 0.5, 0.5, 0.9)); return "host top colour";
      case 1: settings.updateBottomOptionView(ui::Color::rgba(0.5, 0.1 * pick(10), 0.5, 1)); return "host bottom colour";
      case 2:
      case 3: {
        KivSetting::ButtonList list;
        // Makes 0 to 4 buttons. An entry may repeat an earlier one, which puts the very same
        // button object into the list twice.
        for (size_t i = pick(5); i > 0; --i) {
          if (!list.empty() && chance(0.2)) {
            list.push_back(list[pick(list.size())]);
            continue;
          }
          auto button = ui::Button::create(ui::ButtonType::custom);
          // Mostly the kit's own tags (1 to 6), now and then one it does not know.
          button->setTag(chance(0.8) ? static_cast<long>(1 + pick(6)) : static_cast<long>(pick(40)) - 20);
          list.push_back(button);
        }
        if (pick(2) == 0) {
          settings.configureTopOptionList(list);
          return "host top list of " + std::to_string(list.size());
        }
        settings.configureBottomOptionList(list);
        return "host bottom list of " + std::to_string(list.size());
      }
      case 4: {
        // The roster is a public member: a host may rearrange it or put its own records in. The
        // kit learns nothing of it, so a participant panel open now keeps what it showed.
        auto& list = view_->participantList;
        // Null when no participant panel is open, which excuses nothing. A panel opened later is
        // another object and is checked in full.
        editedUnderPanel_ = view_->kivparticipantView;
        rosterEditedByHost_ = true;
        switch (pick(4)) {
          case 0: std::reverse(list.begin(), list.end()); break;
          case 1:
            if (!list.empty()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(pick(list.size())));
            break;
          case 2: {
            auto record = KivParticipantModelObject::create();
            record->clientId = person();
            record->name = "Host's own";
            record->role = kRoles[pick(kRoles.size())];
            if (list.empty()) {
              list.push_back(record);
            } else {
              // The new record takes over a place with a random id, so it may become a twin of
              // someone present or carry the empty id.
              list[pick(list.size())] = record;
            }
            break;
          }
          default:
            if (list.size() > 1) std::swap(list.front(), list.back());
            break;
        }
        return "host edits the roster";
      }
      default: {
        size_t n = 0;
        for (const auto& [key, records] : settings.allChatData()) n += records.size();
        return "host reads " + std::to_string(n) + " chat records";
      }
    }
  }

  // --- Invariants ---

  void check(const std::string& what) {
    // The chat store belongs to the settings and outlives the view, so it is checked between calls
    // too. A failed assertion leaves just the one check it is in; the others still run, and the
    // test stops after the step.
    checkChatStore(what);
    if (!view_) return;
    checkParticipantPanel(what);
    checkRequestBadge(what);
    checkGroupBadge(what);
    checkMenuRows(what);
  }

  void checkMenuRows(const std::string& what) {
    auto panel = view_->kivMenuView;
    // Covers the closing of a panel as well as a new one, since the pointer changes in both cases.
    if (panel != lastMenuPanel_) {
      flipped_.clear();  // a new panel builds its rows from the entries as they are
      lastMenuPanel_ = panel;
    }
    if (!panel || !panel->listView || panel->listView->superview() != panel) return;
    for (const auto& cell : panel->listView->visibleCells()) {
      auto row = std::dynamic_pointer_cast<KivMenuTableViewCell>(cell);
      ASSERT_TRUE(row && row->menuData()) << "a menu row without an entry, after: " << what;
      // Looks for the very same entry object, so a row that kept an outdated entry fails even if
      // an equal one has taken its place.
      ASSERT_NE(std::find(view_->moreOptionList.begin(), view_->moreOptionList.end(), row->menuData()),
                view_->moreOptionList.end())
          << "a menu row shows an entry the call view does not hold, after: " << what;
      ++coverage_.menuRows;
      if (flipped_.count(row->menuData().get())) continue;
      ASSERT_EQ(row->menuSwitch->isOn(), row->menuData()->isSelected)
          << "menu row \"" << row->menuData()->name.value_or("") << "\" after: " << what;
    }
  }

  // Compares records by address alone and does not read through the old pointers, which may be
  // dangling by now. With r1 and r2 known, a step may leave r1, r2 and r3, but not r2 and r3. The
  // new set then becomes what the next step must preserve.
  void checkChatStore(const std::string& what) {
    std::set<const KivChatModel*> now;
    for (const auto& [key, records] : KivSetting::shared().allChatData()) {
      ASSERT_FALSE(records.empty()) << "an empty conversation under \"" << key << "\" after: " << what;
      for (const auto& record : records) now.insert(record.get());
      ++coverage_.chatRecords;
    }
    for (const auto* record : stored_) {
      ASSERT_TRUE(now.count(record)) << "a stored chat record was lost after: " << what;
    }
    stored_ = std::move(now);
  }

  void checkParticipantPanel(const std::string& what) {
    auto panel = view_->kivparticipantView;
    if (!panel || !panel->listView) return;
    ++coverage_.participantRows;
    // The table's row count must match the records the panel holds for the section; a mismatch
    // means the records changed without the table being told.
    for (int section = 0; section < 2; ++section) {
      ASSERT_EQ(static_cast<size_t>(panel->listView->numberOfRows(section)), panel->sectionRecords(section).size())
          << "participant panel section " << section << " after: " << what;
    }
    // While it follows the roster, every record it shows is one of the call view's.
    auto& center = ui::NotificationCenter::defaultCenter();
    // No registration for departures means the panel has stopped following the roster, as a panel
    // on its way out may, so it can still show people who have left.
    if (center.registrationCount(panel, userDisconnectedNotification) == 0) return;
    if (panel == editedUnderPanel_) return;
    for (int section = 0; section < 2; ++section) {
      for (const auto& record : panel->sectionRecords(section)) {
        ASSERT_NE(std::find(view_->participantList.begin(), view_->participantList.end(), record),
                  view_->participantList.end())
            << "the participant panel shows a record the call view no longer has, after: " << what;
      }
    }
  }

  void checkRequestBadge(const std::string& what) {
    auto bar = view_->topOption;
    // The badge is judged only while its label sits in the bar and a request button is in the view
    // tree, as a host's own button list may have none.
    if (!bar || !bar->nameLabel || bar->nameLabel->superview() != bar) return;
    const bool hasBadgeButton = std::any_of(bar->optionList.begin(), bar->optionList.end(), [](const auto& b) {
      return b && b->tag() == rawValue(TopOptions::requestList) && b->superview() != nullptr;
    });
    // The requests read at connection reach the badge half a second later.
    if (!hasBadgeButton || ui::MainQueue::main().now() < connectedAt_ + 0.6) return;
    ++coverage_.requestBadge;
    // The count is compared at zero as well: without open requests the label's text must be "0".
    ASSERT_EQ(bar->nameLabel->text(), std::to_string(view_->floorRequests().size()))
        << "request badge after: " << what;
  }

  void checkGroupBadge(const std::string& what) {
    auto bar = view_->bottomView;
    if (!bar || !bar->nameLabel) return;
    // Hidden and shown are both checked, but coverage counts just the shown case, since a badge
    // that stays hidden all along would show nothing about its number.
    if (view_->messageCount < 1) {
      ASSERT_TRUE(bar->nameLabel->isHidden()) << "group badge shown with no unread message, after: " << what;
    } else {
      ASSERT_FALSE(bar->nameLabel->isHidden()) << "group badge hidden after: " << what;
      ++coverage_.groupBadgeShown;
      ASSERT_EQ(bar->nameLabel->text(), std::to_string(view_->messageCount)) << "group badge after: " << what;
    }
  }

  std::mt19937 rng_;
  KivSdkDouble sdk_;
  std::shared_ptr<QuietHost> host_ = std::make_shared<QuietHost>();
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<KivVideoViewClass> view_;
  // Used for identity only; the records belong to the settings store.
  std::set<const KivChatModel*> stored_;
  // Stands for the subscriber in the notification center. Nothing here uses the number it holds.
  std::shared_ptr<int> observer_ = std::make_shared<int>(0);
  ui::Subscription subscription_;
  std::set<const KivMenuOptionObject*> flipped_;
  // Owning the panel keeps its address from being given to a new one, which would then pass for
  // the old panel and leave flipped_ uncleared.
  std::shared_ptr<KivMenuView> lastMenuPanel_;
  std::shared_ptr<KivParticipantListView> editedUnderPanel_;
  bool rosterEditedByHost_ = false;  // since this call view last read a roster
  double connectedAt_ = 0;
  size_t calls_ = 0;
  Coverage coverage_;
};

// Unset and empty both give the fallback. Text that does not begin with a number reads as 0, so
// the trace needs a number such as 1 and not a word.
unsigned envOr(const char* name, unsigned fallback) {
  const char* value = std::getenv(name);
  return value && *value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : fallback;
}

// The settings are shared by the whole process, so the stored chat and button lists of one seed
// would reach the next without a reset on both sides.
class KivStatefulCallTest : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override { resetSharedState(); }
  void TearDown() override { resetSharedState(); }
};

TEST_P(KivStatefulCallTest, InvariantsHoldOverRandomCallHistories) {
  // A seed from the environment replaces the parameter in every instance that runs, so one
  // instance is enough to reproduce a failure.
  const unsigned seed = envOr("KIV_STATEFUL_SEED", GetParam());
  const unsigned steps = envOr("KIV_STATEFUL_STEPS", 10000);
  const bool trace = envOr("KIV_STATEFUL_TRACE", 0) != 0;
  std::string last;
  {
    StatefulCall call(seed);
    for (unsigned i = 0; i < steps; ++i) {
      // Set up before the step runs, when its own description does not exist yet, so a failure
      // names the step by number and the one before it in words.
      SCOPED_TRACE(::testing::Message() << "seed " << seed << ", step " << i << " (previous: " << last << ")");
      last = call.step();
      if (trace) std::fprintf(stderr, "step %u: %s\n", i, last.c_str());
      // Assertions in the checks return from their own function only, so the loop has to look for
      // them here. Failed expectations, such as a wrong roster after a departure, are reported
      // without ending the history.
      if (::testing::Test::HasFatalFailure()) return;
    }
    if (steps < 10000) return;  // a short reproduction run need not reach everything
    EXPECT_GT(call.callsMade(), 1u) << "seed " << seed << ": the history should span several calls";
    const auto& seen = call.coverage();
    EXPECT_GT(seen.participantRows, 0u) << "seed " << seed;
    EXPECT_GT(seen.requestBadge, 0u) << "seed " << seed;
    EXPECT_GT(seen.groupBadgeShown, 0u) << "seed " << seed;
    EXPECT_GT(seen.menuRows, 0u) << "seed " << seed;
    EXPECT_GT(seen.chatRecords, 0u) << "seed " << seed;
    std::printf("seed %u: %zu calls; checked participant rows %zu, request badge %zu, group badge %zu, menu rows %zu\n",
                seed, call.callsMade(), seen.participantRows, seen.requestBadge, seen.groupBadgeShown, seen.menuRows);
  }
}

// The upper end is excluded, so the seeds are 1 to 20, which makes 200000 steps by default. Each
// instance is named after its seed: seed 7 ends in /7.
INSTANTIATE_TEST_SUITE_P(Seeds, KivStatefulCallTest, ::testing::Range(1u, 21u),
                         [](const auto& info) { return std::to_string(info.param); });

}  // namespace
}  // namespace kiv

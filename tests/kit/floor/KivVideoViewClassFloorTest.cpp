// The call view's floor control over the SDK double: join-time hands and the badge, requests
// arriving and ending, the participant's own status and button image, the request panel's
// opening, following and closing, and the panel's touches reaching the SDK.
#include <gtest/gtest.h>

#include <functional>

#include "FloorTestSupport.h"
#include "kit/chrome/KivToastView.h"
#include "ui/core/Log.h"
#include "ui/controls/Bundle.h"

namespace kiv::testing {
namespace {

using Callback = void (KivRoomDelegate::*)(const KivPayload&);
using Strings = std::vector<std::string>;

// Looks at direct subviews only and returns the first toast in drawing order, or null when there
// is none.
std::shared_ptr<KivToastView> toastIn(const ui::View& view) {
  for (const auto& sub : view.subviews())
    if (auto toast = std::dynamic_pointer_cast<KivToastView>(sub)) return toast;
  return nullptr;
}

// --- The moderator's list and badge ---

TEST_F(FloorTest, JoinTimeHandsListTheApprovedFirstAndTheBadgeCountsThemHalfASecondLater) {
  // Connects directly because joinAs would already let 0.1 s pass, and the times below are
  // measured from the connection: "0" at 0.45 s, "3" at 0.55 s.
  showCallView("moderator");
  sdk->connect(connectMetadata("lecture", {participant("me", "Me", "moderator")}, {hand("a", "Ada"), hand("b", "Bob")},
                               {hand("c", "Cy")}));
  // The list is filled at once, with approved hands ahead of raised ones; just the badge waits for
  // the deferred refresh.
  EXPECT_EQ(requests(), (Strings{"a:accepted", "b:accepted", "c:not accepted"}));
  EXPECT_EQ(*view->floorRequests()[2]->name, "Cy");
  runFor(0.45);
  EXPECT_EQ(badge(), "0") << "the bar shows its initial count until the deferred refresh";
  runFor(0.1);
  EXPECT_EQ(badge(), "3");
}

TEST_F(FloorTest, JoinTimeEntriesWithoutATextIdOrNameAreSkipped) {
  joinAs("moderator");
  // Only "ok" has both a text id and a text name. The others lack one, have a number or null in
  // its place, or are not objects at all, and each is passed over without stopping the parse.
  view->parseTheRequestList(nlohmann::json::array({hand("ok", "Ok"), {{"clientId", "x"}}, {{"name", "No id"}},
                                                   {{"clientId", 5}, {"name", "Five"}}, "text", nullptr,
                                                   {{"clientId", "y"}, {"name", nullptr}}}),
                            false);
  // The payload as a whole must be an array. A single well-formed hand outside one adds nothing.
  view->parseTheRequestList(nlohmann::json{{"clientId", "z"}, {"name", "Not a list"}}, true);
  EXPECT_EQ(requests(), (Strings{"ok:not accepted"}));
  runFor(0.5);
  EXPECT_EQ(badge(), "1");
}

TEST_F(FloorTest, ASecondRequestOfAClientCountsTwiceAGrantChangesTheFirstAndLeavingRemovesBoth) {
  joinAs("moderator");
  room().didFloorRequestReceived(floorEvent("a", "Ada"));
  room().didFloorRequestReceived(floorEvent("a", "Ada"));
  room().didFloorRequestReceived(floorEvent("b", "Bob"));
  // Requests are not merged by client, so the badge counts entries and not people: two from Ada
  // and one from Bob make 3.
  EXPECT_EQ(requests(), (Strings{"a:not accepted", "a:not accepted", "b:not accepted"}));
  EXPECT_EQ(badge(), "3");

  room().didGrantedFloorRequest(floorEvent("a"));
  // A grant stops at the first entry with the id and changes its status where it stands, so order
  // and count stay the same.
  EXPECT_EQ(requests(), (Strings{"a:accepted", "a:not accepted", "b:not accepted"}));
  EXPECT_EQ(badge(), "3") << "granted requests still count";

  // A departure differs from a grant here: it removes each entry of the client, the granted and
  // the waiting one, and takes the badge from 3 to 1.
  room().roomUserDidDisconnected(sdk->room(), userEvent(participant("a", "Ada")));
  EXPECT_EQ(requests(), (Strings{"b:not accepted"}));
  EXPECT_EQ(badge(), "1");
}

// Before the join-time refresh (half a second after the connection) the badge still reads "0";
// an update that matches no request refreshes it all the same.
TEST_F(FloorTest, AnUpdateThatMatchesNoRequestStillRefreshesTheBadge) {
  // Pointers to the delegate's methods let the same steps run for each callback, with the name
  // kept for the failure trace.
  const std::pair<const char*, Callback> updates[] = {
      {"granted", &KivRoomDelegate::didGrantedFloorRequest},
      {"finished", &KivRoomDelegate::didFinishedFloorRequest},
      {"cancelled", &KivRoomDelegate::didCancelledFloorRequest},
      {"denied", &KivRoomDelegate::didDeniedFloorRequest},
      {"released", &KivRoomDelegate::didReleasedFloorRequest},
  };
  for (const auto& [name, callback] : updates) {
    SCOPED_TRACE(name);
    // joinAs runs for 0.1 s only, well before the refresh at half a second, so the badge still
    // shows its initial text.
    joinAs("moderator", {hand("b", "Bob")}, {hand("a", "Ada")});
    ASSERT_EQ(badge(), "0");
    (room().*callback)(floorEvent("nobody"));
    EXPECT_EQ(requests(), (Strings{"b:accepted", "a:not accepted"}));
    // No time has passed since the callback, so this refresh comes from the update itself and not
    // from the one deferred at the join.
    EXPECT_EQ(badge(), "2");
    // Gives the next round a new view and shared state. The final SetUp leaves a complete fixture
    // for the TearDown that gtest runs after the test.
    TearDown();
    SetUp();
  }
}

// The bar writes "0" on its badge when it first lays its buttons out, 0.1 s after it is made; a
// hand raised before that is still counted afterwards.
TEST_F(FloorTest, AHandRaisedBeforeTheBarIsLaidOutStaysCounted) {
  showCallView("moderator");
  sdk->connect(connectMetadata("lecture", {participant("me", "Me", "moderator")}));
  // Arrives before the bar's first layout at 0.1 s, whose "0" would wipe out a count written to
  // the badge now. The count has to be written again after that layout.
  room().didFloorRequestReceived(floorEvent("a", "Ada"));
  runFor(0.1);
  EXPECT_EQ(badge(), "1");
  // Also passes the join-time refresh, which must arrive at the same count and not add to it.
  runFor(1.0);
  EXPECT_EQ(badge(), "1");
}

TEST_F(FloorTest, DeparturesInAGroupRoomKeepTheRequests) {
  // The room mode is what matters here: the same departure in a lecture room removes the client's
  // requests.
  joinAs("moderator", {}, {hand("a", "Ada")}, "group");
  room().roomUserDidDisconnected(sdk->room(), userEvent(participant("a", "Ada")));
  EXPECT_EQ(requests(), (Strings{"a:not accepted"}));
}

TEST_F(FloorTest, EndingCallbacksRemoveOnlyTheFirstRequestOfTheClient) {
  const std::pair<const char*, Callback> endings[] = {
      {"finished", &KivRoomDelegate::didFinishedFloorRequest},
      {"cancelled", &KivRoomDelegate::didCancelledFloorRequest},
      {"denied", &KivRoomDelegate::didDeniedFloorRequest},
      {"released", &KivRoomDelegate::didReleasedFloorRequest},
  };
  for (const auto& [name, callback] : endings) {
    SCOPED_TRACE(name);
    // Ada is listed twice, so ending one of her requests leaves Bob's and her second: two entries
    // and a badge of "2".
    joinAs("moderator", {hand("b", "Bob")}, {hand("a", "Ada"), hand("a", "Ada")});
    (room().*callback)(floorEvent("a"));
    EXPECT_EQ(requests(), (Strings{"b:accepted", "a:not accepted"}));
    EXPECT_EQ(badge(), "2");
    (room().*callback)(floorEvent("nobody"));
    // An ending for an unknown client must not remove some other entry, such as the first or the
    // last.
    EXPECT_EQ(requests().size(), 2u);
    TearDown();
    SetUp();
  }
}

TEST_F(FloorTest, ProcessedAnswersAreFollowedOnlyOnceAPanelWasOpened) {
  joinAs("moderator", {}, {hand("a", "Ada"), hand("b", "Bob"), hand("c", "Cy")});
  runFor(0.5);
  // The answer is well formed and matches a request. It is ignored because the call view holds no
  // panel yet.
  room().didProcessFloorRequested(processedFloor("grantFloor", "a"));
  EXPECT_EQ(requests(), (Strings{"a:not accepted", "b:not accepted", "c:not accepted"})) << "no panel was ever opened";

  auto panel = openPanel();
  ASSERT_TRUE(panel);
  // The call view keeps its panel after closing it, so "opened once" goes on holding and the
  // answers below are followed with nothing on screen.
  view->closeRequestPopOver();
  runFor(1.0);
  ASSERT_FALSE(panel->superview()) << "closed";

  room().didProcessFloorRequested(processedFloor("grantFloor", "a"));
  // An action that is not one of grant, deny or release leaves the request alone, although its
  // client id matches.
  room().didProcessFloorRequested(processedFloor("muteFloor", "b"));
  EXPECT_EQ(requests(), (Strings{"a:accepted", "b:not accepted", "c:not accepted"}));
  room().didProcessFloorRequested(processedFloor("denyFloor", "b"));
  room().didProcessFloorRequested(processedFloor("releaseFloor", "a"));
  // The denial removes Bob's entry and the release removes Ada's granted one, so one waiting
  // request is left.
  EXPECT_EQ(requests(), (Strings{"c:not accepted"}));
  EXPECT_EQ(badge(), "1");
  EXPECT_EQ(describe(panel->requestsList), (Strings{"c:not accepted"})) << "the closed panel's list follows too";
}

TEST_F(FloorTest, MalformedFloorPayloadsChangeNothing) {
  joinAs("moderator", {}, {hand("a", "Ada")});
  // Processed answers are ignored until a panel has been opened. Without this step those payloads
  // would be dropped for that reason and their shape would never be tested.
  openPanel();
  // A status other than the initial one, so a callback that took a bad payload for a failed answer
  // and reset it to "noRequest" would be caught.
  view->currentFloorStatus = "waitForApproval";
  const std::vector<KivPayload> bad = {
      std::nullopt,
      nlohmann::json::array(),
      nlohmann::json::array({5}),
      hand("a", "Ada"),  // a dictionary, not wrapped in an array
      first({{"clientId", 7}, {"name", "Ada"}, {"msg", 1}}),
      first({{"name", "Ada"}}),
      first({{"request", "grantFloor"}}),
      first({{"request", {{"params", {{"action", "denyFloor"}}}}}}),
      first({{"request", {{"params", {{"clientId", "a"}}}}}}),
      first({{"request", {{"params", {{"action", 3}, {"clientId", "a"}}}}}}),
  };
  // Each callback gets every payload, including shapes meant for another one, since each must
  // check what it reads for itself.
  const Callback callbacks[] = {&KivRoomDelegate::didFloorRequestReceived, &KivRoomDelegate::didFinishedFloorRequest,
                                &KivRoomDelegate::didCancelledFloorRequest, &KivRoomDelegate::didGrantedFloorRequest,
                                &KivRoomDelegate::didDeniedFloorRequest,    &KivRoomDelegate::didReleasedFloorRequest,
                                &KivRoomDelegate::didProcessFloorRequested, &KivRoomDelegate::didFloorRequested,
                                &KivRoomDelegate::didFloorCancelled,        &KivRoomDelegate::didFloorFinished};
  // The capture has to be in place, and at debug level, before the loop, as the messages about
  // ignored payloads are logged at that level.
  ui::log::ScopedLogCapture log(ui::log::Level::debug);
  for (const auto callback : callbacks)
    for (const auto& payload : bad) (room().*callback)(payload);
  // Ten callbacks times ten payloads means at least 100 messages. More are allowed, because one
  // payload may be reported more than once.
  EXPECT_GE(log.count("ignored"), std::size(callbacks) * bad.size()) << "each one says why, at debug level";
  EXPECT_EQ(requests(), (Strings{"a:not accepted"}));
  EXPECT_EQ(describe(view->kivReqPopOver->requestsList), (Strings{"a:not accepted"}));
  EXPECT_EQ(view->currentFloorStatus, "waitForApproval");
}

// --- The participant's own floor ---

struct StatusCase {
  // The status before the callback. A row sets it directly, so rows do not depend on the ones
  // before them.
  const char* from;
  Callback callback;
  nlohmann::json payload;
  // The status and the image's file name expected afterwards. They are listed separately because
  // both must change together.
  const char* to;
  const char* image;
};

TEST_F(FloorTest, TheParticipantsStatusAndButtonImageFollowEveryAnswer) {
  const StatusCase cases[] = {
      {"noRequest", &KivRoomDelegate::didFloorRequested, floorAnswer("Success"), "waitForApproval", "cancelRaise"},
      {"waitForApproval", &KivRoomDelegate::didFloorRequested, floorAnswer("Failure"), "noRequest", "raiseHand"},
      {"waitForApproval", &KivRoomDelegate::didFloorCancelled, floorAnswer("Success"), "noRequest", "raiseHand"},
      {"noRequest", &KivRoomDelegate::didFloorCancelled, floorAnswer("Failure"), "waitForApproval", "cancelRaise"},
      {"accepted", &KivRoomDelegate::didFloorFinished, floorAnswer("Success"), "noRequest", "raiseHand"},
      {"accepted", &KivRoomDelegate::didFloorFinished, floorAnswer("Failure"), "accepted", "finishedRaise"},
      {"waitForApproval", &KivRoomDelegate::didGrantedFloorRequest, floorEvent("me"), "accepted", "finishedRaise"},
      {"waitForApproval", &KivRoomDelegate::didDeniedFloorRequest, floorEvent("me"), "noRequest", "raiseHand"},
      {"accepted", &KivRoomDelegate::didReleasedFloorRequest, floorEvent("me"), "noRequest", "raiseHand"},
  };
  joinAs("participant");
  ASSERT_EQ(floorImage(), "raiseHand");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    // The status and the button are both put into the starting state, so that a stale image from
    // the previous row cannot pass as the expected one.
    view->currentFloorStatus = c.from;
    view->changeStatusForRequestFloor(c.from);
    (room().*c.callback)(c.payload);
    EXPECT_EQ(view->currentFloorStatus, c.to);
    EXPECT_EQ(floorImage(), c.image);
  }
}

TEST_F(FloorTest, TheFloorButtonAsksByStatusAndChangesNothingItself) {
  // Each status has its own command. A status the view does not know, here "odd", is handled like
  // a waiting one and cancels.
  const std::pair<const char*, const char*> cases[] = {
      {"noRequest", "requestFloor"}, {"waitForApproval", "cancelFloor"}, {"accepted", "finishFloor"}, {"odd", "cancelFloor"}};
  joinAs("participant");
  for (const auto& [status, call] : cases) {
    SCOPED_TRACE(status);
    view->currentFloorStatus = status;
    view->changeStatusForRequestFloor(status);
    // Remembered before the touch, so the check below also holds for "odd", for which no
    // particular image is expected.
    const std::string image = floorImage();
    sdk->clearCalls();
    ASSERT_TRUE(ui::testing::tapView(topButton(TopOptions::requestFloor)));
    // Exactly one command goes out. Status and image stay as they are until the SDK's answer comes
    // back through the delegate, so a refused command needs no undoing.
    EXPECT_EQ(sdk->commandNames(), (Strings{call}));
    EXPECT_EQ(view->currentFloorStatus, status);
    EXPECT_EQ(floorImage(), image);
  }
}

TEST_F(FloorTest, AGrantReachesOnlyTheStateOfTheReceiversRole) {
  joinAs("moderator", {}, {hand("a", "Ada")});
  room().didGrantedFloorRequest(floorEvent("a"));
  // A moderator's own status does not move; the grant is applied to the request list.
  EXPECT_EQ(view->currentFloorStatus, "noRequest");
  EXPECT_EQ(requests(), (Strings{"a:accepted"}));
  TearDown();
  SetUp();

  joinAs("participant", {}, {hand("a", "Ada")});
  room().didGrantedFloorRequest(floorEvent("a"));
  // For a participant it is the other way round: the status changes and the listed request keeps
  // "not accepted".
  EXPECT_EQ(view->currentFloorStatus, "accepted");
  EXPECT_EQ(requests(), (Strings{"a:not accepted"}));
}

TEST_F(FloorTest, WithoutTheKitsBundleTheButtonKeepsItsImage) {
  joinAs("participant");
  // Cleared after joining, because the button needs the bundle for its first image. When the new
  // image cannot be found the old one stays, while the status still moves on.
  ui::Bundle::clearFrameworks();
  room().didFloorRequested(floorAnswer("Success"));
  EXPECT_EQ(view->currentFloorStatus, "waitForApproval");
  EXPECT_EQ(floorImage(), "raiseHand");
}

TEST_F(FloorTest, WithoutARoomTheFloorActionsCallNothing) {
  showCallView("moderator");
  // Showing the view may already have sent commands; they are dropped so that the final check
  // covers the floor actions alone.
  sdk->clearCalls();
  view->didTapRequestFloor();
  view->acceptRequest("a");
  view->denyRequest("a");
  view->releaseRequest("a");
  // Must also cope with there being no top bar, and so no button to give an image to.
  view->changeStatusForRequestFloor("accepted");  // no bar either
  EXPECT_TRUE(sdk->commandNames().empty());
}

// --- The request panel ---

TEST_F(FloorTest, NoRequestsShowsAToastForOneSecondAndOpensNothing) {
  joinAs("moderator");
  ASSERT_TRUE(ui::testing::tapView(topButton(TopOptions::requestList)));
  auto toast = toastIn(*view);
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->textLabel()->text(), "No Request Found");
  // With an empty list no panel object is made at all, so processed answers go on being ignored
  // after this touch.
  EXPECT_FALSE(view->kivReqPopOver);
  runFor(1.0 + KivToastView::fadeDuration + 0.01);
  EXPECT_FALSE(toast->superview());
}

TEST_F(FloorTest, ThePanelGrowsFromTheCentreAndRevealsItsTableAfterSevenTenths) {
  joinAs("moderator", {hand("a", "Ada")}, {hand("b", "Bob")});
  ASSERT_TRUE(ui::testing::tapView(topButton(TopOptions::requestList)));
  auto panel = view->kivReqPopOver;
  ASSERT_TRUE(panel);
  // No simulated time passes between the touch and this reading, so it is the moment the opening
  // animation starts.
  const double start = ui::MainQueue::main().now();
  EXPECT_EQ(panel->superview(), view);
  EXPECT_EQ(view->subviews().back(), panel) << "on top of the call screen";
  // The window is 390 x 844, so its centre is (195, 422), where the panel starts with no size.
  // frame() already reports the final rectangle while the animation is still to run.
  EXPECT_EQ(panel->presentationFrame(start), ui::Rect(195, 422, 0, 0));
  EXPECT_EQ(panel->frame(), view->bounds());
  EXPECT_EQ(describe(panel->requestsList), requests());
  // The panel has its own list but shares the request objects, so a status changed on one is
  // visible through both.
  EXPECT_EQ(panel->requestsList[0], view->floorRequests()[0]) << "the same request objects";

  // Checks on either side of 0.7 s: the table exists but is transparent at 0.65 s and is opaque at
  // 0.75 s.
  runFor(0.65);
  ASSERT_TRUE(panel->listView);
  EXPECT_EQ(panel->listView->alpha(), 0);
  runFor(0.1);
  EXPECT_EQ(panel->listView->alpha(), 1);
  window->layoutIfNeeded();
  // Two rows of 50 make a height of 100, centred at (844 - 100) / 2 = 372. A margin of 15 on each
  // side leaves 390 - 30 = 360 for the width.
  EXPECT_EQ(panel->listView->frame(), ui::Rect(15, 372, 360, 100));
}

TEST_F(FloorTest, ThePanelFollowsArrivalsAndDeparturesAndClosesWhenTheLastGoes) {
  joinAs("moderator", {}, {hand("a", "Ada")});
  auto panel = openPanel();
  ASSERT_TRUE(panel && panel->listView);
  room().didFloorRequestReceived(floorEvent("b", "Bob"));
  room().didFloorRequestReceived(floorEvent("b", "Bob"));
  window->layoutIfNeeded();
  // Three rows of 50, counting both of Bob's requests. When he leaves, both go and the height
  // falls to 50.
  EXPECT_EQ(panel->listView->frame().height(), 150);
  EXPECT_EQ(panel->listView->numberOfRows(0), 3);

  room().roomUserDidDisconnected(sdk->room(), userEvent(participant("b", "Bob")));
  window->layoutIfNeeded();
  EXPECT_EQ(describe(panel->requestsList), (Strings{"a:not accepted"}));
  EXPECT_EQ(panel->listView->frame().height(), 50);

  // Removes the last request, which closes the panel without a touch.
  room().didDeniedFloorRequest(floorEvent("a"));
  EXPECT_FALSE(panel->listView->superview()) << "the table leaves at once";
  runFor(0.5);
  EXPECT_EQ(panel->superview(), view) << "still shrinking";
  // frame() holds the end of the shrinking animation from its start, so the superview is what
  // tells whether the panel is still there.
  EXPECT_EQ(panel->frame(), ui::Rect(195, 422, 0, 0));
  runFor(0.5);
  EXPECT_FALSE(panel->superview());
  // Keeping the pointer lets the closed panel go on receiving list changes until a new one
  // replaces it.
  EXPECT_EQ(view->kivReqPopOver, panel) << "kept after closing";
  EXPECT_EQ(badge(), "0");
}

TEST_F(FloorTest, GrantingTheOnlyRequestShowsReleaseAndKeepsThePanelOpen) {
  joinAs("moderator", {}, {hand("a", "Ada")});
  auto panel = openPanel();
  ASSERT_TRUE(panel);
  // A granted request stays in the list, so the list is not empty and the panel has no reason to
  // close; its row changes from accept to release.
  room().didGrantedFloorRequest(floorEvent("a"));
  runFor(0.5);
  window->layoutIfNeeded();
  auto cell = row(*panel, 0);
  ASSERT_TRUE(cell);
  EXPECT_FALSE(cell->releaseButton->isHidden());
  EXPECT_TRUE(cell->acceptButton->isHidden());
  EXPECT_EQ(panel->superview(), view);
}

TEST_F(FloorTest, RowTouchesReachTheSdkWithTheClientIdAndLeaveTheListsToItsAnswer) {
  joinAs("moderator", {hand("b", "Bob")}, {hand("a", "Ada")});
  auto panel = openPanel();
  ASSERT_TRUE(panel);
  // Approved hands come first, so Bob's granted request is row 0 and Ada's waiting one row 1.
  auto granted = row(*panel, 0);
  auto waiting = row(*panel, 1);
  ASSERT_TRUE(granted && waiting);
  sdk->clearCalls();
  ASSERT_TRUE(ui::testing::tapView(waiting->acceptButton));
  ASSERT_TRUE(ui::testing::tapView(waiting->denyButton));
  ASSERT_TRUE(ui::testing::tapView(granted->releaseButton));
  EXPECT_EQ(sdk->commands(), (std::vector<SdkCall>{{"grantFloor", {"a"}}, {"denyFloor", {"a"}}, {"releaseFloor", {"b"}}}));
  // The touches just send commands. The lists change when the SDK reports the result, so a command
  // that fails leaves them correct.
  EXPECT_EQ(requests(), (Strings{"b:accepted", "a:not accepted"}));
  EXPECT_EQ(panel->superview(), view) << "touching a button does not close the panel";
}

TEST_F(FloorTest, TappingTheDimmedAreaClosesThePanel) {
  joinAs("moderator", {}, {hand("a", "Ada")});
  auto panel = openPanel();
  ASSERT_TRUE(panel);
  // One row makes the table 50 high, from y = 397 to 447, so a touch at y = 200 lands on the
  // dimmed area above it.
  ui::testing::tap(window, {195, 200});
  EXPECT_FALSE(panel->listView->superview());
  runFor(1.0);
  EXPECT_FALSE(panel->superview());
  EXPECT_EQ(requests(), (Strings{"a:not accepted"})) << "closing drops no request";
}

// The next opening takes up the rows the closed panel left: each shows its own request, one
// granted while the panel was closed among them, and its touches reach the SDK through the new
// panel.
TEST_F(FloorTest, AReopenedPanelShowsItsRequestsInTheRowsOfTheClosedOne) {
  joinAs("moderator", {hand("b", "Bob")}, {hand("a", "Ada"), hand("c", "Cy"), hand("d", "Di")});
  auto first = openPanel();
  ASSERT_TRUE(first && first->listView);
  ui::testing::tap(window, {195, 200});
  runFor(1.0);
  ASSERT_FALSE(first->superview());
  // The closed panel's table still holds its rows (those shown and those pooled) until the next
  // opening takes them.
  const size_t made = first->listView->createdCellCount();
  ASSERT_GE(made, 4u);
  // Weak pointers do not keep the cells alive, so an expired one below would mean that the row was
  // thrown away and not reused.
  std::vector<std::weak_ptr<ui::TableViewCell>> before;
  for (const auto& cell : first->listView->visibleCells()) before.push_back(cell);
  // Granted while the panel is closed: the reused row for Cy may last have shown another state,
  // and has to be filled again from the request.
  room().didGrantedFloorRequest(floorEvent("c"));

  auto next = openPanel();
  // Opening again makes a new panel object and does not bring the closed one back.
  ASSERT_TRUE(next && next != first && next->listView);
  ASSERT_EQ(next->listView->numberOfRows(0), 4);
  for (int r = 0; r < 4; ++r) {
    auto cell = row(*next, r);
    ASSERT_TRUE(cell) << r;
    const auto& request = next->requestsList[static_cast<size_t>(r)];
    // Compared by pointer: the row must hold the very request of the new panel's list, not the one
    // it had before being reused.
    EXPECT_EQ(cell->reqData(), request) << r;
    EXPECT_EQ(cell->nameLabel->text(), request->name.value_or("")) << r;
    const bool granted = request->status == "accepted";
    EXPECT_EQ(cell->releaseButton->isHidden(), !granted) << *request->clientID;
    EXPECT_EQ(cell->acceptButton->isHidden(), granted) << *request->clientID;
    EXPECT_EQ(cell->superview(), next->listView);
  }
  // Its four rows came from the closed panel's: the rest are still kept, none was made anew.
  EXPECT_EQ(view->spareRequestRows->size(), made - 4);
  // Its rows were taken over, so the old table must no longer list them; a cell can belong to one
  // table at a time.
  EXPECT_TRUE(first->listView->visibleCells().empty());
  for (const auto& cell : before) EXPECT_FALSE(cell.expired()) << "a row of the closed panel is kept or shown";
  EXPECT_EQ(requests(), (Strings{"b:accepted", "a:not accepted", "c:accepted", "d:not accepted"}));
  sdk->clearCalls();
  // Row 2 is Cy's granted request and row 3 Di's waiting one. A reused button still tied to its
  // former row or panel would send the wrong id or nothing.
  ASSERT_TRUE(ui::testing::tapView(row(*next, 2)->releaseButton));
  ASSERT_TRUE(ui::testing::tapView(row(*next, 3)->acceptButton));
  EXPECT_EQ(sdk->commands(), (std::vector<SdkCall>{{"releaseFloor", {"c"}}, {"grantFloor", {"d"}}}));
}

// Each change of the request list, made once before the panel opens and once while it is open:
// the panel opens with the call view's list, follows what the call view tells it, and keeps its
// own list when the host edits the call view's alone. A panel replaced by a new one keeps the
// list it had.
TEST_F(FloorTest, ThePanelOpensWithTheCallViewsListAndKeepsItsOwnCopy) {
  struct Change {
    const char* what;
    // Called with round 0 before the panel opens and 1 while it is open. Each round works on
    // different ids, so the second never finds its target already gone.
    std::function<void(int round)> make;
    bool toldToPanel;  // the call view passes it on to an open panel
  };
  // A few hundred hands: every hundredth is "a"'s and the fiftieth after it "b"'s; "h3" is
  // listed twice.
  auto id = [](int round, int base) { return "h" + std::to_string(base + 200 * round); };
  // id moves the base up by 200 a round: base 3 gives "h3", then "h203". The raise starts at 700,
  // beyond the 600 hands of the join, so its ids are new to the list.
  const Change changes[] = {
      {"raise", [&](int round) { room().didFloorRequestReceived(floorEvent(id(round, 700), "Late")); }, true},
      {"grant", [&](int round) { room().didGrantedFloorRequest(floorEvent(id(round, 3))); }, true},
      {"grant answered", [&](int round) { room().didProcessFloorRequested(processedFloor("grantFloor", id(round, 301))); }, true},
      {"deny", [&](int round) { room().didDeniedFloorRequest(floorEvent(id(round, 3))); }, true},
      {"deny answered", [&](int round) { room().didProcessFloorRequested(processedFloor("denyFloor", id(round, 5))); }, true},
      {"release", [&](int round) { room().didReleasedFloorRequest(floorEvent(id(round, 399))); }, true},
      {"release answered", [&](int round) { room().didProcessFloorRequested(processedFloor("releaseFloor", id(round, 257))); }, true},
      {"cancel", [&](int round) { room().didCancelledFloorRequest(floorEvent(id(round, 256))); }, true},
      {"finish", [&](int round) { room().didFinishedFloorRequest(floorEvent(id(round, 1))); }, true},
      {"leave",
       [&](int round) {
         // Each of these two clients has six of the 600 hands, spread over the whole list, so a
         // departure removes entries from many places at once.
         room().roomUserDidDisconnected(sdk->room(), userEvent(round == 0 ? participant("a", "Ada") : participant("b", "Bob")));
       },
       true},
      {"host adds",
       [&](int round) {
         // Goes straight to the call view's own method, not through a room event, and so is not
         // passed on to an open panel.
         auto request = KivRequestModel::create();
         request->clientID = id(round, 900);
         request->name = "Host's";
         request->status = "not accepted";
         view->getRequestsList({request});
       },
       false},
      {"host removes", [&](int round) { view->removeReqiestList(id(round, 7)); }, false},
      {"host ends", [&](int round) { view->updateRequest(id(round, 9), "deny"); }, false},
  };
  std::vector<nlohmann::json> hands;
  // Number 451 becomes a second "h3", so round 0 of the grant and the denial meets a duplicate and
  // must touch the first one only.
  for (int i = 0; i < 600; ++i) hands.push_back(hand(i % 100 == 0 ? "a" : i % 100 == 50 ? "b" : i == 451 ? "h3" : "h" + std::to_string(i), "Hand"));
  for (const auto& change : changes) {
    SCOPED_TRACE(change.what);
    joinAs("moderator", {}, hands);
    // Kept as text, because comparing with the live list after the change would compare it with
    // itself.
    const std::vector<std::string> atJoin = requests();
    change.make(0);
    // Each round of the loop begins with a new call view that has never had a panel, so an
    // answered change has no effect at round 0 and takes effect at round 1.
    if (std::string_view(change.what).ends_with("answered")) {
      EXPECT_EQ(requests(), atJoin) << "answers are followed only once a panel was opened";
    } else {
      EXPECT_NE(requests(), atJoin) << "the change is made";
    }
    auto panel = openPanel();
    ASSERT_TRUE(panel && panel->listView);
    // Checked as lists and also as text, so that the id and the status of each entry are covered
    // too.
    EXPECT_TRUE(panel->requestsList == view->floorRequests());
    EXPECT_EQ(describe(panel->requestsList), requests());
    EXPECT_EQ(panel->listView->numberOfRows(0), static_cast<int>(requests().size()));

    const std::vector<std::string> opened = describe(panel->requestsList);
    // A separate vector of the same objects. It does not move with the panel's list, and it keeps
    // the requests alive for the comparison after the change.
    const std::vector<std::shared_ptr<KivRequestModel>> openedObjects(panel->requestsList.begin(), panel->requestsList.end());
    change.make(1);
    EXPECT_NE(requests(), opened) << "the change is made";
    if (change.toldToPanel) {
      EXPECT_TRUE(panel->requestsList == view->floorRequests());
      EXPECT_EQ(describe(panel->requestsList), requests());
    } else {
      EXPECT_TRUE(panel->requestsList == openedObjects) << "the panel's copy does not see the host's edit";
      // Confirms that the two lists really part here, so the check above is not passing merely
      // because the host's edit did nothing.
      EXPECT_FALSE(panel->requestsList == view->floorRequests());
    }

    // Opened again: the host's edits are there; the panel it replaces keeps its list.
    view->closeRequestPopOver();
    runFor(1.0);
    // Taken after the closing has ended, as the closed panel still follows the call view until it
    // is replaced.
    const std::vector<std::shared_ptr<KivRequestModel>> replaced(panel->requestsList.begin(), panel->requestsList.end());
    auto again = openPanel();
    ASSERT_TRUE(again && again != panel);
    EXPECT_TRUE(again->requestsList == view->floorRequests());
    // The first change is the raise, and round 2 gives it "h1100". Together with the denial of
    // "h11", an id no other change uses, it makes one addition and one removal.
    changes[0].make(2);
    room().didDeniedFloorRequest(floorEvent("h11"));
    EXPECT_TRUE(again->requestsList == view->floorRequests());
    EXPECT_EQ(describe(again->requestsList), requests());
    // The new panel got both changes and the old one neither. Storage still shared between their
    // lists would show up here as a difference.
    EXPECT_TRUE(panel->requestsList == replaced) << "no longer told, and sharing nothing it sees change";
    TearDown();
    SetUp();
  }
}

}  // namespace
}  // namespace kiv::testing

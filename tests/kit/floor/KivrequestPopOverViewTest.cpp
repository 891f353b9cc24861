// The floor-request panel and its rows on their own, with a recording delegate: the table's
// size rule, updates before and after the table exists, the closing rule, forwarding, rows'
// layout and reuse.
#include <gtest/gtest.h>

#include "kit/floor/KivRequestTableViewCell.h"
#include "kit/floor/KivrequestPopOverView.h"
#include "kit/settings/KivRequestModel.h"
#include "ui/core/Log.h"
#include "ui/core/MainQueue.h"
#include "ui/core/Window.h"
#include "ui/layout/LayoutEngine.h"
#include "ui/testing/StateReset.h"
#include "ui/testing/Touch.h"

namespace kiv {
namespace {

using Request = std::shared_ptr<KivRequestModel>;
using Strings = std::vector<std::string>;

// Builds a waiting request unless the caller passes another status.
Request request(const std::string& id, const std::string& name, const std::string& status = "not accepted") {
  auto r = KivRequestModel::create();
  r->clientID = id;
  r->name = name;
  r->status = status;
  return r;
}

// Stands in for the call view. Each call is stored as a verb and the client id, so one comparison
// checks the calls, their order and their number.
struct RecordingOwner : KivRequestPopOverDelegates {
  void closeRequestPopOver() override { calls.push_back("close"); }
  void acceptRequest(const std::string& id) override { calls.push_back("accept " + id); }
  void denyRequest(const std::string& id) override { calls.push_back("deny " + id); }
  void releaseRequest(const std::string& id) override { calls.push_back("release " + id); }
  Strings calls;
};

// Stands in for the panel as a row's delegate. Its verbs are in the past tense, which tells a
// row's reports from the panel's requests to its owner.
struct RecordingPanel : KivFloorRequestDelegate {
  void floorRequestAccepted(const std::string& id) override { calls.push_back("accepted " + id); }
  void floorRequestDenied(const std::string& id) override { calls.push_back("denied " + id); }
  void floorRequestReleased(const std::string& id) override { calls.push_back("released " + id); }
  Strings calls;
};

class RequestPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main queue and the layout engine are shared by the whole process, so they are reset
    // before and after each test; otherwise work scheduled by one test could run in the next.
    ui::testing::resetMainQueue();
    ui::testing::resetLayoutEngine();
    owner = std::make_shared<RecordingOwner>();
  }
  void TearDown() override {
    panel.reset();
    window.reset();
    ui::testing::resetMainQueue();
    ui::testing::resetLayoutEngine();
  }

  // A panel over a window of that width, sized as the call view sizes it, its table built.
  void open(std::vector<Request> requests, double width = 390) {
    window = ui::Window::create({width, 844}, {47, 0, 34, 0});
    panel = KivrequestPopOverView::create(std::move(requests), owner);
    window->addSubview(panel);
    panel->setFrame(window->bounds());
    // The panel builds its table from the main queue and not during creation, so some time has to
    // pass before listView exists.
    ui::MainQueue::main().runFor(0.1);
    // A failed assertion leaves open() alone; the calling test goes on.
    ASSERT_TRUE(panel->listView);
    // Shows the table at once, so the tests need not wait for its reveal.
    panel->listView->setAlpha(1);
    window->layoutIfNeeded();
  }

  // Gives null for a row that is not on screen, as well as for a cell of another type.
  std::shared_ptr<KivRequestTableViewCell> row(int index) const {
    return std::dynamic_pointer_cast<KivRequestTableViewCell>(panel->listView->cellForRow(ui::IndexPath(index, 0)));
  }
  // Reads the ids without a check, so each request in the list must have one.
  Strings names() const {
    Strings out;
    for (const auto& r : panel->requestsList) out.push_back(*r->clientID);
    return out;
  }

  std::shared_ptr<RecordingOwner> owner;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<KivrequestPopOverView> panel;
};

TEST_F(RequestPanelTest, TableHeightIsFiftyPerRequestUpToTwoHundredFifty) {
  // The height is 50 times the count, capped at 250: five requests reach the cap exactly, and six
  // would need 300 but still get 250.
  const std::pair<size_t, double> cases[] = {{0, 0}, {1, 50}, {5, 250}, {6, 250}, {40, 250}};
  for (const auto& [count, height] : cases) EXPECT_EQ(KivrequestPopOverView::listHeight(count), height) << count;
}

TEST_F(RequestPanelTest, TableIsCentredAndThirtyNarrowerUpToThreeHundredSeventy) {
  // The width is the window's less 30, capped at 370. A width of 400 meets the cap exactly; 414
  // would give 384 and is cut to 370, which leaves 22 points on each side.
  const std::pair<double, double> cases[] = {{375, 345}, {390, 360}, {400, 370}, {414, 370}, {768, 370}};
  for (const auto& [width, expected] : cases) {
    SCOPED_TRACE(width);
    open({request("a", "Ada"), request("b", "Bob")}, width);
    EXPECT_EQ(panel->listView->frame(), ui::Rect((width - expected) / 2, (844 - 100) / 2.0, expected, 100));
    TearDown();
    SetUp();
  }
}

TEST_F(RequestPanelTest, SixRequestsScrollInATwoHundredFiftyPointTable) {
  std::vector<Request> six;
  for (const char* id : {"a", "b", "c", "d", "e", "f"}) six.push_back(request(id, id));
  open(six);
  EXPECT_EQ(panel->listView->frame().height(), 250);
  EXPECT_EQ(panel->listView->numberOfRows(0), 6);
  // All six rows count towards the content, 6 x 50 = 300, while the table shows 250. The sixth row
  // begins at 250, just outside, so it has no cell.
  EXPECT_EQ(panel->listView->contentSize().height, 300);
  EXPECT_TRUE(row(0) && !row(5)) << "the sixth row is below the visible area";
}

TEST_F(RequestPanelTest, UpdatesBeforeTheTableExistsChangeOnlyTheListAndShowOnceBuilt) {
  window = ui::Window::create({390, 844}, {47, 0, 34, 0});
  panel = KivrequestPopOverView::create({request("a", "Ada"), request("a", "Ada")}, owner);
  window->addSubview(panel);
  panel->setFrame(window->bounds());
  // Appending comes before removing: the list goes from a, a to a, a, b, c and then to b, c. It is
  // never empty on the way, so the panel has no reason to ask its owner to close.
  panel->appendRequests({request("b", "Bob"), request("c", "Cy")});
  // The action word and the stored status differ: "approved" is passed in and "accepted" is
  // written to the request.
  panel->refreshRequest("b", "approved");
  panel->removeRequest("a");
  EXPECT_EQ(names(), (Strings{"b", "c"}));
  EXPECT_EQ(panel->requestsList[0]->status, "accepted");
  EXPECT_FALSE(panel->listView);
  // The table is built now and takes the list as it stands, two requests, not the pair the panel
  // was created with.
  ui::MainQueue::main().runFor(0.1);
  window->layoutIfNeeded();
  ASSERT_TRUE(panel->listView);
  EXPECT_EQ(panel->listView->numberOfRows(0), 2);
  EXPECT_EQ(panel->listView->frame().height(), 100);
  EXPECT_TRUE(owner->calls.empty());
}

TEST_F(RequestPanelTest, RefreshApprovesInPlaceOrRemovesTheFirstMatch) {
  open({request("a", "Ada"), request("b", "Bob"), request("a", "Ada")});
  // Changes the first "a" where it stands; the later one at index 2 keeps waiting.
  panel->refreshRequest("a", "approved");
  EXPECT_EQ(panel->requestsList[0]->status, "accepted");
  EXPECT_EQ(panel->requestsList[2]->status, "not accepted");
  // Any entry taken out here is again the first match, so a, b, a becomes b, a. The unknown id in
  // the next call removes nothing.
  panel->refreshRequest("a", "release");
  panel->refreshRequest("zz", "deny");
  ui::MainQueue::main().runFor(0.5);
  window->layoutIfNeeded();
  EXPECT_EQ(names(), (Strings{"b", "a"}));
  EXPECT_EQ(panel->listView->numberOfRows(0), 2);
  EXPECT_EQ(panel->listView->frame().height(), 100);
  EXPECT_EQ(row(1)->nameLabel->text(), "Ada");
  EXPECT_TRUE(owner->calls.empty());
}

TEST_F(RequestPanelTest, RemovingAClientWithTwoRequestsRemovesBothRows) {
  open({request("a", "Ada"), request("b", "Bob"), request("a", "Ada", "accepted")});
  // Removal by client takes each entry with the id whatever its status, unlike refreshRequest(),
  // which stops at the first.
  panel->removeRequest("a");
  ui::MainQueue::main().runFor(0.5);
  window->layoutIfNeeded();
  EXPECT_EQ(names(), (Strings{"b"}));
  EXPECT_EQ(panel->listView->numberOfRows(0), 1);
  EXPECT_EQ(row(0)->nameLabel->text(), "Bob");
  EXPECT_EQ(panel->listView->frame().height(), 50);
}

TEST_F(RequestPanelTest, TheLastRequestGoingClosesOnceAndTakesTheTableOut) {
  open({request("a", "Ada")});
  // Held separately so that the table can still be examined after the panel has closed.
  auto table = panel->listView;
  panel->refreshRequest("a", "deny");
  EXPECT_EQ(owner->calls, (Strings{"close"}));
  EXPECT_FALSE(table->superview());
  panel->refreshRequest("a", "deny");
  panel->removeRequest("a");
  // Filling the closed panel and emptying it again meets the closing condition a second time, but
  // the panel remembers that it has closed and stays silent.
  panel->appendRequests({request("b", "Bob")});
  panel->removeRequest("b");
  EXPECT_EQ(owner->calls, (Strings{"close"})) << "a closed panel does not ask again";
}

TEST_F(RequestPanelTest, WithoutADelegateClosingStillRemovesTheTable) {
  open({request("a", "Ada")});
  // Drops the test's own reference to the delegate before closing, so the table has to come out
  // without an owner to answer.
  owner.reset();
  panel->tapToHideView();
  EXPECT_FALSE(panel->listView->superview());
  EXPECT_TRUE(panel->isClosed());
}

TEST_F(RequestPanelTest, ABackdropTapAsksToCloseAndRowButtonsAreForwardedWithTheirId) {
  open({request("a", "Ada"), request("b", "Bob", "accepted")});
  ASSERT_TRUE(ui::testing::tapView(row(0)->acceptButton));
  ASSERT_TRUE(ui::testing::tapView(row(0)->denyButton));
  ASSERT_TRUE(ui::testing::tapView(row(1)->releaseButton));
  // Two rows put the table between 372 and 472, so a touch at 100 reaches the backdrop.
  ui::testing::tap(window, {195, 100});
  EXPECT_EQ(owner->calls, (Strings{"accept a", "deny a", "release b", "close"}));
  EXPECT_EQ(names(), (Strings{"a", "b"})) << "touches change no list";
}

TEST_F(RequestPanelTest, ClosingBeforeTheTableIsBuiltBuildsNone) {
  window = ui::Window::create({390, 844}, {47, 0, 34, 0});
  panel = KivrequestPopOverView::create({request("a", "Ada")}, owner);
  window->addSubview(panel);
  panel->setFrame(window->bounds());
  // The queue has not run since the panel was created, so this tap closes it while the table is
  // still to be built.
  ui::testing::tap(window, {195, 100});
  // Twice the time open() waits for a table; the pending build has had its turn and must have left
  // the closed panel alone.
  ui::MainQueue::main().runFor(0.2);
  EXPECT_FALSE(panel->listView);
  EXPECT_EQ(owner->calls, (Strings{"close"}));
}

TEST_F(RequestPanelTest, ABareArchivedPanelHasNoTableAndNoTap) {
  // Made without requests or an owner, so even after the queue has run there is no table and no
  // tap recognizer.
  auto bare = KivrequestPopOverView::createFromArchive();
  ui::MainQueue::main().runFor(0.2);
  EXPECT_FALSE(bare->listView);
  EXPECT_TRUE(bare->gestureRecognizers().empty());
  EXPECT_EQ(bare->cellId, "cellId");
}

// --- Rows ---

TEST_F(RequestPanelTest, RowsFitTheirButtonsInsideTheTable) {
  // The name gives way so that Deny keeps 60 points and a 20-point margin.
  const std::pair<double, double> cases[] = {{375, 135}, {414, 160}};
  for (const auto& [width, nameWidth] : cases) {
    SCOPED_TRACE(width);
    // Capturing starts before open(), because that is where the layout is solved and its messages
    // are written.
    ui::log::ScopedLogCapture log(ui::log::Level::debug);
    open({request("a", "Ada"), request("b", "Bob", "accepted")}, width);
    auto waiting = row(0);
    auto granted = row(1);
    const double rowWidth = panel->listView->frame().width();
    // The content view is inset by 5 points at the sides and 1 at top and bottom of the 50-point
    // row. The name's (15, 4) therefore lies at (20, 5) in the row.
    EXPECT_EQ(waiting->contentView()->frame(), ui::Rect(5, 1, rowWidth - 10, 48));
    EXPECT_EQ(waiting->nameLabel->frame(), ui::Rect(15, 4, nameWidth, 40)) << "in content view coordinates";
    // The buttons are converted to row coordinates before comparing. At width 375 the row is 345
    // wide: Deny starts at 265 and ends at 325, Accept runs from 165 to 245, and the name ends at
    // 155.
    const ui::Rect deny = waiting->denyButton->convert(waiting->denyButton->bounds(), waiting.get());
    EXPECT_EQ(deny, ui::Rect(rowWidth - 80, 5, 60, 40));
    const ui::Rect accept = waiting->acceptButton->convert(waiting->acceptButton->bounds(), waiting.get());
    EXPECT_EQ(accept, ui::Rect(deny.x() - 100, 5, 80, 40));
    const ui::Rect release = granted->releaseButton->convert(granted->releaseButton->bounds(), granted.get());
    // For width 375 this is 30 + 135 = 165, the same left edge as Accept in a waiting row.
    EXPECT_EQ(release, ui::Rect(30 + nameWidth, 5, 100, 40));
    // A message with "breaking" in it fails the test even when the frames happen to match.
    for (const auto& line : log.lines()) if (line.text.find("breaking") != std::string::npos) ADD_FAILURE() << line.text;
    TearDown();
    SetUp();
  }
}

TEST_F(RequestPanelTest, ARowReusedForAWaitingRequestShowsAcceptAndDenyAgain) {
  auto cell = KivRequestTableViewCell::create(ui::CellStyle::default_, "cellId");
  // Starts as a granted row, so the waiting state afterwards has to undo each of the three
  // visibilities.
  cell->setReqData(request("b", "Bob", "accepted"));
  EXPECT_TRUE(cell->acceptButton->isHidden());
  EXPECT_TRUE(cell->denyButton->isHidden());
  EXPECT_FALSE(cell->releaseButton->isHidden());
  cell->prepareForReuse();
  // A request without a status is shown like a waiting one, with Accept and Deny.
  for (const auto& status : {std::optional<std::string>("not accepted"), std::optional<std::string>()}) {
    auto waiting = request("a", "Ada");
    waiting->status = status;
    cell->setReqData(waiting);
    EXPECT_EQ(cell->nameLabel->text(), "Ada");
    EXPECT_FALSE(cell->acceptButton->isHidden());
    EXPECT_FALSE(cell->denyButton->isHidden());
    EXPECT_TRUE(cell->releaseButton->isHidden());
  }
}

TEST_F(RequestPanelTest, ARowReportsOnlyWithADelegateAndAClientId) {
  auto cell = KivRequestTableViewCell::create(ui::CellStyle::default_, "cellId");
  auto reports = std::make_shared<RecordingPanel>();
  // The events are sent straight to the buttons, so a hidden one can be triggered too. They go out
  // as touchDown, the event the rows report on.
  cell->acceptButton->sendActions(ui::ControlEvent::touchDown);  // no delegate, no request
  cell->delegate = reports;
  cell->denyButton->sendActions(ui::ControlEvent::touchDown);  // no request
  auto anonymous = request("x", "Nobody");
  // The request has a name but no id. There is nothing the delegate could act on, so the row
  // reports nothing.
  anonymous->clientID.reset();
  cell->setReqData(anonymous);
  cell->releaseButton->sendActions(ui::ControlEvent::touchDown);
  cell->setReqData(request("a", "Ada"));
  cell->acceptButton->sendActions(ui::ControlEvent::touchDown);
  cell->denyButton->sendActions(ui::ControlEvent::touchDown);
  cell->releaseButton->sendActions(ui::ControlEvent::touchDown);
  // The earlier presses left no trace, and the three with an id arrive in the order they were
  // sent.
  EXPECT_EQ(reports->calls, (Strings{"accepted a", "denied a", "released a"}));
  reports.reset();
  cell->acceptButton->sendActions(ui::ControlEvent::touchDown);  // the panel is gone: nothing
}

TEST_F(RequestPanelTest, RowButtonsCarryTheirTitlesAndColours) {
  auto cell = KivRequestTableViewCell::create(ui::CellStyle::default_, "cellId");
  // Pairs each button with its title and background; the black title, the radius of 8 and the
  // clipping are common to the three.
  const std::tuple<std::shared_ptr<ui::Button>, const char*, ui::Color> buttons[] = {
      {cell->acceptButton, "Accept", ui::Color::green()},
      {cell->denyButton, "Deny", ui::Color::red()},
      {cell->releaseButton, "Release", ui::Color::red()}};
  for (const auto& [button, title, colour] : buttons) {
    EXPECT_EQ(button->title(ui::ControlState::normal), title);
    EXPECT_EQ(button->currentBackgroundColor(), colour);
    EXPECT_EQ(button->currentTitleColor(), ui::Color::black());
    EXPECT_EQ(button->cornerRadius(), 8);
    EXPECT_TRUE(button->clipsToBounds());
  }
}

}  // namespace
}  // namespace kiv

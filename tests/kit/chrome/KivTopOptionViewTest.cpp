/*
 * Tests the top button bar, whose default buttons depend on room mode and user role, and whose
 * width depends on how many buttons the settings store holds. The store must therefore be set up
 * before a bar is placed, and the main queue run for 0.1 s before buttons are inspected. Marking
 * the connection as established and then configuring a list replaces the buttons of the bar on
 * screen, while a colour changed outside a call waits in the store for the next bar. Touch-downs
 * go by tag to a recording delegate owned by the fixture.
 */
#include "kit/chrome/KivTopOptionView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ChromeTestSupport.h"
#include "ui/core/Window.h"
#include "ui/layout/Constraint.h"

namespace kiv {
namespace {

using testing::ChromeTest;
using testing::hostButton;
using testing::hostButtons;
using testing::imageName;
using testing::tagsOf;

// Keeps the order of the calls and also the button handed over with a request-list tap, so that a
// test can check its identity.
struct RecordingTopDelegate : KivTopOptionDelegate {
  std::vector<std::string> calls;
  std::shared_ptr<ui::Button> requestListSender;
  void didTapUserList() override { calls.push_back("userList"); }
  void didTapMenu() override { calls.push_back("menu"); }
  void didTapRequestList(const std::shared_ptr<ui::Button>& sender) override {
    calls.push_back("requestList");
    requestListSender = sender;
  }
  void didTapRequestFloor() override { calls.push_back("requestFloor"); }
};

// The bar as the call view places it: centred, 1 below the safe-area top, sized by constraints,
// with rect = the call view's bounds.
class KivTopOptionViewTest : public ChromeTest {
 protected:
  // Reads list and colour from the store, so mode and role must be set before the call. It does
  // not run the queue: buttons appear only once the caller does. Each call replaces the fixture's
  // window and call view.
  std::shared_ptr<KivTopOptionView> placeBar(double callWidth) {
    window = ui::Window::create({callWidth, 844}, {47, 0, 34, 0});
    callView = ui::View::create();
    callView->setFrame(window->bounds());
    window->addSubview(callView);
    auto list = KivSetting::shared().getTopOptionList();
    auto bar = KivTopOptionView::create(list, KivSetting::shared().getTopOptionColor(), delegate);
    bar->rect = callView->bounds();
    // The smaller of the room available and 60 per button. Room is 390 for calls wider than 410,
    // otherwise the call width less 20. At 375 with three buttons that is min(355, 180) = 180.
    const double width = std::min(callWidth > 410 ? 390.0 : callWidth - 20, 60.0 * static_cast<double>(list.size()));
    bar->setFrame({(callWidth - width) / 2, 5, width, 50});
    callView->addSubview(bar);
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    ui::Constraint::activate({bar->topAnchor().constraintEqualTo(callView->safeAreaLayoutGuide().topAnchor(), 1),
                              bar->widthAnchor().constraintEqualToConstant(width),
                              bar->centerXAnchor().constraintEqualTo(callView->centerXAnchor()),
                              bar->heightAnchor().constraintEqualToConstant(50)});
    callView->layoutIfNeeded();
    return bar;
  }

  std::shared_ptr<RecordingTopDelegate> delegate = std::make_shared<RecordingTopDelegate>();
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::View> callView;
};

TEST_F(KivTopOptionViewTest, DefaultSetsFollowTheRoomModeAndRole) {
  struct Case {
    const char* roomMode;
    bool moderator;
    std::vector<long> tags;
    std::vector<std::string> images;
  };
  // The middle button is what changes: none in a group, the request list (tag 4) for a lecture's
  // moderator, raise hand (tag 3) for other participants.
  const Case cases[] = {
      {"group", true, {1, 2}, {"users", "more"}},
      {"lecture", true, {1, 4, 2}, {"users", "notification", "more"}},
      {"lecture", false, {1, 3, 2}, {"users", "raiseHand", "more"}},
  };
  for (const auto& c : cases) {
    // Mode and role live in the shared store and would otherwise carry over from the previous
    // case.
    testing::resetSharedState();
    KivSetting::shared().updateRoomMode(c.roomMode);
    KivSetting::shared().updateUserRole(c.moderator);
    auto bar = placeBar(375);
    runFor(0.1);
    EXPECT_EQ(tagsOf(bar->optionList), c.tags) << c.roomMode << " " << c.moderator;
    std::vector<std::string> images;
    for (const auto& b : bar->optionList) images.push_back(imageName(b->image(ui::ControlState::normal)));
    EXPECT_EQ(images, c.images);
    EXPECT_EQ(bar->frame().width(), 60.0 * static_cast<double>(c.tags.size())) << callView->describe();

    const bool lecture = std::string(c.roomMode) != "group";
    // floorRequest is set just when the list has a tag 3 button, and the badge is added just when
    // it has a tag 4 button. Hence the opposite role conditions in these two checks.
    EXPECT_EQ(bar->floorRequest != nullptr, lecture && !c.moderator);
    EXPECT_EQ(bar->nameLabel->superview().get() == bar.get(), lecture && c.moderator);
  }
}

TEST_F(KivTopOptionViewTest, ModeratorBadgeIsARedDiscBesideTheRequestListButton) {
  KivSetting::shared().updateRoomMode("lecture");
  KivSetting::shared().updateUserRole(true);
  auto bar = placeBar(375);  // 180 wide: spacing 60
  runFor(0.1);
  const auto& request = bar->optionList[1];
  // Index 1 with a step of 180 / 3 = 60 gives 10 + 60 = 70.
  EXPECT_EQ(request->frame(), ui::Rect(70, 5, 40, 40));
  // Spans 95 to 125 and so overlaps the last 15 points of the button, which ends at 110.
  EXPECT_EQ(bar->nameLabel->frame(), ui::Rect(60 + 40 - 5, 2, 30, 30));
  EXPECT_EQ(bar->subviews().front(), bar->nameLabel) << "behind every button";
  EXPECT_EQ(bar->nameLabel->text(), "0");
  // Unlike the bottom bar's badge, this one is visible even at zero.
  EXPECT_FALSE(bar->nameLabel->isHidden());
  EXPECT_EQ(bar->nameLabel->backgroundColor(), ui::Color::red());
  EXPECT_EQ(bar->nameLabel->textColor(), ui::Color::white());
  EXPECT_TRUE(bar->nameLabel->font().isBold());
  EXPECT_DOUBLE_EQ(bar->nameLabel->font().pointSize(), 12);
  EXPECT_DOUBLE_EQ(bar->nameLabel->cornerRadius(), 15);
  EXPECT_TRUE(bar->nameLabel->clipsToBounds());
}

TEST_F(KivTopOptionViewTest, KnownTagsReportOnTouchDownOnly) {
  auto bar = placeBar(375);
  // The list is replaced while the first layout is still waiting in the queue, so the single run
  // below covers both pieces of delayed work.
  KivSetting::shared().connectionEstablishSuccess(true);
  const auto buttons = hostButtons({1, 2, 3, 4});
  KivSetting::shared().configureTopOptionList(buttons);
  runFor(0.1);
  for (const auto& b : buttons) b->sendActions(ui::ControlEvent::touchUpInside);
  EXPECT_TRUE(delegate->calls.empty());
  for (const auto& b : buttons) b->sendActions(ui::ControlEvent::touchDown);
  // The calls follow the button order, which ties tag 3 to the floor request and tag 4 to the
  // request list.
  EXPECT_EQ(delegate->calls, (std::vector<std::string>{"userList", "menu", "requestFloor", "requestList"}));
  EXPECT_EQ(delegate->requestListSender, buttons[3]);
  EXPECT_EQ(bar->floorRequest, buttons[2]);
}

TEST_F(KivTopOptionViewTest, HostButtonKeepsItsOwnActionAndGetsNoneFromTheBar) {
  auto bar = placeBar(375);
  KivSetting::shared().connectionEstablishSuccess(true);
  auto host = hostButton(7);
  auto owner = std::make_shared<int>(0);
  int hostTaps = 0;
  host->addTarget(owner, "hostAction", ui::ControlEvent::touchDown, [&](ui::Control&) { ++hostTaps; });
  KivSetting::shared().configureTopOptionList({host});
  runFor(0.1);
  EXPECT_EQ(host->superview().get(), bar.get());
  // One target after layout: the host's own, with nothing added by the bar for a tag it does not
  // know.
  EXPECT_EQ(host->targetCount(), 1u);
  host->sendActions(ui::ControlEvent::touchDown);
  EXPECT_EQ(hostTaps, 1);
  EXPECT_TRUE(delegate->calls.empty());
}

TEST_F(KivTopOptionViewTest, TapsWithTheDelegateGoneDoNothing) {
  // Lecture mode yields three buttons for either role, so a floor or request-list button is tapped
  // here as well.
  KivSetting::shared().updateRoomMode("lecture");
  auto bar = placeBar(375);
  runFor(0.1);
  auto record = delegate;
  bar->delegate.reset();
  for (const auto& b : bar->optionList) b->sendActions(ui::ControlEvent::touchDown);
  EXPECT_TRUE(record->calls.empty());
}

TEST_F(KivTopOptionViewTest, WidthRuleForTheReferenceWidths) {
  struct Case {
    double reference;
    size_t buttons;
    double width;
  };
  // Six buttons would need 360 but 375 leaves 355. At 410 the width 390 comes from 410 - 20, at
  // 414 from the upper limit. Five buttons at 300 need 300 and get 280.
  const Case cases[] = {{375, 3, 180}, {375, 6, 355}, {410, 8, 390}, {414, 8, 390},
                        {768, 2, 120}, {320, 1, 60},  {300, 5, 280}};
  for (const auto& c : cases) {
    testing::resetSharedState();
    auto bar = placeBar(c.reference);
    // Tag 9 has no action in the bar; the width rule looks at the number of buttons alone.
    std::vector<long> tags(c.buttons, 9);
    KivSetting::shared().configureTopOptionList(hostButtons(tags));
    // Called directly, so the rule is measured without waiting for delayed work.
    bar->resizeBar();
    EXPECT_EQ(bar->frame().size, ui::Size(c.width, 50)) << c.reference << " x " << c.buttons << "\n" << callView->describe();
    EXPECT_DOUBLE_EQ(bar->frame().midX(), c.reference / 2);
  }
}

TEST_F(KivTopOptionViewTest, ReconfigurationResizesAndLaysOutTheNewList) {
  auto bar = placeBar(375);
  runFor(0.1);
  KivSetting::shared().connectionEstablishSuccess(true);
  const auto old = bar->optionList;
  const auto three = hostButtons({1, 4, 2});
  // The second round passes the same buttons again, to show that neither width nor actions pile
  // up.
  for (int round = 0; round < 2; ++round) {
    KivSetting::shared().configureTopOptionList(three);
    for (const auto& b : old) EXPECT_EQ(b->superview(), nullptr);
    runFor(0.1);
    EXPECT_EQ(bar->frame().width(), 180) << "round " << round;
    EXPECT_EQ(three[2]->frame(), ui::Rect(130, 5, 40, 40));
    EXPECT_EQ(three[1]->targetCount(ui::ControlEvent::touchDown), 1u);
  }
  EXPECT_EQ(bar->nameLabel->text(), "0");
}

TEST_F(KivTopOptionViewTest, EmptyListEmptiesTheBarAndTheStoreGetsTheDefaultSetBack) {
  auto bar = placeBar(375);
  runFor(0.1);
  KivSetting::shared().connectionEstablishSuccess(true);
  const auto old = bar->optionList;
  KivSetting::shared().configureTopOptionList({});
  runFor(0.1);
  for (const auto& b : old) EXPECT_EQ(b->superview(), nullptr);
  EXPECT_TRUE(bar->optionList.empty());
  // The store refuses to stay empty and returns to its default set, while the bar itself shows no
  // buttons. The width is taken from the store, so it is 2 * 60 = 120 and not 0.
  EXPECT_EQ(tagsOf(KivSetting::shared().topOptionList), (std::vector<long>{1, 2}));
  EXPECT_EQ(bar->frame().width(), 120) << "the width follows the default set the store holds again";
}

TEST_F(KivTopOptionViewTest, BadgeStaysWhereItWasPlacedUntilARequestListButtonReturns) {
  KivSetting::shared().updateRoomMode("lecture");
  KivSetting::shared().updateUserRole(true);
  auto bar = placeBar(375);
  runFor(0.1);
  // Stands in for a count written by the call view. A changed text reveals whether a later layout
  // has set the badge up again.
  bar->nameLabel->setText("4");
  KivSetting::shared().connectionEstablishSuccess(true);
  KivSetting::shared().configureTopOptionList(hostButtons({1, 2}));
  runFor(0.1);
  const ui::Rect placed = bar->nameLabel->frame();
  EXPECT_EQ(bar->nameLabel->superview().get(), bar.get());
  EXPECT_EQ(bar->nameLabel->frame(), placed);
  // A list without tag 4 leaves the badge alone, old count included.
  EXPECT_EQ(bar->nameLabel->text(), "4");
  KivSetting::shared().configureTopOptionList(hostButtons({4}));
  runFor(0.1);
  EXPECT_EQ(bar->nameLabel->superview().get(), bar.get());
  // With tag 4 back, the layout sets the badge up anew and the count starts over at zero.
  EXPECT_EQ(bar->nameLabel->text(), "0") << "until the call view refreshes it";
}

TEST_F(KivTopOptionViewTest, ColourNotificationsAndWrongObjects) {
  auto bar = placeBar(375);
  runFor(0.1);
  EXPECT_EQ(bar->backgroundColor(), ui::Color::darkGray().withAlpha(0.8));
  auto& center = ui::NotificationCenter::defaultCenter();
  center.post("TopViewColorUpdate", ui::Color::green());
  EXPECT_EQ(bar->backgroundColor(), ui::Color::green());
  EXPECT_EQ(bar->bgColorComponent, ui::Color::green());
  // An int is not a colour, so the green from the previous post must stay.
  center.post("TopViewColorUpdate", 42);
  EXPECT_EQ(bar->backgroundColor(), ui::Color::green());

  const auto before = bar->optionList;
  center.post("TopViewConfigurList", std::string("buttons"));
  runFor(0.1);
  // Both the list and the parent of its first button are checked, because buttons could be taken
  // off the bar while the list stayed the same.
  EXPECT_EQ(bar->optionList, before);
  EXPECT_EQ(before[0]->superview().get(), bar.get());
}

TEST_F(KivTopOptionViewTest, ColourChangeOutsideACallIsTakenByTheNextBar) {
  auto bar = placeBar(375);
  // No connection has been established here, so the store keeps the colour without passing it to
  // the bar on screen.
  KivSetting::shared().updateTopOptionView(ui::Color::blue());
  EXPECT_EQ(bar->backgroundColor(), ui::Color::darkGray().withAlpha(0.8));
  // Reads the colour back from the store at creation, which is how the change takes effect.
  auto next = placeBar(375);
  EXPECT_EQ(next->backgroundColor(), ui::Color::blue());
}

TEST_F(KivTopOptionViewTest, ArchivedBarIsBare) {
  auto bar = KivTopOptionView::createFromArchive();
  runFor(0.2);
  EXPECT_TRUE(bar->subviews().empty());
  // With no registrations, later colour or list posts cannot reach this bar.
  EXPECT_EQ(ui::NotificationCenter::defaultCenter().registrationCount(bar), 0u);
  EXPECT_EQ(bar->rect, ui::Rect::zero());
}

}  // namespace
}  // namespace kiv

/*
 * Drives a text view inside a window and checks three records of each action: the delegate's
 * calls, the keyboard notifications, and the view's own state. The fixture resets the shared
 * queue, notification center and keyboard, subscribes to the show and hide notifications, then
 * builds a portrait window holding one text view. Tests make that view first responder directly or
 * through simulated touches, edit it, and compare the recorded sequences in order. Notifications
 * come through the default center, so events caused by other text views and windows land in the
 * same list.
 */
#include "ui/controls/TextView.h"

#include <gtest/gtest.h>

#include "ui/controls/Keyboard.h"
#include "ui/core/Gesture.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/core/Window.h"
#include "ui/testing/StateReset.h"
#include "ui/testing/Touch.h"

namespace ui {
namespace {

// Each entry joins the callback's name to the text at the moment of the call, so comparing one
// vector checks order and content together.
struct RecordingDelegate : TextViewDelegate {
  std::vector<std::string> events;
  void textViewDidBeginEditing(TextView& v) override { events.push_back("begin:" + v.text()); }
  void textViewDidEndEditing(TextView& v) override { events.push_back("end:" + v.text()); }
  void textViewDidChange(TextView& v) override { events.push_back("change:" + v.text()); }
};

struct KeyboardEvent {
  std::string name;
  // Stays empty when the notification has no user info, lacks the frame key, or holds something
  // other than a Rect there; the pointer form of any_cast yields null on a type mismatch instead
  // of throwing.
  std::optional<Rect> frame;
};

class TextViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::testing::resetMainQueue();
    ui::testing::resetNotificationCenter();
    ui::testing::resetKeyboard();
    for (const auto& name : {UIKeyboardWillShowNotification, UIKeyboardWillHideNotification}) {
      subscriptions.push_back(NotificationCenter::defaultCenter().addObserver(observer, name, [this](const Notification& n) {
        KeyboardEvent e{n.name, std::nullopt};
        if (n.userInfo)
          if (auto it = n.userInfo->find(UIKeyboardFrameEndUserInfoKey); it != n.userInfo->end())
            if (auto* r = std::any_cast<Rect>(&it->second)) e.frame = *r;
        keyboard.push_back(e);
      }));
    }
    window = Window::create({390, 844});
    textView = TextView::create();
    // Spans x 10 to 310 and y 700 to 738, so the taps at (100, 710) land inside it and the one at
    // (100, 100) misses it.
    textView->setFrame({10, 700, 300, 38});
    window->addSubview(textView);
    textView->setDelegate(delegate);
  }
  // Ends editing while the window and delegate members still exist; for a view that is not first
  // responder the call just returns false.
  void TearDown() override { textView->resignFirstResponder(); }

  std::shared_ptr<int> observer = std::make_shared<int>(0);
  std::vector<ui::Subscription> subscriptions;
  std::vector<KeyboardEvent> keyboard;
  std::shared_ptr<Window> window;
  std::shared_ptr<TextView> textView;
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(TextViewTest, DelegateHearsBeginChangeAndEnd) {
  ASSERT_TRUE(textView->becomeFirstResponder());
  textView->insertText("Hi");
  textView->insertText("!");
  textView->deleteBackward();
  EXPECT_TRUE(window->endEditing(true));
  EXPECT_FALSE(textView->isFirstResponder());
  // Deleting the "!" is reported as a change like typing is, which is why "change:Hi" appears
  // twice.
  EXPECT_EQ(delegate->events,
            (std::vector<std::string>{"begin:", "change:Hi", "change:Hi!", "change:Hi", "end:Hi"}));
}

TEST_F(TextViewTest, BecomingFirstResponderShowsTheKeyboardAndResigningHidesIt) {
  ASSERT_TRUE(textView->becomeFirstResponder());
  EXPECT_TRUE(textView->becomeFirstResponder());  // already: nothing posted again
  ASSERT_EQ(keyboard.size(), 1u);
  EXPECT_EQ(keyboard[0].name, UIKeyboardWillShowNotification);
  // The keyboard sits at the bottom edge at full width: 844 - 336 gives a top of 508, the value
  // the window reports below.
  EXPECT_EQ(keyboard[0].frame, (Rect{0, 844 - 336, 390, 336}));
  EXPECT_EQ(window->keyboardFrame(), (Rect{0, 508, 390, 336}));
  EXPECT_EQ(window->firstResponder().get(), textView.get());

  textView->resignFirstResponder();
  ASSERT_EQ(keyboard.size(), 2u);
  EXPECT_EQ(keyboard[1].name, UIKeyboardWillHideNotification);
  // The end frame for hiding keeps the size but starts at y 844, just below the window.
  EXPECT_EQ(keyboard[1].frame, (Rect{0, 844, 390, 336}));
  EXPECT_EQ(window->keyboardFrame(), std::nullopt);
  EXPECT_FALSE(textView->resignFirstResponder());  // not first responder: nothing more
  EXPECT_EQ(keyboard.size(), 2u);
}

TEST_F(TextViewTest, LandscapeKeyboardIsLower) {
  auto wide = Window::create({844, 390});
  auto field = TextView::create();
  wide->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  ASSERT_EQ(keyboard.size(), 1u);
  EXPECT_EQ(keyboard[0].frame, (Rect{0, 390 - 209, 844, 209}));
  // TearDown resigns the fixture's own text view, so this one has to be resigned here.
  field->resignFirstResponder();
}

TEST_F(TextViewTest, OutsideAWindowItCannotEditAndTypingIsIgnored) {
  auto loose = TextView::create();
  loose->setDelegate(delegate);
  EXPECT_FALSE(loose->becomeFirstResponder());
  loose->insertText("x");
  EXPECT_EQ(loose->text(), "");
  EXPECT_TRUE(delegate->events.empty());
  EXPECT_TRUE(keyboard.empty());
}

TEST_F(TextViewTest, TapMakesItFirstResponder) {
  testing::tap(window, {100, 710});
  EXPECT_TRUE(textView->isFirstResponder());
  EXPECT_EQ(keyboard.size(), 1u);
}

TEST_F(TextViewTest, TypingTapsThenSendsOneCharacterAtATime) {
  ASSERT_TRUE(testing::type(textView, "h\xC3\xA9!"));  // "hé!": the é is one two-byte character
  EXPECT_TRUE(textView->isFirstResponder());
  EXPECT_EQ(delegate->events,
            (std::vector<std::string>{"begin:", "change:h", "change:h\xC3\xA9", "change:h\xC3\xA9!"}));
  ASSERT_EQ(keyboard.size(), 1u);
  EXPECT_EQ(keyboard[0].name, UIKeyboardWillShowNotification);

  // A text view covered by another view cannot be reached by a finger: nothing is typed.
  textView->resignFirstResponder();
  auto cover = View::create();
  // Covers y 650 to 800, and so the whole text view; being added later, it lies on top.
  cover->setFrame({0, 650, 390, 150});
  window->addSubview(cover);
  EXPECT_FALSE(testing::type(textView, "more"));
  EXPECT_EQ(textView->text(), "h\xC3\xA9!");
}

TEST_F(TextViewTest, TapOnItDoesNotFireATapRecogniserAbove) {
  int panelTaps = 0;
  window->addGestureRecognizer(TapGestureRecognizer::create(observer, [&](GestureRecognizer&) {
    ++panelTaps;
    window->endEditing(true);  // as the chat panel does
  }));
  testing::tap(window, {100, 710});
  EXPECT_TRUE(textView->isFirstResponder());
  EXPECT_EQ(panelTaps, 0);
  // Outside the text view the recogniser does fire, and its handler ends the editing the first tap
  // began.
  testing::tap(window, {100, 100});
  EXPECT_EQ(panelTaps, 1);
  EXPECT_FALSE(textView->isFirstResponder());
}

TEST_F(TextViewTest, AnotherTextViewTakesOverWithoutHidingTheKeyboard) {
  auto other = TextView::create();
  window->addSubview(other);
  ASSERT_TRUE(textView->becomeFirstResponder());
  ASSERT_TRUE(other->becomeFirstResponder());
  EXPECT_FALSE(textView->isFirstResponder());
  // The second view has no delegate, so these entries come from the first one alone: it ends
  // editing as the other takes over.
  EXPECT_EQ(delegate->events, (std::vector<std::string>{"begin:", "end:"}));
  ASSERT_EQ(keyboard.size(), 2u);
  // The takeover posts a second show notification and no hide in between.
  EXPECT_EQ(keyboard[1].name, UIKeyboardWillShowNotification);
  other->resignFirstResponder();
}

TEST_F(TextViewTest, LeavingTheWindowResigns) {
  ASSERT_TRUE(textView->becomeFirstResponder());
  textView->removeFromSuperview();
  EXPECT_FALSE(textView->isFirstResponder());
  ASSERT_EQ(keyboard.size(), 2u);
  EXPECT_EQ(keyboard[1].frame, (Rect{0, 844, 390, 336}));
  EXPECT_EQ(window->keyboardFrame(), std::nullopt);
  EXPECT_EQ(window->firstResponder(), nullptr);
}

TEST_F(TextViewTest, DeleteBackwardRemovesWholeCharacters) {
  ASSERT_TRUE(textView->becomeFirstResponder());
  // 18 bytes in five code points that count as one character, so the first deletion below must
  // take them all.
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  textView->insertText("a\xC3\xA9" + family);  // a, é, one family emoji
  textView->deleteBackward();
  EXPECT_EQ(textView->text(), "a\xC3\xA9");
  textView->deleteBackward();
  textView->deleteBackward();
  textView->deleteBackward();  // nothing left: no change reported
  EXPECT_EQ(textView->text(), "");
  // Four deletions follow the insert: the third empties the text and records a bare "change:", and
  // the fourth finds nothing and must not add another.
  EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "change:"), 1);
}

TEST_F(TextViewTest, KeepsItsSettings) {
  textView->setScrollIndicatorInsets({10, 0, 10, 8});
  textView->setScrollsToTop(false);
  textView->setReturnKeyType(ReturnKeyType::send);
  textView->setFont(Font::systemFont(14));
  EXPECT_EQ(textView->scrollIndicatorInsets(), (EdgeInsets{10, 0, 10, 8}));
  EXPECT_FALSE(textView->scrollsToTop());
  EXPECT_EQ(textView->returnKeyType(), ReturnKeyType::send);
  EXPECT_EQ(textView->font().pointSize(), 14);
  textView->setText("line one\nline two");
  // The zero height is no cap on the result, or the two-line and one-line texts could not differ
  // in height.
  Size two = textView->sizeThatFits({300, 0});
  textView->setText("line one");
  EXPECT_GT(two.height, textView->sizeThatFits({300, 0}).height);
}

}  // namespace
}  // namespace ui

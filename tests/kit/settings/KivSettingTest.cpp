/*
 * Checks the process-wide settings store from both ends: what it holds when fresh or reset, and
 * what it holds, logs and posts after a change. The fixture resets the store around each test,
 * since shared() hands out one object for the whole process. Button lists are compared by tag and
 * image name when a default set is meant, and by pointer when the same objects must come back.
 * Notifications are observed through a log object that must exist before the change it is to
 * record. The chat tests save records, then read them back by conversation key.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "kit/settings/KivSetting.h"
#include "kit/testing/KivStateReset.h"
#include "ui/controls/Bundle.h"
#include "ui/core/Log.h"
#include "ui/core/NotificationCenter.h"
#include "ui/testing/StateReset.h"

namespace kiv {
namespace {

using ButtonList = KivSetting::ButtonList;

// Keeps the list's order, so comparing the result checks the order as well as the membership. Each
// element is dereferenced, so the list must hold no null.
std::vector<long> tagsOf(const ButtonList& list) {
  std::vector<long> tags;
  for (const auto& b : list) tags.push_back(b->tag());
  return tags;
}

// The file name an image was loaded from ("" when there is none).
std::string imageName(const std::shared_ptr<ui::Image>& image) {
  if (!image) return "";
  const std::string& path = image->path();
  // With no slash in the path, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path
  // is returned. With "a/users.png" the slash is at 1 and the result starts at 2: "users.png".
  return path.substr(path.find_last_of('/') + 1);
}

// Records every configuration notification posted while it is alive.
class NotificationLog {
 public:
  // The callbacks capture this, so a log must stay where it was built: a copy or move would leave
  // them writing to the old object.
  NotificationLog() : token_(std::make_shared<int>(0)) {
    for (const char* name : {"TopViewColorUpdate", "BottomViewColorUpdate", "TopViewConfigurList",
                             "BottomViewConfigurList"})
      subscriptions_.push_back(ui::NotificationCenter::defaultCenter().addObserver(
          token_, name, [this](const ui::Notification& n) { posted.push_back(n); }));
  }
  std::vector<ui::Notification> posted;

 private:
  std::shared_ptr<int> token_;
  // Declared last and so destroyed first, before the token and the vector that the callbacks write
  // to.
  std::vector<ui::Subscription> subscriptions_;
};

class KivSettingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resetting before as well as after means a test does not depend on what ran earlier in the
    // process.
    ui::testing::resetNotificationCenter();
    kiv::testing::resetSettings();
  }
  void TearDown() override { kiv::testing::resetSettings(); }
  static KivSetting& store() { return KivSetting::shared(); }
};

TEST_F(KivSettingTest, SharedIsOneInstance) { EXPECT_EQ(&KivSetting::shared(), &KivSetting::shared()); }

// Applied both to a newly constructed store and to the shared one after a reset, so the reset is
// measured against the constructor. It reads the list fields and not their getters, because a
// getter fills an empty list with a default set.
void expectInitialValues(KivSetting& store) {
  EXPECT_TRUE(store.allChatData().empty());
  EXPECT_EQ(store.roomMode, "group");
  EXPECT_FALSE(store.isModerator);
  EXPECT_FALSE(store.isConnected);
  EXPECT_TRUE(store.topOptionList.empty());
  EXPECT_TRUE(store.bottomOptionList.empty());
  // The division is written in floating point; 1 / 3 would be integer division and give 0.
  EXPECT_EQ(store.getTopOptionColor(), ui::Color::white(1.0 / 3.0, 0.8));
  EXPECT_EQ(store.getBottomOptionColor(), ui::Color::white(1.0, 1.0));
}

TEST_F(KivSettingTest, FreshStoreHoldsInitialValues) {
  KivSetting fresh;
  expectInitialValues(fresh);

  // The shared store is first moved off its initial values; otherwise the final check would pass
  // even if the reset did nothing.
  store().isConnected = true;
  store().roomMode = "lecture";
  store().isModerator = true;
  store().updateBottomOptionView(ui::Color::red());
  store().saveGroupChatData(KivChatModel::create());
  store().configureTopOptionList({ui::Button::create()});
  // Called for its side effect: it builds the default set and stores it in bottomOptionList, which
  // the reset must empty again.
  store().getBottomOptionList();
  kiv::testing::resetSettings();
  expectInitialValues(store());
}

TEST_F(KivSettingTest, DefaultBottomSetIsBuiltOnceWithItsImages) {
  const ButtonList first = store().getBottomOptionList();
  // The tags follow the order of the buttons, not of the numbers: the chat button, fifth, has tag
  // 6 and the end-call button, last, has tag 5.
  EXPECT_EQ(tagsOf(first), (std::vector<long>{1, 2, 3, 4, 6, 5}));

  struct Expected {
    std::string normal, selected;
  };
  // An empty name means the button has no image for that state, as for the selected state of the
  // third button.
  const std::vector<Expected> images = {{"audio-on.png", "audio-off.png"},   {"video-on.png", "video-off.png"},
                                        {"camera-rotaion.png", ""},          {"earpiece.png", "speaker.png"},
                                        {"groupChat.png", "groupChat.png"}, {"EndCall.png", "EndCall.png"}};
  // Stops the test on a mismatch, because the loop below indexes images by the length of first and
  // could read past its end.
  ASSERT_EQ(first.size(), images.size());
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i]->buttonType(), ui::ButtonType::custom);
    EXPECT_FALSE(first[i]->title(ui::ControlState::normal));
    EXPECT_EQ(imageName(first[i]->image(ui::ControlState::normal)), images[i].normal) << i;
    EXPECT_EQ(imageName(first[i]->image(ui::ControlState::selected)), images[i].selected) << i;
  }

  EXPECT_EQ(store().getBottomOptionList(), first);  // the very same objects
  EXPECT_EQ(store().bottomOptionList, first);
}

TEST_F(KivSettingTest, DefaultTopSetFollowsRoomModeAndRole) {
  struct Case {
    std::string mode;
    bool moderator;
    std::vector<long> tags;
    std::vector<std::string> images;
  };
  // In group mode the role makes no difference. In lecture mode a third button goes in the middle:
  // tag 4 for a moderator, tag 3 for anyone else.
  const std::vector<Case> cases = {
      {"group", false, {1, 2}, {"users.png", "more.png"}},
      {"group", true, {1, 2}, {"users.png", "more.png"}},
      {"lecture", true, {1, 4, 2}, {"users.png", "notification.png", "more.png"}},
      {"lecture", false, {1, 3, 2}, {"users.png", "raiseHand.png", "more.png"}},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty list, so the set it checks was built for its own mode and
    // role and not left by the case before.
    kiv::testing::resetSettings();
    store().updateRoomMode(c.mode);
    store().updateUserRole(c.moderator);
    const ButtonList list = store().getTopOptionList();
    EXPECT_EQ(tagsOf(list), c.tags) << c.mode << " " << c.moderator;
    std::vector<std::string> names;
    for (const auto& b : list) {
      names.push_back(imageName(b->image(ui::ControlState::normal)));
      EXPECT_FALSE(b->image(ui::ControlState::selected));
    }
    EXPECT_EQ(names, c.images) << c.mode << " " << c.moderator;
    EXPECT_EQ(store().getTopOptionList(), list);
  }
}

TEST_F(KivSettingTest, DefaultTopSetIsRebuiltOnlyWhenTheCallNeedsOtherButtons) {
  const ButtonList group = store().getTopOptionList();
  store().updateRoomMode("lecture");
  store().updateUserRole(true);
  const ButtonList lecture = store().getTopOptionList();
  EXPECT_EQ(tagsOf(lecture), (std::vector<long>{1, 4, 2}));
  // Both front buttons have tag 1, so different pointers show that the whole set was rebuilt, not
  // that a button was slipped into the old one.
  EXPECT_NE(lecture.front(), group.front());

  store().updateRoomMode("webinar");  // another lecture mode: the same buttons serve
  EXPECT_EQ(store().getTopOptionList(), lecture);

  // A host's list is kept whatever the call.
  const ButtonList host = {ui::Button::create()};
  // After this the mode and role go back to group and non-moderator, which would call for the
  // default tags 1 and 2; the host's single button must still be returned.
  store().configureTopOptionList(host);
  store().updateRoomMode("group");
  store().updateUserRole(false);
  EXPECT_EQ(store().getTopOptionList(), host);
}

TEST_F(KivSettingTest, HostListReplacesTheStoredOneWhole) {
  // Builds the default set first, so that the host's list has something to replace.
  store().getBottomOptionList();
  auto a = ui::Button::create(), b = ui::Button::create();
  a->setTag(42);
  NotificationLog log;
  store().configureBottomOptionList({a, b});
  EXPECT_TRUE(log.posted.empty());
  EXPECT_EQ(store().getBottomOptionList(), (ButtonList{a, b}));

  store().configureBottomOptionList({});  // an empty list brings back a default set
  EXPECT_EQ(tagsOf(store().getBottomOptionList()), (std::vector<long>{1, 2, 3, 4, 6, 5}));
}

TEST_F(KivSettingTest, NullButtonsInAHostListAreDropped) {
  auto a = ui::Button::create();
  ui::log::ScopedLogCapture capture(ui::log::Level::debug);
  // Nulls at both ends check that dropping one does not depend on its position; only a remains.
  store().configureTopOptionList({nullptr, a, nullptr});
  EXPECT_EQ(store().topOptionList, (ButtonList{a}));
  EXPECT_TRUE(capture.contains("null button"));
}

TEST_F(KivSettingTest, ChangesPostOnlyWhileConnected) {
  const ButtonList list = {ui::Button::create(), ui::Button::create()};
  const ui::Color color = ui::Color::rgba(0.1, 0.2, 0.3, 0.4);
  struct Case {
    std::string name;
    std::function<void()> change;
    std::function<bool(const std::any&)> holdsNewValue;
  };
  // The pointer form of any_cast gives null when the stored type differs, so a payload of the
  // wrong type fails the check instead of throwing.
  auto isColor = [color](const std::any& o) {
    auto* c = std::any_cast<ui::Color>(&o);
    return c && *c == color;
  };
  auto isList = [list](const std::any& o) {
    auto* l = std::any_cast<ButtonList>(&o);
    return l && *l == list;
  };
  const std::vector<Case> cases = {
      {"TopViewColorUpdate", [&] { store().updateTopOptionView(color); }, isColor},
      {"BottomViewColorUpdate", [&] { store().updateBottomOptionView(color); }, isColor},
      {"TopViewConfigurList", [&] { store().configureTopOptionList(list); }, isList},
      {"BottomViewConfigurList", [&] { store().configureBottomOptionList(list); }, isList},
  };
  for (const auto& c : cases) {
    // The reset also clears the connected flag, so the first change in each round happens while
    // disconnected.
    kiv::testing::resetSettings();
    NotificationLog log;
    c.change();
    EXPECT_TRUE(log.posted.empty()) << c.name;

    store().connectionEstablishSuccess(true);
    // Applies the value that is already stored, so this also shows that a post does not depend on
    // the value being different.
    c.change();
    // The log has been open since before the connection was reported, so a count of one also means
    // that connecting posts none of the four names.
    ASSERT_EQ(log.posted.size(), 1u) << c.name;
    EXPECT_EQ(log.posted[0].name, c.name);
    EXPECT_TRUE(c.holdsNewValue(log.posted[0].object)) << c.name;
    EXPECT_FALSE(log.posted[0].userInfo);
  }
  // The value is stored even when nothing is posted.
  kiv::testing::resetSettings();
  store().updateTopOptionView(color);
  EXPECT_EQ(store().topViewColor, color);
  store().configureBottomOptionList(list);
  EXPECT_EQ(store().bottomOptionList, list);
}

TEST_F(KivSettingTest, ChatStoreKeepsConversationsInArrivalOrder) {
  auto g1 = KivChatModel::create(), g2 = KivChatModel::create(), p1 = KivChatModel::create();
  // The sender is the key: savePrivateChat files the record under participant("a").
  p1->senderID = "a";
  store().saveGroupChatData(g1);
  store().saveGroupChatData(g2);
  store().savePrivateChat(p1);

  const auto all = store().allChatData();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all.at(KivChatKey::group()), (KivSetting::ChatList{g1, g2}));
  EXPECT_EQ(all.at(KivChatKey::participant("a")), (KivSetting::ChatList{p1}));
  EXPECT_EQ(store().getChat(KivChatKey::participant("a")).front(), p1);  // the caller's object, not a copy
  EXPECT_TRUE(store().getChat(KivChatKey::participant("b")).empty());
  EXPECT_FALSE(store().chatDatas.contains(KivChatKey::participant("b")));  // asking creates no entry

  store().cleanChatHistory();
  EXPECT_TRUE(store().allChatData().empty());
  EXPECT_TRUE(store().getChat(KivChatKey::group()).empty());
}

TEST_F(KivSettingTest, PrivateRecordWithoutSenderIsKeptApartFromEveryParticipant) {
  auto keyed = KivChatModel::create();
  keyed->senderID = "a";
  store().savePrivateChat(keyed);

  auto orphan = KivChatModel::create();
  orphan->message = "hello";
  // The capture has to be open before the save, since the message it looks for is logged during
  // that call.
  ui::log::ScopedLogCapture capture(ui::log::Level::debug);
  store().savePrivateChat(orphan);

  EXPECT_EQ(store().getChat(KivChatKey::unknownSender()), (KivSetting::ChatList{orphan}));
  EXPECT_EQ(store().getChat(KivChatKey::participant("a")), (KivSetting::ChatList{keyed}));
  EXPECT_TRUE(store().getChat(KivChatKey::group()).empty());
  // Not the conversation of a participant whose payload had no client id (the empty id).
  EXPECT_TRUE(store().getChat(KivChatKey::participant("")).empty());
  EXPECT_TRUE(capture.contains("without senderID"));
}

TEST_F(KivSettingTest, NullChatRecordsAreIgnored) {
  // One real record is saved first, so the sizes below show that a null neither adds an entry nor
  // disturbs what is there.
  store().saveGroupChatData(KivChatModel::create());
  ui::log::ScopedLogCapture capture(ui::log::Level::debug);
  store().saveGroupChatData(nullptr);
  store().savePrivateChat(nullptr);
  EXPECT_EQ(store().getChat(KivChatKey::group()).size(), 1u);
  EXPECT_EQ(store().allChatData().size(), 1u);
  // One message for each of the two null calls, group and private.
  EXPECT_EQ(capture.count("no record"), 2u);
}

TEST_F(KivSettingTest, AllChatDataIsASnapshot) {
  store().saveGroupChatData(KivChatModel::create());
  // Taken before the clean: the snapshot must keep its record after the store's own lists are
  // gone.
  const auto before = store().allChatData();
  store().cleanChatHistory();
  EXPECT_EQ(before.at(KivChatKey::group()).size(), 1u);
}

}  // namespace
}  // namespace kiv

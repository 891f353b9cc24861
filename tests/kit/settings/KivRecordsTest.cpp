/*
 * Pins down the values and defaults that the kit's enumerations and records promise to their
 * users. The enumeration tests convert each case to its raw value and back, then feed in raw
 * values that belong to no case. The record tests look at freshly created objects before anything
 * has been assigned, and then at how shared records behave in a list, where equality and updates
 * follow the object and not its content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kit/settings/KivAudioMediaModel.h"
#include "kit/settings/KivChatModel.h"
#include "kit/settings/KivEnumerations.h"
#include "kit/settings/KivMenuOptionObject.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "kit/settings/KivRequestModel.h"

namespace kiv {
namespace {

TEST(KivEnumerationsTest, IntegerEnumerationsRoundTripTheirRawValues) {
  const std::vector<std::pair<BottomOptions, int>> bottom = {
      {BottomOptions::audio, 1},      {BottomOptions::video, 2},      {BottomOptions::cameraSwitch, 3},
      {BottomOptions::audioSwitch, 4}, {BottomOptions::disconnect, 5}, {BottomOptions::groupChat, 6}};
  // Both directions are checked against a literal number, so renumbering the cases fails here even
  // if the two conversions still agree with each other.
  for (auto [option, raw] : bottom) {
    EXPECT_EQ(rawValue(option), raw);
    EXPECT_EQ(BottomOptionsFromRaw(raw), option);
  }
  const std::vector<std::pair<TopOptions, int>> top = {{TopOptions::userList, 1},
                                                       {TopOptions::menu, 2},
                                                       {TopOptions::requestFloor, 3},
                                                       {TopOptions::requestList, 4}};
  for (auto [option, raw] : top) {
    EXPECT_EQ(rawValue(option), raw);
    EXPECT_EQ(TopOptionsFromRaw(raw), option);
  }
  const std::vector<std::pair<MenuOptions, int>> menu = {
      {MenuOptions::muteRoom, 1}, {MenuOptions::recording, 2}, {MenuOptions::switchAT, 3}};
  for (auto [option, raw] : menu) {
    EXPECT_EQ(rawValue(option), raw);
    EXPECT_EQ(MenuOptionsFromRaw(raw), option);
  }
}

TEST(KivEnumerationsTest, UnknownRawValuesGiveNoValue) {
  // 0 and 7 lie just outside the range 1 to 6. The next lines do the same with 5 for the top
  // options and 4 for the menu options.
  for (int raw : {0, -1, 7, 100}) EXPECT_FALSE(BottomOptionsFromRaw(raw)) << raw;
  for (int raw : {0, -3, 5}) EXPECT_FALSE(TopOptionsFromRaw(raw)) << raw;
  for (int raw : {0, 4, 1 << 30}) EXPECT_FALSE(MenuOptionsFromRaw(raw)) << raw;
}

// The expected names are spelled out as literals, odd spelling included, because the text itself
// is the raw value.
TEST(KivEnumerationsTest, NotificationNamesAreTheCaseNames) {
  const std::vector<std::pair<customeNotification, std::string>> cases = {
      {customeNotification::TopViewColorUpdate, "TopViewColorUpdate"},
      {customeNotification::BottomViewColorUpdate, "BottomViewColorUpdate"},
      {customeNotification::TopViewConfigurList, "TopViewConfigurList"},
      {customeNotification::BottomViewConfigurList, "BottomViewConfigurList"}};
  for (const auto& [n, name] : cases) {
    EXPECT_EQ(notificationName(n), name);
    EXPECT_EQ(customeNotificationFromRaw(name), n);
  }
  // The match is exact: one extra letter, as in "TopViewConfigureList", or a lower-case first
  // letter already gives no value.
  for (const char* other : {"", "TopViewConfigureList", "topViewColorUpdate", "UserUpdate"})
    EXPECT_FALSE(customeNotificationFromRaw(other)) << other;
}

TEST(KivRecordsTest, NewChatRecordHasEveryFieldAbsent) {
  auto chat = KivChatModel::create();
  EXPECT_FALSE(chat->senderID);
  EXPECT_FALSE(chat->message);
  EXPECT_FALSE(chat->senderName);
  EXPECT_FALSE(chat->messageType);
  EXPECT_FALSE(chat->date);
  EXPECT_FALSE(chat->isBroadCase);
}

TEST(KivRecordsTest, NewRecordsTakeTheirInitialValues) {
  auto p = KivParticipantModelObject::create();
  EXPECT_FALSE(p->isAudioMuted);
  EXPECT_FALSE(p->isVideoMuted);
  // The three fields are joined with "or", so the check fails as soon as one of them is set,
  // without saying which.
  EXPECT_FALSE(p->clientId || p->name || p->role);
  EXPECT_FALSE(p->isApprovedHand);
  EXPECT_EQ(p->chatCount, 0);

  auto menu = KivMenuOptionObject::create();
  EXPECT_FALSE(menu->optionTag);
  EXPECT_FALSE(menu->isSelected);
  EXPECT_FALSE(menu->name);

  auto request = KivRequestModel::create();
  EXPECT_FALSE(request->clientID || request->name || request->status);

  auto media = KivAudioMediaModel::create();
  EXPECT_FALSE(media->mediaName);
  EXPECT_FALSE(media->isSelected);
}

TEST(KivRecordsTest, RecordsAreComparedByIdentity) {
  auto a = KivParticipantModelObject::create();
  auto b = KivParticipantModelObject::create();
  // Equal fields on purpose, so that only the identity of the two objects can tell them apart.
  a->clientId = b->clientId = "c1";
  a->name = b->name = "Ann";
  EXPECT_NE(a, b);

  std::vector<std::shared_ptr<KivParticipantModelObject>> list = {a, b};
  // Compares the shared pointers, so just the entry for `a` goes. A comparison by content would
  // remove both and leave the list empty.
  std::erase(list, a);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], b);

  // A change through one holder is seen by every other holder of the same record.
  auto alias = b;
  // Copying the pointer does not copy the record, so the 3 written here is read back through the
  // list's entry.
  alias->chatCount = 3;
  EXPECT_EQ(list[0]->chatCount, 3);
}

}  // namespace
}  // namespace kiv

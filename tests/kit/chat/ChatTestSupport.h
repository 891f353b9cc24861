#pragma once
// What the chat tests share: records with a fixed local time, texts of a given length, and the
// fixture that resets the toolkit's shared state.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "kit/settings/KivChatModel.h"
#include "kit/settings/KivSetting.h"
#include "tests/support/SharedState.h"
#include "ui/controls/Keyboard.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/layout/LayoutEngine.h"

namespace kiv::testing {

// A point in time that reads hh:mm on this machine's clock, whatever its time zone.
inline std::chrono::system_clock::time_point localTime(int hour, int minute) {
  std::tm tm{};
  tm.tm_year = 2024 - 1900;
  tm.tm_mon = 4;
  tm.tm_mday = 14;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

inline std::shared_ptr<KivChatModel> chatRecord(std::optional<MessageType> type, std::optional<std::string> text,
                                                std::optional<std::string> sender = "M E",
                                                std::optional<std::string> senderID = std::nullopt,
                                                std::optional<std::chrono::system_clock::time_point> date =
                                                    localTime(14, 5)) {
  auto record = KivChatModel::create();
  record->messageType = type;
  record->message = std::move(text);
  record->senderName = std::move(sender);
  record->senderID = std::move(senderID);
  record->date = date;
  return record;
}

// `n` characters of readable text (words of five letters and a space).
inline std::string textOfLength(size_t n) {
  std::string text;
  while (text.size() < n) text += (text.size() % 6 == 5) ? ' ' : static_cast<char>('a' + text.size() % 26);
  return text;
}

class ChatTest : public ::testing::Test {
 protected:
  void SetUp() override { resetSharedState(); }
  void TearDown() override { resetSharedState(); }
  static void runFor(double seconds) { ui::MainQueue::main().runFor(seconds); }
};

}  // namespace kiv::testing

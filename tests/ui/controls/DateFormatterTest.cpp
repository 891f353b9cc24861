/*
 * Formats one fixed instant under set offsets, with quoted pattern text, and in the zone named by
 * TZ, so the expected strings do not depend on when the tests run.
 */
#include "ui/controls/DateFormatter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace ui {
namespace {

using std::chrono::system_clock;

// 2024-03-05 14:05:09.250 UTC
system_clock::time_point sample() {
  return system_clock::from_time_t(1709647509) + std::chrono::milliseconds(250);
}

TEST(DateFormatterTest, HoursAndMinutesInAFixedZone) {
  auto f = DateFormatter::create("HH:mm");
  // One formatter serves all cases, so a new offset must take effect at the next call. The last,
  // 10 h 30 min east, carries 14:05 past midnight to 00:35.
  struct Case {
    int offset;
    const char* expected;
  } cases[] = {{0, "14:05"}, {3600, "15:05"}, {-5 * 3600, "09:05"}, {10 * 3600 + 1800, "00:35"}};
  for (const auto& c : cases) {
    f->setSecondsFromGMT(c.offset);
    EXPECT_EQ(f->stringFromDate(sample()), c.expected) << c.offset;
  }
}

TEST(DateFormatterTest, OtherFieldsAndQuotedText) {
  DateFormatter f("yyyy-MM-dd 'at' h:mm:ss.SSS a, EEE d MMM yy ''");
  f.setSecondsFromGMT(0);
  EXPECT_EQ(f.stringFromDate(sample()), "2024-03-05 at 2:05:09.250 PM, Tue 5 Mar 24 '");
}

TEST(DateFormatterTest, FollowsTheDevicesTimeZone) {
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer from getenv.
  std::string saved = old ? old : "";
  setenv("TZ", "UTC+3", 1);  // POSIX: three hours west of GMT
  tzset();
  EXPECT_EQ(DateFormatter("HH:mm").stringFromDate(sample()), "11:05");
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace ui

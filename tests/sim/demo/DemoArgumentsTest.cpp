// kiv-demo's command line: what it accepts, and the status and reason of what it refuses (a bad
// argument ends the program with status 2, as apps/demo/README.md says, never with the parser's
// own codes and never with an exception).
#include "apps/demo/DemoArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv::demo {
namespace {

TEST(DemoArgumentsTest, TheDefaultsAndEveryOptionAreRead) {
  const auto defaults = parseCommandLine({});
  EXPECT_FALSE(defaults.exitStatus);
  EXPECT_EQ(defaults.scenario, "tour");
  EXPECT_EQ(defaults.options.outDir, "kiv-demo-out");
  EXPECT_EQ(defaults.options.scale, 2);
  EXPECT_FALSE(defaults.options.frameInterval);
  EXPECT_FALSE(defaults.options.role);

  const auto line = parseCommandLine({"--scenario", "mine.json", "--role", "moderator", "--out", "elsewhere", "--scale",
                                      "3", "--frames", "every-50-ms"});
  ASSERT_FALSE(line.exitStatus) << line.message;
  EXPECT_EQ(line.scenario, "mine.json");
  EXPECT_EQ(line.options.role, "moderator");
  EXPECT_EQ(line.options.outDir, "elsewhere");
  EXPECT_EQ(line.options.scale, 3);
  ASSERT_TRUE(line.options.frameInterval);
  EXPECT_DOUBLE_EQ(*line.options.frameInterval, 0.05);

  const auto help = parseCommandLine({"--help"});
  EXPECT_EQ(help.exitStatus, kExitClean);
  EXPECT_NE(help.message.find("--frames"), std::string::npos);
}

TEST(DemoArgumentsTest, ABadArgumentEndsWithStatusTwoAndSaysWhy) {
  struct Case {
    std::vector<std::string> arguments;
    std::string reason;  // expected in the message
  };
  const std::vector<Case> cases{
      {{"--bogus"}, "--bogus"},
      {{"stray"}, "stray"},
      {{"--scale"}, "--scale"},
      {{"--scale", "1.5"}, "1, 2 or 3 pixels per point"},
      {{"--scale", "0"}, "not 0"},
      {{"--role", "guest"}, "moderator"},
      {{"--frames", "every-49-ms"}, "49 is less than 50"},
      {{"--frames", "every--5-ms"}, "N of 50 or more"},
      {{"--frames", "every-ms"}, "N of 50 or more"},
      {{"--frames", "50"}, "N of 50 or more"},
      {{"--frames", "every-99999999999999999999999-ms"}, "too long"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const auto& a : c.arguments) shown += a + " ";
    const auto line = parseCommandLine(c.arguments);
    EXPECT_EQ(line.exitStatus, kExitUsage) << shown;
    EXPECT_NE(line.message.find(c.reason), std::string::npos) << shown << ": " << line.message;
  }
}

TEST(DemoArgumentsTest, EveryIntervalFromFiftyMillisecondsIsAccepted) {
  EXPECT_DOUBLE_EQ(*parseFrames("every-50-ms"), 0.05);
  EXPECT_DOUBLE_EQ(*parseFrames("every-1500-ms"), 1.5);
  // Longer than any call: valid, it just captures nothing.
  EXPECT_DOUBLE_EQ(*parseFrames("every-99999999999-ms"), 99999999.999);
  EXPECT_FALSE(parseFrames("at-events"));
}

}  // namespace
}  // namespace kiv::demo

// The simulated server's callbacks by name: each name stands for its own place in the list, so
// that the dispatch table finds the call that name promises.
#include "sim/SimCallback.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kiv::sim {
namespace {

TEST(SimCallbackTest, EveryNameIsListedOnceAndStandsForItsOwnPlace) {
  std::set<std::string_view> seen;
  for (auto name : kCallbackNames) EXPECT_TRUE(seen.insert(name).second) << "listed twice: " << name;
  struct Case {
    Callback callback;
    std::string_view name;
  };
  // A few of each kind, written as the conference writes them.
  const Case cases[] = {{"roomDidConnect", "roomDidConnect"},
                        {"didRoomDisconnect", "didRoomDisconnect"},
                        {"roomDidMessageReceived", "roomDidMessageReceived"},
                        {"streamDidHardVideoMute", "streamDidHardVideoMute"},
                        {"streamDidRemoteStreamVideoUnMute", "streamDidRemoteStreamVideoUnMute"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(c.callback.name(), c.name);
    EXPECT_EQ(kCallbackNames[c.callback.index()], c.name);
  }
  EXPECT_NE(Callback("didhardMute"), Callback("didhardUnMute"));
  EXPECT_EQ(Callback("didhardMute"), Callback("didhardMute"));
}

}  // namespace
}  // namespace kiv::sim

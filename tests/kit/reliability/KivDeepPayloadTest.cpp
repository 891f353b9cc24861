// Payloads nested far deeper than the SDK's own, and payloads megabytes long, with logging at its
// most verbose: the diagnostic lines stay bounded and never walk the nesting, and a payload
// nested beyond the kit's limit is refused where it enters.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kit/core/sdk/KivPayloadReader.h"
#include "tests/kit/core/CallTestSupport.h"
#include "ui/core/Log.h"

namespace kiv {
namespace {

using namespace kiv::testing;
using nlohmann::json;

// `levels` arrays around a number, built in place (copying it would recurse).
json nested(size_t levels) {
  json value = 0;
  for (size_t i = 0; i < levels; ++i) {
    json outer = json::array();
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  return value;
}

// `dict` with `deep` moved in under "extra", as the first element of a data array.
json carrying(json dict, size_t levels) {
  dict["extra"] = nested(levels);
  json data = json::array();
  data.push_back(std::move(dict));
  return data;
}

// Notes only whether the host was handed a payload: copying a deep one would recurse.
class PresenceHost : public KivVideoStateDelegate {
 public:
  void disconnectWithResponse(const std::optional<json>& r) override { disconnects.push_back(r.has_value()); }
  void connectErrorWithReason(const std::optional<json>& r) override { errors.push_back(r.has_value()); }
  std::vector<bool> disconnects, errors;
};

class DeepPayloadTest : public CallViewTest {
 protected:
  void SetUp() override {
    CallViewTest::SetUp();
    view = KivVideoViewClass::create("room-token", presence);
    window->addSubview(view);
    view->setFrame(window->bounds());
    runFor(0.1);
    connectGroup({participant("me", "Me"), participant("a", "Ann")});
  }
  size_t longestLine() const {
    size_t longest = 0;
    for (const auto& line : log.lines()) longest = std::max(longest, line.text.size());
    return longest;
  }

  // Deep enough to overflow the stack of a recursive walk under AddressSanitizer.
  static constexpr size_t kDeep = 50000;
  std::shared_ptr<PresenceHost> presence = std::make_shared<PresenceHost>();
  ui::log::ScopedLogCapture log{ui::log::Level::trace};
};

TEST_F(DeepPayloadTest, LoggedCallbacksSurviveAnyNesting) {
  auto stream = sdk->makeRemoteStream("remote");
  view->streamDidRemoteStreamAudioMute(stream, carrying(json{{"user", participant("a", "Ann", "participant", true)}}, kDeep));
  view->roomDidMessageReceived(sdk->room(), carrying(json{{"sender", "Ann"}, {"message", "hi"}, {"senderId", "a"}, {"broadcast", true}}, kDeep));
  view->roomUserDidJoined(sdk->room(), carrying(participant("x", "Xena"), kDeep));
  EXPECT_LT(longestLine(), 1024u);
}

TEST_F(DeepPayloadTest, PayloadsNestedBeyondTheLimitAreRefusedWhereTheyEnter) {
  const size_t justTooDeep = payload::maxDepth;  // with the array and dictionary around it
  view->roomUserDidJoined(sdk->room(), carrying(participant("x", "Xena"), justTooDeep));
  EXPECT_EQ(view->participantList.size(), 2u);
  view->roomUserDidJoined(sdk->room(), carrying(participant("y", "Yann"), justTooDeep - 3));
  EXPECT_EQ(view->participantList.size(), 3u) << "the SDK's own shapes, and a little more, are read";

  view->roomDidMessageReceived(sdk->room(), carrying(json{{"sender", "Ann"}, {"message", "hi"}, {"senderId", "a"}, {"broadcast", true}}, justTooDeep));
  EXPECT_TRUE(KivSetting::shared().allChatData().empty());
  EXPECT_TRUE(log.contains("nested deeper than"));
}

TEST_F(DeepPayloadTest, TheHostIsNotHandedADeepPayload) {
  view->roomDidError(sdk->room(), nested(kDeep));
  view->roomDidError(sdk->room(), json::array({"token expired"}));
  view->didRoomDisconnect(nested(kDeep));
  EXPECT_EQ(presence->errors, (std::vector<bool>{false, true})) << "told of the error, without the payload";
  EXPECT_EQ(presence->disconnects, (std::vector<bool>{false}));
  EXPECT_FALSE(KivSetting::shared().isConnected);
}

TEST_F(DeepPayloadTest, LongPayloadsLogBoundedLines) {
  const std::string huge(1 << 20, 'W');
  view->roomDidMessageReceived(sdk->room(), message("Ann", huge, "a", true));
  auto stream = sdk->makeRemoteStream("remote");
  view->streamDidRemoteStreamAudioMute(stream, muteEvent(participant("a", huge)));
  EXPECT_TRUE(log.contains("chat data "));
  EXPECT_TRUE(log.contains("user Data "));
  EXPECT_LT(longestLine(), 1024u);
  ASSERT_EQ(KivSetting::shared().getChat(KivChatKey::group()).size(), 1u);
  EXPECT_EQ(KivSetting::shared().getChat(KivChatKey::group())[0]->message->size(), huge.size()) << "stored whole";
}

}  // namespace
}  // namespace kiv

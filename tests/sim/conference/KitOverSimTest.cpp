// The kit's call view driven by the simulated conference through whole scenarios: the two halves
// agree on the payloads, and nothing the sim sends trips the kit.
#include <gtest/gtest.h>

#include "kit/core/KivVideoStateDelegate.h"
#include "kit/core/KivVideoViewClass.h"
#include "kit/settings/KivParticipantModelObject.h"
#include "kit/core/sdk/KivRtcFactory.h"
#include "sim/KivSim.h"
#include "tests/sim/conference/SimTestSupport.h"
#include "tests/support/CaseName.h"

namespace kiv::sim::testing {
namespace {

struct Host : KivVideoStateDelegate {
  int disconnects = 0;
  int errors = 0;
  void disconnectWithResponse(const std::optional<nlohmann::json>&) override { ++disconnects; }
  void connectErrorWithReason(const std::optional<nlohmann::json>&) override { ++errors; }
};

class KitOverSimTest : public SimFixture, public ::testing::WithParamInterface<std::string> {
 protected:
  void TearDown() override { uninstall(); }
};

TEST_P(KitOverSimTest, TheCallViewJoinsFollowsTheScriptAndLeaves) {
  install();
  auto host = std::make_shared<Host>();
  auto call = KivVideoViewClass::create(GetParam(), host);
  call->setFrame({0, 0, 390, 844});
  ui::MainQueue::main().runFor(1.0);

  auto conference = lastConference();
  ASSERT_NE(conference, nullptr);
  ASSERT_TRUE(conference->isConnected());
  ASSERT_NE(call->room, nullptr);
  EXPECT_EQ(call->room->clientId(), "local");
  // The talker view sits in the call view, behind everything.
  ASSERT_FALSE(call->subviews().empty());
  EXPECT_EQ(call->subviews().front(), std::static_pointer_cast<ui::View>(conference->talkerView()));

  ui::MainQueue::main().runFor(45);  // the whole script
  // The kit's roster followed the arrivals and departures the sim sent.
  std::vector<std::string> inRoom, inRoster;
  for (const auto& p : conference->parties())
    if (p.present) inRoom.push_back(p.clientId);
  for (const auto& record : call->participantList) inRoster.push_back(record->clientId.value_or("?"));
  EXPECT_EQ(inRoster, inRoom);
  call->room->disconnect();
  ui::MainQueue::main().runFor(1);
  EXPECT_EQ(host->disconnects, 1);
  EXPECT_EQ(host->errors, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, KitOverSimTest,
                         ::testing::Values("sim:group?role=moderator&name=Ada", "sim:group?role=participant",
                                           "sim:lecture?role=moderator", "sim:lecture?role=participant&name=Bo"),
                         [](const auto& info) { return kiv::testing::caseName(info.param); });

TEST_F(KitOverSimTest, AMalformedScenarioReachesTheHostAsAConnectError) {
  SimOptions options;
  options.scenarioDirectory = "/nonexistent";
  install(options);
  auto host = std::make_shared<Host>();
  auto call = KivVideoViewClass::create("sim:group", host);
  ui::MainQueue::main().runFor(1.0);
  EXPECT_EQ(host->errors, 1);
  EXPECT_EQ(call->room, nullptr);
}

}  // namespace
}  // namespace kiv::sim::testing

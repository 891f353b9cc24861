// The call-behaviour suite on the real server of the janus_server fixture: every person is a phone
// of its own (a JanusRtc with its own session), joined in order into a fresh room; the clock is
// the wall clock, the main queue run in real time.
#include "tests/janus/JanusTestSupport.h"
#include "tests/support/CallBehaviourSuite.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/testing/StateReset.h"

namespace kiv::janus::testing {
namespace {

using kiv::testing::Callback;
using kiv::testing::CallParty;
using kiv::testing::Person;

class PhoneParty final : public CallParty {
 public:
  explicit PhoneParty(std::string token) : token_(std::move(token)) {}
  // Signalling only: the suite is about the room's behaviour, the pictures have suites of their own.
  void join() {
    JanusOptions options;
    options.media.enabled = false;
    phone_ = Phone::join(token_, options);
  }
  bool connected() const { return phone_ && phone_->room; }
  bool failed() const { return phone_ && phone_->count("roomDidError") > 0; }
  std::shared_ptr<Phone> phone() const { return phone_; }

  std::string id() const override { return phone_ ? phone_->id() : ""; }
  KivRoom& room() override { return *phone_->room; }
  KivStream& stream() override { return *phone_->stream; }
  std::vector<Callback> received() const override {
    std::vector<Callback> out;
    if (phone_)
      for (const auto& r : phone_->received) out.push_back({r.callback, r.payload});
    return out;
  }

 private:
  std::string token_;
  std::shared_ptr<Phone> phone_;
};

}  // namespace

// Named outside the anonymous namespace: the ctest names show it.
class JanusCallDriver final : public kiv::testing::CallDriver {
 public:
  JanusCallDriver() {
    ui::testing::resetMainQueue();
    ui::testing::resetNotificationCenter();
  }
  ~JanusCallDriver() override {
    // Every phone leaves, so that the server holds no session of this test afterwards.
    for (auto& p : parties_)
      if (auto phone = p->phone(); phone && phone->call()) phone->call()->close();
    runFor(0.2);
    parties_.clear();
    runFor(0.1);
  }
  std::string unavailable() const override { return Server::shared().values.empty() ? "no server" : ""; }

  std::vector<CallParty*> meet(const std::string& mode, const std::string& roomName, const std::vector<Person>& people) override {
    const std::string room = freshRoom("calls");
    std::vector<CallParty*> out;
    std::vector<PhoneParty*> there;
    for (const auto& person : people) {
      parties_.push_back(std::make_unique<PhoneParty>(issue(room, person.name, person.role, mode, 600, {}, roomName)));
      out.push_back(parties_.back().get());
      if (person.late) continue;
      PhoneParty& party = *parties_.back();
      party.join();
      EXPECT_TRUE(runUntil([&] { return party.connected() || party.failed(); }, 15)) << person.name << " got no answer";
      EXPECT_FALSE(party.failed()) << person.name << ": " << party.phone()->named("roomDidError")[0].payload.dump();
      there.push_back(&party);
    }
    // Everyone has seen everyone else: those there before in the user list, later ones arrive.
    EXPECT_TRUE(runUntil(
        [&] {
          for (size_t i = 0; i < there.size(); ++i)
            if (there[i]->count("roomUserDidJoined") < there.size() - 1 - i) return false;
          return true;
        },
        10))
        << "the people did not all see each other";
    return out;
  }

  void arrive(CallParty& party) override {
    auto& phone = static_cast<PhoneParty&>(party);
    phone.join();
    EXPECT_TRUE(runUntil([&] { return phone.connected() || phone.failed(); }, 15)) << "no answer to the late join";
  }

  bool runUntil(const std::function<bool()>& done, double seconds) override {
    return janus::testing::runUntil(done, seconds);
  }
  // Deliveries between phones take a few milliseconds here; half a second is ample.
  void settle() override { runFor(0.5); }

 private:
  std::vector<std::unique_ptr<PhoneParty>> parties_;
};

}  // namespace kiv::janus::testing

namespace kiv::testing {
INSTANTIATE_TYPED_TEST_SUITE_P(Janus, CallBehaviour, ::testing::Types<kiv::janus::testing::JanusCallDriver>);
}  // namespace kiv::testing

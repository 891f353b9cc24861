// The call-behaviour suite on the simulated conference. The last person there at the start is the
// local user (the kit's phone, through SimRoom and SimStream); the others are the scenario's
// scripted participants, who act through the conference's operations with themselves as the
// actor and whose phones are their deliveries. The clock is the main queue's, advanced in steps.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/sim/conference/SimTestSupport.h"
#include "tests/support/CallBehaviourSuite.h"

namespace kiv::sim::testing {
namespace {

using kiv::testing::Callback;
using kiv::testing::CallParty;
using kiv::testing::Person;

// A scripted participant, seen through the SDK interface: its room and stream operations are the
// conference's operations with it as the actor.
class ScriptedParty final : public CallParty, public KivRoom, public KivStream {
 public:
  // The id must be the client id the scenario file gives this person, since it is passed as the
  // actor in the calls below. The role is kept as given here and not asked of the conference.
  ScriptedParty(std::shared_ptr<Conference> conference, std::string id, std::string role)
      : conference_(std::move(conference)), id_(std::move(id)), role_(std::move(role)) {}

  std::string id() const override { return id_; }
  KivRoom& room() override { return *this; }
  KivStream& stream() override { return *this; }
  std::vector<Callback> received() const override {
    std::vector<Callback> out;
    for (const auto& d : conference_->receivedBy(id_)) {
      // A payload whose only key is streamId is unwrapped to the bare value: {"streamId": "s"}
      // becomes "s". With a second key beside it the object is passed on whole.
      const bool streamArgument = d.payload.is_object() && d.payload.contains("streamId") && d.payload.size() == 1;
      out.push_back({d.callback, streamArgument ? d.payload["streamId"] : d.payload});
    }
    return out;
  }

  // KivRoom
  void publish(const std::shared_ptr<KivStream>&) override {}
  void subscribe(const std::shared_ptr<KivStream>&) override {}
  std::optional<std::string> userRole() const override { return role_; }
  std::optional<std::string> clientId() const override { return id_; }
  std::vector<std::string> getDevices() const override { return conference_->devices(); }
  // The selection belongs to the conference, not to a participant, so a switch made by one is what
  // the others read here.
  std::string getSelectedDevice() const override { return conference_->selectedDevice(); }
  void switchMediaDevice(const std::string& name) override { conference_->switchMediaDevice(id_, name); }
  void adjustLayout() override {}
  void disconnect() override { conference_->leaveRoom(id_); }
  void switchATView(const std::string&) override {}
  void dropUser(const std::vector<std::string>& ids) override { conference_->dropUsers(id_, ids); }
  // Muting and unmuting are one conference operation with a flag; the calls that name a user also
  // pass that user and the medium.
  void hardMute() override { conference_->hardMuteRoom(id_, true); }
  void hardUnMute() override { conference_->hardMuteRoom(id_, false); }
  void hardMuteUserAudio(const std::string& t) override { conference_->hardMuteUser(id_, t, Media::audio, true); }
  void hardUnmuteUserAudio(const std::string& t) override { conference_->hardMuteUser(id_, t, Media::audio, false); }
  void hardMuteUserVideo(const std::string& t) override { conference_->hardMuteUser(id_, t, Media::video, true); }
  void hardUnmuteUserVideo(const std::string& t) override { conference_->hardMuteUser(id_, t, Media::video, false); }
  void startRecord() override { conference_->record(id_, true); }
  void stopRecord() override { conference_->record(id_, false); }
  void requestFloor() override { conference_->requestFloor(id_); }
  void cancelFloor() override { conference_->cancelFloor(id_); }
  void finishFloor() override { conference_->finishFloor(id_); }
  // The three floor decisions share one operation: id_ is the one deciding and t the one decided
  // about.
  void grantFloor(const std::string& t) override { conference_->decideFloor(id_, t, Conference::FloorDecision::grant); }
  void denyFloor(const std::string& t) override { conference_->decideFloor(id_, t, Conference::FloorDecision::deny); }
  void releaseFloor(const std::string& t) override { conference_->decideFloor(id_, t, Conference::FloorDecision::release); }
  void sendMessage(const std::string& text, bool broadcast, const std::optional<std::vector<std::string>>& to) override {
    // A missing list of recipients is passed on as an empty one.
    conference_->sendMessage(id_, text, broadcast, to.value_or(std::vector<std::string>{}));
  }

  // KivStream
  void setDelegate(std::weak_ptr<KivStreamDelegate>) override {}
  void attachRenderer(const std::shared_ptr<KivPlayerView>&) override {}
  void muteSelfAudio(bool mute) override { conference_->muteSelf(id_, Media::audio, mute); }
  void muteSelfVideo(bool mute) override { conference_->muteSelf(id_, Media::video, mute); }
  void switchCamera() override {}
  std::string streamId() const override { return "stream-" + id_; }

 private:
  std::shared_ptr<Conference> conference_;
  std::string id_;
  std::string role_;
};

// The local user: the kit's own phone.
class LocalParty final : public CallParty {
 public:
  LocalParty(std::shared_ptr<RecordingPhone> phone, std::shared_ptr<KivStream> stream)
      : phone_(std::move(phone)), stream_(std::move(stream)) {}
  // Gives an empty id until the room has arrived, since the phone has no room before then.
  std::string id() const override { return phone_->room ? phone_->room->clientId().value_or("") : ""; }
  // Needs the room to have arrived, as it dereferences the pointer; meet runs the clock for that
  // before it hands the party out.
  KivRoom& room() override { return *phone_->room; }
  KivStream& stream() override { return *stream_; }
  std::vector<Callback> received() const override {
    std::vector<Callback> out;
    for (const auto& r : phone_->received) out.push_back({r.callback, r.payload});
    return out;
  }

 private:
  std::shared_ptr<RecordingPhone> phone_;
  std::shared_ptr<KivStream> stream_;
};

}  // namespace

// Named outside the anonymous namespace: the ctest names show it.
class SimCallDriver final : public kiv::testing::CallDriver {
 public:
  SimCallDriver() {
    // The clock and the notification centre are process-wide, so each driver starts them afresh
    // before a conference schedules anything.
    ui::testing::resetMainQueue();
    ui::testing::resetNotificationCenter();
    char pattern[] = "/tmp/kiv-sim-calls-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array. On
    // failure it returns null, folder_ stays empty and the destructor removes nothing.
    if (mkdtemp(pattern)) folder_ = pattern;
  }
  ~SimCallDriver() override {
    // The conference is closed explicitly because the scripted parties share ownership of it. Then
    // the parties go, then the SDK object, and last the folder it was given. rtc_ is null if meet
    // was never called.
    if (rtc_) rtc_->conference()->close();
    parties_.clear();
    rtc_.reset();
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }

  // Writes a scenario for everyone but the local user, joins that user through the SDK, and
  // returns the parties in the order of people. The pointers belong to the driver and last as long
  // as it does.
  std::vector<CallParty*> meet(const std::string& mode, const std::string& roomName, const std::vector<Person>& people) override {
    // The last one there at the start is the local user; the rest are scripted.
    size_t local = people.size();
    // Later matches overwrite earlier ones: with A, B and a late C, local ends as 1, B. At least
    // one person must not be late, because people[local] is read below.
    for (size_t i = 0; i < people.size(); ++i)
      if (!people[i].late) local = i;
    json participants = json::array();
    for (size_t i = 0; i < people.size(); ++i) {
      if (i == local) continue;
      // Late people are listed too, with present false, so that arrive can bring them in later
      // under the same id.
      participants.push_back({{"clientId", scriptedId(people[i].name)}, {"name", people[i].name},
                              {"role", people[i].role}, {"present", !people[i].late}});
    }
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the join below needs it.
    std::ofstream(folder_ + "/calls.json") << json{{"mode", mode}, {"roomName", roomName}, {"participants", participants}}.dump();

    SimOptions options;
    options.scenarioDirectory = folder_;
    rtc_ = std::make_shared<SimRtc>(options);
    auto phone = std::make_shared<RecordingPhone>();
    auto stream = rtc_->joinRoom("sim:calls?role=" + people[local].role + "&name=" + people[local].name, phone,
                                 json::object(), json::object(), std::nullopt);
    if (stream) stream->setDelegate(phone);
    // The room is handed to the phone by a callback, not returned by joinRoom, so the clock has to
    // run until it is there, for at most 2 simulated seconds.
    runUntil([&] { return phone->room != nullptr; }, 2);
    runFor(0.3);

    std::vector<CallParty*> out;
    for (size_t i = 0; i < people.size(); ++i) {
      if (i == local)
        parties_.push_back(std::make_unique<LocalParty>(phone, stream));
      else
        parties_.push_back(std::make_unique<ScriptedParty>(rtc_->conference(), scriptedId(people[i].name), people[i].role));
      out.push_back(parties_.back().get());
    }
    return out;
  }

  void arrive(CallParty& party) override {
    // Meant for a scripted person marked late: the id is the one the scenario file lists.
    rtc_->conference()->joinRoom(party.id());
    runFor(0.3);
  }

  bool runUntil(const std::function<bool()>& done, double seconds) override {
    // Tests the condition before each step, so one that already holds costs no time, and once more
    // after the last step. The seconds are simulated: 2 means about 40 steps of 0.05.
    for (double t = 0; t < seconds; t += 0.05) {
      if (done()) return true;
      ui::MainQueue::main().runFor(0.05);
    }
    return done();
  }
  void settle() override { runFor(1.0); }

 private:
  static std::string scriptedId(std::string name) {
    // tolower is undefined for negative values, which a plain char may hold, hence the cast. "Ann"
    // becomes "ann", so two names that differ only in case would get the same id.
    for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  }
  void runFor(double seconds) { ui::MainQueue::main().runFor(seconds); }

  std::string folder_;
  std::shared_ptr<SimRtc> rtc_;
  // Holds each party by pointer, so the addresses meet returns stay valid while the vector grows.
  std::vector<std::unique_ptr<CallParty>> parties_;
};

}  // namespace kiv::sim::testing

namespace kiv::testing {
// Runs the shared suite with this driver as its type. It stands in the suite's own namespace
// because the macro refers to the suite's generated names unqualified.
INSTANTIATE_TYPED_TEST_SUITE_P(Sim, CallBehaviour, ::testing::Types<kiv::sim::testing::SimCallDriver>);
}  // namespace kiv::testing

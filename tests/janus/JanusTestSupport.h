#pragma once
// Support for the tests that run against the real Janus server of the ctest fixture
// (janus/harness/kiv-janus-harness, started by the "janus_server" fixture): the server's state,
// the network namespace the test process moves into, token issuing, and phones that record
// every callback, driven by the main queue in real time with bounded waits.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "janus/Call.h"
#include "janus/JanusRtc.h"
#include "janus/Token.h"
#include "kit/core/sdk/KivRoom.h"
#include "kit/core/sdk/KivRoomDelegate.h"
#include "kit/core/sdk/KivStream.h"
#include "kit/core/sdk/KivStreamDelegate.h"

namespace kiv::janus::testing {

using nlohmann::json;

// The running server: the harness's state file (KIV_JANUS_STATE names it).
struct Server {
  std::map<std::string, std::string> values;
  std::string get(const std::string& key) const;
  std::string url() const { return get("KIV_JANUS_URL"); }
  std::string secret() const;
  pid_t pid() const;

  // Loaded once; the test process enters the server's network namespace on first use (before
  // any thread of the backend starts: a namespace is per thread, and threads inherit it).
  static const Server& shared();
};

// A fresh room id for each test, so that tests running in parallel never meet.
std::string freshRoom(const std::string& prefix);

// A token for the shared server (or for `server`, a URL of a server with the same secret); the
// room is called "Room <room>" unless `roomName` says otherwise.
std::string issue(const std::string& room, const std::string& name, const std::string& role,
                  const std::string& mode = "group", long ttl = 600, const std::string& server = {},
                  const std::string& roomName = {});

// A Janus server of one test, in the shared server's namespace, with the shared server's config
// (so its tokens) on ports of its own: the fault tests stop, pause and kill it. Started by its
// pid and stopped by it, also when the test fails.
class PrivateServer {
 public:
  PrivateServer();
  ~PrivateServer();
  bool start();  // false when it did not answer its info request in 5 s
  void kill(int signal);
  void stop();
  std::string url() const;
  pid_t pid() const { return pid_; }

 private:
  std::string dir_;
  int httpPort_ = 0;
  int wsPort_ = 0;
  pid_t pid_ = -1;
};

struct Received {
  std::string callback;
  json payload;
};

// A phone: records every room and stream callback of its own join.
class Phone : public KivRoomDelegate, public KivStreamDelegate, public std::enable_shared_from_this<Phone> {
 public:
  std::shared_ptr<JanusRtc> rtc;
  std::shared_ptr<KivStream> stream;
  std::shared_ptr<KivRoom> room;
  std::vector<Received> received;
  std::vector<json> talkerLists;

  static std::shared_ptr<Phone> join(const std::string& token, JanusOptions options = {});
  std::vector<Received> named(const std::string& callback) const;
  size_t count(const std::string& callback) const { return named(callback).size(); }
  std::string id() const { return room ? room->clientId().value_or("") : ""; }
  std::shared_ptr<Call> call() const { return rtc ? rtc->call() : nullptr; }

  void roomDidConnect(const std::shared_ptr<KivRoom>& r, const KivPayload& d) override;
  void roomDidError(const std::shared_ptr<KivRoom>&, const KivPayload& d) override { keep("roomDidError", d); }
  void roomDidEventError(const std::shared_ptr<KivRoom>&, const KivPayload& d) override { keep("roomDidEventError", d); }
  void roomDidAddedStream(const std::shared_ptr<KivRoom>&, const std::shared_ptr<KivStream>& s) override;
  void roomDidPublishStream(const std::shared_ptr<KivRoom>&, const std::shared_ptr<KivStream>& s) override;
  void roomDidSubscribeStream(const std::shared_ptr<KivRoom>&, const std::shared_ptr<KivStream>& s) override;
  void roomDidActiveTalkerView(const std::shared_ptr<KivRoom>&, const std::shared_ptr<ui::View>&) override {
    keep("roomDidActiveTalkerView", json("view"));
  }
  void didRoomDisconnect(const KivPayload& d) override { keep("didRoomDisconnect", d); }
  // The active talkers come as the received audio changes, at any time: kept apart from the
  // callbacks that tests count.
  void roomDidActiveTalkerList(const std::shared_ptr<KivRoom>&, const KivPayload& d) override {
    talkerLists.push_back(d.value_or(json("absent")));
  }
  void didAudioEvents(const KivPayload& d) override { keep("didAudioEvents", d); }
  void didVideoEvents(const KivPayload& d) override { keep("didVideoEvents", d); }
  void didNotifyDeviceUpdate(const std::string& name) override { keep("didNotifyDeviceUpdate", name); }
  void roomUserDidJoined(const std::shared_ptr<KivRoom>&, const KivPayload& d) override { keep("roomUserDidJoined", d); }
  void roomUserDidDisconnected(const std::shared_ptr<KivRoom>&, const KivPayload& d) override {
    keep("roomUserDidDisconnected", d);
  }
  void didFloorRequested(const KivPayload& d) override { keep("didFloorRequested", d); }
  void didFloorCancelled(const KivPayload& d) override { keep("didFloorCancelled", d); }
  void didFloorFinished(const KivPayload& d) override { keep("didFloorFinished", d); }
  void didFloorRequestReceived(const KivPayload& d) override { keep("didFloorRequestReceived", d); }
  void didCancelledFloorRequest(const KivPayload& d) override { keep("didCancelledFloorRequest", d); }
  void didFinishedFloorRequest(const KivPayload& d) override { keep("didFinishedFloorRequest", d); }
  void didProcessFloorRequested(const KivPayload& d) override { keep("didProcessFloorRequested", d); }
  void didGrantedFloorRequest(const KivPayload& d) override { keep("didGrantedFloorRequest", d); }
  void didDeniedFloorRequest(const KivPayload& d) override { keep("didDeniedFloorRequest", d); }
  void didReleasedFloorRequest(const KivPayload& d) override { keep("didReleasedFloorRequest", d); }
  void roomRecordOn(const KivPayload& d) override { keep("roomRecordOn", d); }
  void roomRecordOff(const KivPayload& d) override { keep("roomRecordOff", d); }
  void didhardMute(const KivPayload& d) override { keep("didhardMute", d); }
  void didhardUnMute(const KivPayload& d) override { keep("didhardUnMute", d); }
  void didHardMuteReceived(const KivPayload& d) override { keep("didHardMuteReceived", d); }
  void didHardunMuteReceived(const KivPayload& d) override { keep("didHardunMuteReceived", d); }
  void roomDidMessageReceived(const std::shared_ptr<KivRoom>&, const KivPayload& d) override {
    keep("roomDidMessageReceived", d);
  }
  void streamDidHardVideoMute(const std::shared_ptr<KivStream>&, const KivPayload& d) override {
    keep("streamDidHardVideoMute", d);
  }
  void streamDidHardVideoUnMute(const std::shared_ptr<KivStream>&, const KivPayload& d) override {
    keep("streamDidHardVideoUnMute", d);
  }
  void streamDidRemoteStreamVideoMute(const std::shared_ptr<KivStream>&, const KivPayload& d) override {
    keep("streamDidRemoteStreamVideoMute", d);
  }
  void streamDidRemoteStreamVideoUnMute(const std::shared_ptr<KivStream>&, const KivPayload& d) override {
    keep("streamDidRemoteStreamVideoUnMute", d);
  }
  void streamDidRemoteStreamAudioMute(const std::shared_ptr<KivStream>&, const KivPayload& d) override {
    keep("streamDidRemoteStreamAudioMute", d);
  }
  void streamDidRemoteStreamAudioUnMute(const std::shared_ptr<KivStream>&, const KivPayload& d) override {
    keep("streamDidRemoteStreamAudioUnMute", d);
  }

 private:
  void keep(const std::string& name, const KivPayload& d) { received.push_back({name, d.value_or(json("absent"))}); }
};

// Runs the main queue in real time until `done` holds or `seconds` of wall time have passed;
// returns whether it holds.
bool runUntil(const std::function<bool()>& done, double seconds = 10);
// Runs the main queue in real time for `seconds` (to see that nothing more arrives).
void runFor(double seconds);

class JanusFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Joins and waits for the connection (or fails the test).
  std::shared_ptr<Phone> connected(const std::string& token, JanusOptions options = {});
  std::vector<std::shared_ptr<Phone>> phones_;
  // Whether the phones joined here publish and receive media. Suites about the room's signalling
  // turn it off: three phones each encoding a camera and decoding two cost cores that the media
  // suites need, and the pictures have tests of their own.
  bool media_ = true;
};

}  // namespace kiv::janus::testing

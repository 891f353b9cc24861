/*
 * Records what the simulated conference tells a phone, so that tests can check it afterwards. A
 * test calls join, which creates the backend and the phone, enters the room and runs the main
 * queue for half a second. Callbacks that arrive meanwhile go through one private method into a
 * single list, stamped with the current time. Tests then filter that list by callback name, or ask
 * the conference what a scripted party received. The room and the talker view reach the test
 * through the phone, which stores them when their callbacks come in.
 */
#pragma once
// A phone for the simulated conference: a delegate that keeps every callback it is given, and a
// fixture that joins a room on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/core/sdk/KivRoom.h"
#include "kit/core/sdk/KivRoomDelegate.h"
#include "kit/core/sdk/KivStream.h"
#include "kit/core/sdk/KivStreamDelegate.h"
#include "sim/SimStream.h"
#include "sim/TalkerView.h"
#include "ui/core/View.h"
#include "sim/Conference.h"
#include "sim/SimRtc.h"
#include "ui/core/MainQueue.h"
#include "ui/core/NotificationCenter.h"
#include "ui/testing/StateReset.h"

namespace kiv::sim::testing {

using nlohmann::json;

// Equality covers the time as well as the name and payload, so two recordings match only if their
// callbacks came at the same moments.
struct Received {
  double time;
  std::string callback;
  json payload;
  friend bool operator==(const Received&, const Received&) = default;
};

// One object serves as both room and stream delegate, so callbacks of both kinds share one list
// and their relative order can be checked.
class RecordingPhone : public KivRoomDelegate, public KivStreamDelegate {
 public:
  // In order of arrival; nothing here removes entries.
  std::vector<Received> received;
  // Null until roomDidConnect arrives, so a test must join and let the clock run before using it.
  // The pointer is shared and keeps the room alive as long as the phone.
  std::shared_ptr<KivRoom> room;
  std::shared_ptr<ui::View> talkerView;
  std::vector<std::shared_ptr<KivStream>> addedStreams;

  // Returns copies in arrival order, empty if the callback never came. The result does not grow
  // when more callbacks arrive later.
  std::vector<Received> named(const std::string& callback) const {
    std::vector<Received> out;
    for (const auto& r : received)
      if (r.callback == callback) out.push_back(r);
    return out;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& r : received) out.push_back(r.callback);
    return out;
  }

  void roomDidConnect(const std::shared_ptr<KivRoom>& r, const KivPayload& d) override {
    room = r;
    keep("roomDidConnect", d);
  }
  void roomDidError(const std::shared_ptr<KivRoom>&, const KivPayload& d) override { keep("roomDidError", d); }
  void roomDidEventError(const std::shared_ptr<KivRoom>&, const KivPayload& d) override { keep("roomDidEventError", d); }
  void roomDidAddedStream(const std::shared_ptr<KivRoom>&, const std::shared_ptr<KivStream>& s) override {
    // Stored before the null check below, so the list has one element per callback, even for a
    // null stream.
    addedStreams.push_back(s);
    // A null stream is recorded as JSON null, which differs from the text "absent" that stands for
    // a missing payload.
    keep("roomDidAddedStream", s ? json(s->streamId()) : json());
  }
  void roomDidPublishStream(const std::shared_ptr<KivRoom>&, const std::shared_ptr<KivStream>& s) override {
    keep("roomDidPublishStream", s ? json(s->streamId()) : json());
  }
  void roomDidSubscribeStream(const std::shared_ptr<KivRoom>&, const std::shared_ptr<KivStream>& s) override {
    keep("roomDidSubscribeStream", s ? json(s->streamId()) : json());
  }
  void roomDidActiveTalkerView(const std::shared_ptr<KivRoom>&, const std::shared_ptr<ui::View>& v) override {
    talkerView = v;
    // The view itself is no JSON value, so its class name is recorded, or "none" for a null view.
    keep("roomDidActiveTalkerView", json(v ? v->className() : "none"));
  }
  void didRoomDisconnect(const KivPayload& d) override { keep("didRoomDisconnect", d); }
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
  // The stream argument is dropped here and in the stream callbacks below, so a recorded entry can
  // be tied to a stream only through its payload.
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
  void keep(const std::string& name, const KivPayload& d) {
    // A missing payload becomes the string "absent", so a test can tell it from a payload that is
    // present but null or empty.
    received.push_back({ui::now(), name, d.value_or(json("absent"))});
  }
};

class SimFixture : public ::testing::Test {
 protected:
  // The main queue and the notification center are shared by the tests of a process, so both are
  // reset before anything in a test can use them.
  void SetUp() override {
    ui::testing::resetMainQueue();
    ui::testing::resetNotificationCenter();
  }

  // Joins with the token and runs the clock past the connection and the first streams.
  void join(const std::string& token, SimOptions options = {}) {
    rtc = std::make_shared<SimRtc>(std::move(options));
    phone = std::make_shared<RecordingPhone>();
    stream = rtc->joinRoom(token, phone, json::object(), json::object(), std::nullopt);
    // A failed assertion here returns from join only. The calling test goes on, with the stream
    // null.
    ASSERT_NE(stream, nullptr);
    // Set before the clock runs, so stream callbacks delivered during the half second below find
    // the phone in place.
    stream->setDelegate(phone);
    ui::MainQueue::main().runFor(0.5);
  }
  // Dereferences without a check, so join must have succeeded first.
  Conference& conference() { return *rtc->conference(); }
  // What a scripted party received, by callback, from `since` on.
  std::vector<Delivery> got(const std::string& party, const std::string& callback, double since = 0) {
    std::vector<Delivery> out;
    // The lower bound is inclusive: with since = 4, a delivery at exactly 4.0 is returned and one
    // at 3.9 is not. The default of 0 keeps deliveries from the start of the clock.
    for (const auto& d : conference().receivedBy(party))
      if (d.callback == callback && d.time >= since) out.push_back(d);
    return out;
  }

  // These three stay null until join fills them. A second join in the same test replaces them.
  std::shared_ptr<SimRtc> rtc;
  std::shared_ptr<RecordingPhone> phone;
  std::shared_ptr<KivStream> stream;
};

}  // namespace kiv::sim::testing

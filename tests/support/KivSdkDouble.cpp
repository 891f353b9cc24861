/*
 * Stands in for the SDK behind the kit's factory and logs what the kit does with it. After
 * install(), the factory hands out the double's rtc object and makes local views; joinRoom then
 * takes the room delegate and returns the local stream. The rtc, room and stream objects write
 * into one shared State, which the double owns and they hold weakly, so a test reads a single log
 * in call order. Tests set the answers beforehand through the setters, and play the SDK's part by
 * calling the captured delegates, as connect() does.
 */
#include "tests/support/KivSdkDouble.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "kit/core/sdk/KivRtcFactory.h"

namespace kiv::testing {

using nlohmann::json;

// Both halves of the double meet here: the SDK objects append calls and read the preset answers,
// while KivSdkDouble's setters and accessors work on the same fields. The defaults describe a
// successful join as a participant with the id "me".
struct KivSdkDouble::State {
  std::vector<SdkCall> calls;
  bool joinReturnsStream = true;
  std::optional<std::string> userRole = "participant";
  std::optional<std::string> clientId = "me";
  std::vector<std::string> devices{"Earpiece", "Speaker"};
  std::string selectedDevice = "Earpiece";

  // Held weakly, so the double does not prolong a delegate's life; roomDelegate() and
  // streamDelegate() give null once its owner has let go.
  std::weak_ptr<KivRoomDelegate> roomDelegate;
  std::weak_ptr<KivStreamDelegate> streamDelegate;
  // Held strongly, unlike the delegates: a view stays alive here until another is attached or the
  // State goes.
  std::shared_ptr<KivPlayerView> attachedRenderer;
  std::vector<std::shared_ptr<KivPlayerView>> localViews;

  // `query` marks calls that only read something. commands() leaves those out, so a test can
  // compare the kit's actions without depending on how often it asked for a role or an id.
  void record(std::string name, json args = json::array(), bool query = false) {
    calls.push_back({std::move(name), std::move(args), query});
  }
};

namespace {

using State = KivSdkDouble::State;

// The objects refer to the state weakly: a double destroyed before the kit lets go of its SDK
// objects leaves them working, recording into nothing.
class DoubleStream final : public KivStream {
 public:
  // `local` decides whether this stream's delegate and renderer are captured in the State. The ids
  // play no part in that choice.
  DoubleStream(std::weak_ptr<State> state, std::string id, bool local)
      : state_(std::move(state)), id_(std::move(id)), local_(local) {}

  void setDelegate(std::weak_ptr<KivStreamDelegate> delegate) override {
    if (auto s = state_.lock()) {
      s->record("setDelegate");
      // A remote stream logs the call but keeps nothing; otherwise setting a delegate on a remote
      // stream would replace the local one that streamDelegate() returns.
      if (local_) s->streamDelegate = std::move(delegate);
    }
  }
  void attachRenderer(const std::shared_ptr<KivPlayerView>& view) override {
    if (auto s = state_.lock()) {
      s->record("attachRenderer");
      if (local_) s->attachedRenderer = view;
    }
  }
  void muteSelfAudio(bool mute) override { record("muteSelfAudio", json::array({mute})); }
  void muteSelfVideo(bool mute) override { record("muteSelfVideo", json::array({mute})); }
  void switchCamera() override { record("switchCamera"); }
  // Logged as a query, and the id is still returned when the State is gone, because it lives in
  // the stream itself.
  std::string streamId() const override {
    if (auto s = state_.lock()) s->record("streamId", json::array(), true);
    return id_;
  }
  // Reads the id without logging, so that streamArg() does not add a streamId entry of its own to
  // the log.
  const std::string& id() const { return id_; }

 private:
  void record(std::string name, json args = json::array()) {
    if (auto s = state_.lock()) s->record(std::move(name), std::move(args));
  }
  std::weak_ptr<State> state_;
  std::string id_;
  bool local_;
};

// Turns a stream argument into a one-element argument list: the local stream gives
// ["local-stream"]. A null pointer, or a stream that is not a DoubleStream, gives [null], since
// the cast yields null for both.
json streamArg(const std::shared_ptr<KivStream>& stream) {
  auto* ours = dynamic_cast<DoubleStream*>(stream.get());
  return json::array({ours ? json(ours->id()) : json(nullptr)});
}

class DoubleRoom final : public KivRoom {
 public:
  explicit DoubleRoom(std::weak_ptr<State> state) : state_(std::move(state)) {}

  void publish(const std::shared_ptr<KivStream>& stream) override { record("publish", streamArg(stream)); }
  void subscribe(const std::shared_ptr<KivStream>& stream) override { record("subscribe", streamArg(stream)); }

  // The preset answer is read at the moment of the call, so setUserRole() also affects a room the
  // kit already holds. With the State gone the getters return empty values.
  std::optional<std::string> userRole() const override {
    auto s = query("userRole");
    return s ? s->userRole : std::nullopt;
  }
  std::optional<std::string> clientId() const override {
    auto s = query("clientId");
    return s ? s->clientId : std::nullopt;
  }
  std::vector<std::string> getDevices() const override {
    auto s = query("getDevices");
    return s ? s->devices : std::vector<std::string>{};
  }
  std::string getSelectedDevice() const override {
    auto s = query("getSelectedDevice");
    return s ? s->selectedDevice : std::string{};
  }
  // Only logs: getSelectedDevice() keeps its answer until the test calls setSelectedDevice(). The
  // other commands likewise change no preset answer and trigger no delegate callback.
  void switchMediaDevice(const std::string& name) override { record("switchMediaDevice", json::array({name})); }

  void adjustLayout() override { record("adjustLayout"); }
  void disconnect() override { record("disconnect"); }
  void switchATView(const std::string& layout) override { record("switchATView", json::array({layout})); }

  // The id list is one argument, hence the nesting: ids "a" and "b" are logged as [["a","b"]].
  void dropUser(const std::vector<std::string>& ids) override { record("dropUser", json::array({json(ids)})); }
  void hardMute() override { record("hardMute"); }
  void hardUnMute() override { record("hardUnMute"); }
  void hardMuteUserAudio(const std::string& id) override { record("hardMuteUserAudio", json::array({id})); }
  void hardUnmuteUserAudio(const std::string& id) override { record("hardUnmuteUserAudio", json::array({id})); }
  void hardMuteUserVideo(const std::string& id) override { record("hardMuteUserVideo", json::array({id})); }
  void hardUnmuteUserVideo(const std::string& id) override { record("hardUnmuteUserVideo", json::array({id})); }
  void startRecord() override { record("startRecord"); }
  void stopRecord() override { record("stopRecord"); }

  void requestFloor() override { record("requestFloor"); }
  void cancelFloor() override { record("cancelFloor"); }
  void finishFloor() override { record("finishFloor"); }
  void grantFloor(const std::string& id) override { record("grantFloor", json::array({id})); }
  void denyFloor(const std::string& id) override { record("denyFloor", json::array({id})); }
  void releaseFloor(const std::string& id) override { record("releaseFloor", json::array({id})); }

  void sendMessage(const std::string& text, bool isBroadCast,
                   const std::optional<std::vector<std::string>>& recipientIDs) override {
    // A missing recipient list is logged as null and an empty one as [], so the two stay
    // distinguishable: "hi" broadcast without recipients becomes ["hi",true,null].
    record("sendMessage", json::array({text, isBroadCast, recipientIDs ? json(*recipientIDs) : json(nullptr)}));
  }

 private:
  void record(std::string name, json args = json::array()) {
    if (auto s = state_.lock()) s->record(std::move(name), std::move(args));
  }
  // Logs the query and returns the locked State, which keeps it alive while the caller copies its
  // answer out. The result is null once the double is gone.
  std::shared_ptr<State> query(std::string name) const {
    auto s = state_.lock();
    if (s) s->record(std::move(name), json::array(), true);
    return s;
  }
  std::weak_ptr<State> state_;
};

class DoubleRtc final : public KivRtc {
 public:
  DoubleRtc(std::weak_ptr<State> state, std::shared_ptr<KivStream> stream)
      : state_(std::move(state)), stream_(std::move(stream)) {}

  // The delegate is captured before the result is chosen, so after setJoinReturnsStream(false) the
  // call returns null but roomDelegate() can still reach the kit's delegate. Absent advanceOptions
  // are logged as null.
  std::shared_ptr<KivStream> joinRoom(const std::string& token, std::weak_ptr<KivRoomDelegate> delegate,
                                      const json& publishStreamInfo, const json& roomInfo,
                                      const KivPayload& advanceOptions) override {
    auto s = state_.lock();
    if (!s) return nullptr;
    s->record("joinRoom", json::array({token, publishStreamInfo, roomInfo, advanceOptions.value_or(json(nullptr))}));
    s->roomDelegate = std::move(delegate);
    return s->joinReturnsStream ? stream_ : nullptr;
  }

 private:
  std::weak_ptr<State> state_;
  std::shared_ptr<KivStream> stream_;
};

// Which double the factory currently hands out, so that only that one uninstalls itself.
const KivSdkDouble* installedDouble = nullptr;

}  // namespace

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, giving for
// example publish["local-stream"].
void PrintTo(const SdkCall& call, std::ostream* os) { *os << call.name << call.args.dump(); }

// The later initialisers use state_ and stream_, and members are initialised in declaration order,
// so the class must declare state_ first and stream_ before rtc_.
KivSdkDouble::KivSdkDouble()
    : state_(std::make_shared<State>()),
      stream_(std::make_shared<DoubleStream>(state_, "local-stream", true)),
      room_(std::make_shared<DoubleRoom>(state_)),
      rtc_(std::make_shared<DoubleRtc>(state_, stream_)) {}

KivSdkDouble::~KivSdkDouble() {
  // If another double has been installed since, the factory is serving that one, and destroying
  // this one must leave it in place.
  if (installedDouble == this) uninstall();
}

void KivSdkDouble::install() {
  installedDouble = this;
  // The factory's callbacks capture weak pointers, so they do not keep the double's objects alive;
  // once those are gone, both callbacks return null.
  std::weak_ptr<State> weakState = state_;
  std::weak_ptr<KivRtc> weakRtc = rtc_;
  KivRtcFactory::install([weakRtc] { return weakRtc.lock(); },
                         [weakState](const ui::Rect& frame) -> std::shared_ptr<KivPlayerView> {
                           auto s = weakState.lock();
                           if (!s) return nullptr;
                           auto view = KivPlayerView::create();
                           // The frame is logged as a single argument, [[x, y, width, height]],
                           // and the view is kept so that localViews() can return the same object
                           // the kit received.
                           s->record("initLocalView",
                                     json::array({json::array({frame.x(), frame.y(), frame.width(), frame.height()})}));
                           s->localViews.push_back(view);
                           return view;
                         });
}

void KivSdkDouble::uninstall() {
  installedDouble = nullptr;
  KivRtcFactory::uninstall();
}

void KivSdkDouble::setJoinReturnsStream(bool returnsStream) { state_->joinReturnsStream = returnsStream; }
void KivSdkDouble::setUserRole(std::optional<std::string> role) { state_->userRole = std::move(role); }
void KivSdkDouble::setClientId(std::optional<std::string> id) { state_->clientId = std::move(id); }
void KivSdkDouble::setDevices(std::vector<std::string> devices) { state_->devices = std::move(devices); }
void KivSdkDouble::setSelectedDevice(std::string device) { state_->selectedDevice = std::move(device); }

// A reference to the live log, not a snapshot: later SDK calls extend it and clearCalls() empties
// it. References to its elements do not survive either; the filtered accessors below return
// copies.
const std::vector<SdkCall>& KivSdkDouble::calls() const { return state_->calls; }

std::vector<SdkCall> KivSdkDouble::commands() const {
  std::vector<SdkCall> out;
  std::copy_if(state_->calls.begin(), state_->calls.end(), std::back_inserter(out), [](const SdkCall& c) { return !c.query; });
  return out;
}

std::vector<std::string> KivSdkDouble::commandNames() const {
  std::vector<std::string> out;
  for (const auto& c : commands()) out.push_back(c.name);
  return out;
}

std::vector<SdkCall> KivSdkDouble::callsNamed(std::string_view name) const {
  std::vector<SdkCall> out;
  std::copy_if(state_->calls.begin(), state_->calls.end(), std::back_inserter(out),
               [&](const SdkCall& c) { return c.name == name; });
  return out;
}

size_t KivSdkDouble::count(std::string_view name) const { return callsNamed(name).size(); }

// With no matching call, this records a non-fatal test failure and returns a default SdkCall, so
// the test runs on and may report further mismatches that follow from the first.
SdkCall KivSdkDouble::last(std::string_view name) const {
  auto named = callsNamed(name);
  if (named.empty()) {
    ADD_FAILURE() << "the SDK double saw no call to " << name;
    return {};
  }
  return named.back();
}

// Drops the log only. Captured delegates, the attached renderer, local views and preset answers
// remain, so a test can clear after the join and then check just what follows.
void KivSdkDouble::clearCalls() { state_->calls.clear(); }

std::shared_ptr<KivRtc> KivSdkDouble::rtc() const { return rtc_; }
std::shared_ptr<KivRoom> KivSdkDouble::room() const { return room_; }
std::shared_ptr<KivStream> KivSdkDouble::stream() const { return stream_; }

// Shares the State, so calls on a remote stream land in the same log as the local one's. Those
// entries do not carry the stream's id.
std::shared_ptr<KivStream> KivSdkDouble::makeRemoteStream(const std::string& streamId) const {
  return std::make_shared<DoubleStream>(state_, streamId, false);
}

std::shared_ptr<KivRoomDelegate> KivSdkDouble::roomDelegate() const { return state_->roomDelegate.lock(); }
std::shared_ptr<KivStreamDelegate> KivSdkDouble::streamDelegate() const { return state_->streamDelegate.lock(); }
std::shared_ptr<KivPlayerView> KivSdkDouble::attachedRenderer() const { return state_->attachedRenderer; }
std::vector<std::shared_ptr<KivPlayerView>> KivSdkDouble::localViews() const { return state_->localViews; }

void KivSdkDouble::connect(const json& metadata) const {
  // Calls the delegate synchronously, holding it through the locked pointer for the duration of
  // the callback. Before joinRoom, or after the delegate's owner has released it, nothing happens.
  if (auto delegate = roomDelegate()) delegate->roomDidConnect(room(), metadata);
}

}  // namespace kiv::testing

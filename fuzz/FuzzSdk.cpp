/*
 * Answers the kit's conferencing calls from one shared State. The streams, the room and the rtc
 * each hold it, and it points back to the FuzzSdk whose public fields supply the answers. Once
 * install has given the factory the rtc, joinRoom stores the kit's room delegate in the State,
 * where roomDelegate finds it for the input to call. Commands such as publish or hardMute just
 * raise a counter under their own name. No callback is sent from here, so the input has to make
 * the server's replies itself.
 */
#include "fuzz/FuzzSdk.h"

#include "kit/core/sdk/KivRtcFactory.h"

namespace kiv::fuzzing {

// Kept apart from FuzzSdk because the kit may hold a stream or the room longer than the SDK object
// lives; their calls then still have a valid place to count.
struct FuzzSdk::State {
  const FuzzSdk* owner = nullptr;  // null once the SDK object is gone
  std::map<std::string, size_t> counts;
  // Weak, so a registered delegate can go away with its owner.
  std::weak_ptr<KivRoomDelegate> roomDelegate;
  std::shared_ptr<KivStream> local;

  // A missing key starts at zero, so the first call of an operation makes its count 1.
  void note(const char* operation) { ++counts[operation]; }
};

namespace {

using StatePtr = std::shared_ptr<FuzzSdk::State>;

// The delegate and the renderer passed in are dropped after counting, so this stream never calls
// either of them.
class Stream : public KivStream {
 public:
  Stream(StatePtr state, std::string id) : state_(std::move(state)), id_(std::move(id)) {}
  void setDelegate(std::weak_ptr<KivStreamDelegate>) override { state_->note("setDelegate"); }
  void attachRenderer(const std::shared_ptr<KivPlayerView>&) override { state_->note("attachRenderer"); }
  void muteSelfAudio(bool) override { state_->note("muteSelfAudio"); }
  void muteSelfVideo(bool) override { state_->note("muteSelfVideo"); }
  void switchCamera() override { state_->note("switchCamera"); }
  std::string streamId() const override { return id_; }

 private:
  StatePtr state_;
  std::string id_;
};

// Queries read the owner's fields at the time of the call, so a role changed between two steps of
// an input is seen by the next query. Once the owner is null they give no value, an empty list or
// an empty string.
class Room : public KivRoom {
 public:
  explicit Room(StatePtr state) : state_(std::move(state)) {}
  void publish(const std::shared_ptr<KivStream>&) override { state_->note("publish"); }
  void subscribe(const std::shared_ptr<KivStream>&) override { state_->note("subscribe"); }
  std::optional<std::string> userRole() const override {
    return state_->owner ? state_->owner->userRole : std::nullopt;
  }
  std::optional<std::string> clientId() const override {
    return state_->owner ? state_->owner->clientId : std::nullopt;
  }
  std::vector<std::string> getDevices() const override {
    return state_->owner ? state_->owner->devices : std::vector<std::string>{};
  }
  std::string getSelectedDevice() const override { return state_->owner ? state_->owner->selectedDevice : ""; }
  void switchMediaDevice(const std::string&) override { state_->note("switchMediaDevice"); }
  void adjustLayout() override { state_->note("adjustLayout"); }
  void disconnect() override { state_->note("disconnect"); }
  void switchATView(const std::string&) override { state_->note("switchATView"); }
  void dropUser(const std::vector<std::string>&) override { state_->note("dropUser"); }
  void hardMute() override { state_->note("hardMute"); }
  void hardUnMute() override { state_->note("hardUnMute"); }
  void hardMuteUserAudio(const std::string&) override { state_->note("hardMuteUserAudio"); }
  void hardUnmuteUserAudio(const std::string&) override { state_->note("hardUnmuteUserAudio"); }
  void hardMuteUserVideo(const std::string&) override { state_->note("hardMuteUserVideo"); }
  void hardUnmuteUserVideo(const std::string&) override { state_->note("hardUnmuteUserVideo"); }
  void startRecord() override { state_->note("startRecord"); }
  void stopRecord() override { state_->note("stopRecord"); }
  void requestFloor() override { state_->note("requestFloor"); }
  void cancelFloor() override { state_->note("cancelFloor"); }
  void finishFloor() override { state_->note("finishFloor"); }
  void grantFloor(const std::string&) override { state_->note("grantFloor"); }
  void denyFloor(const std::string&) override { state_->note("denyFloor"); }
  void releaseFloor(const std::string&) override { state_->note("releaseFloor"); }
  void sendMessage(const std::string&, bool, const std::optional<std::vector<std::string>>&) override {
    state_->note("sendMessage");
  }

 private:
  StatePtr state_;
};

class Rtc : public KivRtc {
 public:
  explicit Rtc(StatePtr state) : state_(std::move(state)) {}
  std::shared_ptr<KivStream> joinRoom(const std::string&, std::weak_ptr<KivRoomDelegate> delegate,
                                      const nlohmann::json&, const nlohmann::json&, const KivPayload&) override {
    state_->note("joinRoom");
    // A later join replaces the delegate of an earlier one, so with two call views the input talks
    // to the one that joined last.
    state_->roomDelegate = std::move(delegate);
    // A null stream is returned when the input turned joinReturnsStream off, or when the SDK
    // object is gone. The join is counted and its delegate kept in either case.
    const bool returnsStream = state_->owner && state_->owner->joinReturnsStream;
    return returnsStream ? state_->local : nullptr;
  }

 private:
  StatePtr state_;
};

}  // namespace

// The state comes first because the streams, the room and the rtc take a share of it when they are
// made.
FuzzSdk::FuzzSdk() : state_(std::make_shared<State>()) {
  state_->owner = this;
  local_ = std::make_shared<Stream>(state_, "local");
  remote_ = std::make_shared<Stream>(state_, "remote");
  state_->local = local_;
  room_ = std::make_shared<Room>(state_);
  rtc_ = std::make_shared<Rtc>(state_);
}

// Uninstalling first stops the factory from handing out this rtc. Clearing owner then keeps
// objects the kit still holds from reading the fields of a destroyed SDK.
FuzzSdk::~FuzzSdk() {
  KivRtcFactory::uninstall();
  state_->owner = nullptr;
  state_->local.reset();  // the state is shared with the streams: no cycle is left behind
}

void FuzzSdk::install() {
  // The factory's function holds the rtc weakly, so installing does not prolong its life; after
  // that the function returns null.
  std::weak_ptr<KivRtc> rtc = rtc_;
  KivRtcFactory::install([rtc] { return rtc.lock(); });
}

size_t FuzzSdk::count(const std::string& operation) const {
  // Looks the name up without adding it, so asking about an operation that was never called gives
  // 0 and leaves the map as it was.
  auto it = state_->counts.find(operation);
  return it == state_->counts.end() ? 0 : it->second;
}

std::shared_ptr<KivRoom> FuzzSdk::room() const { return room_; }
std::shared_ptr<KivStream> FuzzSdk::localStream() const { return local_; }
std::shared_ptr<KivStream> FuzzSdk::remoteStream() const { return remote_; }
std::shared_ptr<KivRoomDelegate> FuzzSdk::roomDelegate() const { return state_->roomDelegate.lock(); }

}  // namespace kiv::fuzzing

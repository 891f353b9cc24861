#pragma once
// The main thread's side of one connection to the server: every call hops to the loop thread,
// where Signalling does the work, and every answer and event comes back through
// ui::MainQueue::post. Answers and events for a connection that was closed (or destroyed) are
// dropped on the main thread, so nothing arrives after close().
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "janus/Signalling.h"

namespace kiv::janus {

class AudioMeter;
class FrameSlot;
class MediaLink;
class NetLoop;
struct MediaSource;

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  using Handle = Signalling::Handle;
  using Reply = Signalling::Reply;
  struct Listener {
    std::function<void(const nlohmann::json& message)> onEvent;
    std::function<void(const nlohmann::json& message)> onData;
    std::function<void(const std::string& reason)> onLost;
  };

  static std::shared_ptr<Connection> create(std::shared_ptr<NetLoop> loop, SignallingOptions options, Listener listener);
  ~Connection();

  void open(std::string token, std::function<void(const std::string& error)> done);
  void attach(const std::string& plugin, std::function<void(Handle, const std::string& error)> done);
  void message(Handle handle, nlohmann::json body, Reply reply);
  void openData(Handle handle, std::function<void(const std::string& error)> done);
  void dataRequest(nlohmann::json request, Reply reply);
  // Media links on VideoRoom handles (Signalling::publishMedia, subscribeMedia), on the loop
  // thread; `failed` runs on the main thread if the link's connection fails. The main thread
  // holds the returned link only to hand it back to withLink() and closeLink().
  using Failed = std::function<void(const std::string& reason)>;
  std::shared_ptr<MediaLink> publishMedia(Handle handle, const std::string& iceAddress, const MediaSource& source,
                                          std::shared_ptr<FrameSlot> preview, nlohmann::json body, Reply reply,
                                          Failed failed);
  std::shared_ptr<MediaLink> subscribeMedia(Handle handle, const std::string& iceAddress,
                                            std::shared_ptr<FrameSlot> video, std::shared_ptr<AudioMeter> audio,
                                            std::string output, nlohmann::json body, Reply reply, Failed failed);
  void withLink(const std::shared_ptr<MediaLink>& link, std::function<void(MediaLink&)> work);
  // Stops the link on the loop thread, where its last reference goes.
  void closeLink(std::shared_ptr<MediaLink> link);
  void detach(Handle handle);
  // Ends the session on the server; `done` runs on the main thread when it is over (or at once
  // when there is nothing to end). Nothing else is delivered after this call.
  void close(std::function<void()> done = {});
  // The socket is closed under the session, as a network failure would (fault tests).
  void dropConnection();
  bool isClosed() const { return closed_; }

 private:
  Connection(std::shared_ptr<NetLoop> loop);
  struct LinkHooks;
  LinkHooks hooks(Handle handle, Failed failed);
  // Wraps a main-thread callback so that it can be called on the loop thread.
  template <class... Args>
  std::function<void(Args...)> toMain(std::function<void(Args...)> fn);

  std::shared_ptr<NetLoop> loop_;
  std::shared_ptr<Signalling> signalling_;  // touched on the loop thread only
  bool closed_ = false;
};

}  // namespace kiv::janus

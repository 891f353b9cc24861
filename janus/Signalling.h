#pragma once
// The Janus API over one WebSocket (libsoup 3), on the backend's loop thread: a session with its
// keepalives, plugin handles, requests matched to their answers by transaction with a timeout,
// events, and the TextRoom data channel of one handle (through a PeerLink), whose requests are
// matched the same way.
//
// Loop thread only; Connection (Connection.h) is the main thread's door to it. The token is
// added to every request and never logged.
#include <gio/gio.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

typedef struct _SoupSession SoupSession;
typedef struct _SoupWebsocketConnection SoupWebsocketConnection;

namespace kiv::janus {

class MediaLink;
class PeerLink;

struct SignallingOptions {
  std::string url;         // ws://host:port/
  std::string iceAddress;  // the one local address ICE gathers on (empty: all)
  double requestTimeout = 5.0;
  double keepaliveInterval = 20.0;
  size_t maxIncomingMessage = 1 << 20;
};

class Signalling : public std::enable_shared_from_this<Signalling> {
 public:
  using Handle = std::uint64_t;
  // An answer: the message that answered (a "success"/"event"/"error" from Janus, or a TextRoom
  // reply), or an error text when none came (timeout, lost connection, refused request).
  using Reply = std::function<void(const nlohmann::json& answer, const std::string& error)>;
  struct Listener {
    // An event not matched to a request: plugin events, "webrtcup", "hangup", "detached", ...
    std::function<void(const nlohmann::json& message)> onEvent;
    // A data-channel message that answers no request.
    std::function<void(const nlohmann::json& message)> onData;
    // The connection is gone (socket closed, keepalive unanswered, data channel failed); once.
    std::function<void(const std::string& reason)> onLost;
  };

  static std::shared_ptr<Signalling> create(GMainContext* context, SignallingOptions options, Listener listener);
  ~Signalling();
  Signalling(const Signalling&) = delete;
  Signalling& operator=(const Signalling&) = delete;

  // Connects the socket and creates the session with `token`.
  void open(std::string token, std::function<void(const std::string& error)> done);
  void attach(const std::string& plugin, std::function<void(Handle, const std::string& error)> done);
  // A plugin message on `handle`; the reply is the plugin's answer ("success" or the "event"
  // after an "ack"), or Janus's "error".
  void message(Handle handle, nlohmann::json body, Reply reply, std::optional<nlohmann::json> jsep = std::nullopt);
  // TextRoom: "setup", the server's offer, the answer in "ack", the channel open.
  void openData(Handle handle, std::function<void(const std::string& error)> done);
  // A TextRoom request over the data channel; its "transaction" is set here.
  void dataRequest(nlohmann::json request, Reply reply);
  // Media on a VideoRoom handle: a publisher's offer goes with `body` (a "publish") and the
  // server's answer back into the link; a subscriber's `body` (its "join") brings the server's
  // offer, which the link answers in a "start". `done` gets the last answer or the error. The
  // link's candidates are trickled on the handle.
  void publishMedia(Handle handle, std::shared_ptr<MediaLink> link, nlohmann::json body, Reply done);
  void subscribeMedia(Handle handle, std::shared_ptr<MediaLink> link, nlohmann::json body, Reply done);
  void trickle(Handle handle, nlohmann::json candidate);
  void detach(Handle handle);
  // Destroys the session (best effort, bounded by the request timeout) and closes the socket.
  // No listener call follows; pending replies are answered with an error.
  void close(std::function<void()> done);
  // Closes the socket at once, as a lost network would (for fault tests).
  void dropConnection();

  bool isOpen() const { return connection_ != nullptr && !lost_; }
  std::uint64_t sessionId() const { return session_; }

 private:
  Signalling(GMainContext* context, SignallingOptions options, Listener listener);
  struct Pending {
    Reply reply;
    guint timer = 0;
    bool ackIsAnswer = false;
    bool data = false;
  };
  std::string nextTransaction();
  void send(nlohmann::json message, Reply reply, bool ackIsAnswer);
  void expect(const std::string& transaction, Reply reply, bool ackIsAnswer, bool data);
  void onText(const std::string& text);
  void onDataText(const std::string& text);
  void lose(const std::string& reason);
  void failPending(const std::string& reason);
  void keepalive();
  void closeSocket();

  static void onMessage(SoupWebsocketConnection*, gint type, GBytes* message, gpointer self);
  static void onClosed(SoupWebsocketConnection*, gpointer self);

  GMainContext* context_;
  SignallingOptions options_;
  Listener listener_;
  std::string token_;
  SoupSession* soup_ = nullptr;
  SoupWebsocketConnection* connection_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  std::uint64_t session_ = 0;
  std::uint64_t counter_ = 0;
  std::map<std::string, Pending> pending_;
  guint keepaliveTimer_ = 0;
  guint connectTimer_ = 0;
  bool connectTimedOut_ = false;
  std::shared_ptr<PeerLink> link_;
  Handle dataHandle_ = 0;
  bool lost_ = false;
  bool closing_ = false;
};

}  // namespace kiv::janus

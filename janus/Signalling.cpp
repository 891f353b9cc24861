/*
 * Speaks the Janus protocol over a WebSocket and, once openData() has run, over a data channel as
 * well. Each request gets a transaction id and an entry in pending_ with its own timer; the answer
 * carrying that id, the timeout or a teardown removes the entry and calls its reply. open() must
 * succeed before attach(), and a handle from attach() is what the message, data and media calls
 * work on. Everything runs on the loop thread, where callbacks hold weak pointers and so do not
 * keep the object alive. close() ends things on request, while lose() handles a broken connection
 * and tells the listener.
 */
#include "janus/Signalling.h"

#include <libsoup/soup.h>

#include "janus/NetLoop.h"
#include "janus/MediaLink.h"
#include "janus/PeerLink.h"
#include "ui/core/Log.h"

namespace kiv::janus {

using nlohmann::json;

namespace {

// Each field is checked for its type, since the server's JSON may hold anything. An error without
// a usable code and reason gives "server error 0: unknown error".
std::string describeJanusError(const json& message) {
  // The conditional yields a temporary, and binding it to the reference keeps it alive to the end
  // of the function.
  const json& e = message.contains("error") ? message["error"] : json::object();
  std::string reason = e.is_object() && e.contains("reason") && e["reason"].is_string() ? e["reason"].get<std::string>()
                                                                                          : "unknown error";
  int code = e.is_object() && e.contains("code") && e["code"].is_number_integer() ? e["code"].get<int>() : 0;
  return "server error " + std::to_string(code) + ": " + reason;
}

}  // namespace

// The object must be owned by a shared_ptr, because its timers and replies reach it through
// weak_from_this().
std::shared_ptr<Signalling> Signalling::create(GMainContext* context, SignallingOptions options, Listener listener) {
  return std::shared_ptr<Signalling>(new Signalling(context, std::move(options), std::move(listener)));
}

Signalling::Signalling(GMainContext* context, SignallingOptions options, Listener listener)
    : context_(context), options_(std::move(options)), listener_(std::move(listener)) {}

// Requests still waiting get their reply here. Callbacks that lock a weak pointer find it expired
// by now and leave the object alone.
Signalling::~Signalling() {
  failPending("the connection was closed");
  if (link_) link_->close();
  closeSocket();
  if (cancellable_) g_object_unref(cancellable_);
  if (soup_) g_object_unref(soup_);
}

// Requests on the socket and on the data channel draw from this one counter, so ids never collide
// in the pending_ they share.
std::string Signalling::nextTransaction() { return "kiv-" + std::to_string(++counter_); }

// Connects, creates the session, starts the keepalive and only then calls `done` with an empty
// string; a failure on the way gives its reason instead. If the object is closed or destroyed
// during the connect, `done` is not called.
void Signalling::open(std::string token, std::function<void(const std::string&)> done) {
  token_ = std::move(token);
  soup_ = soup_session_new();
  cancellable_ = g_cancellable_new();
  SoupMessage* request = soup_message_new("GET", options_.url.c_str());
  if (!request) return done("the server address is not a valid ws:// URL");
  // Janus accepts a WebSocket client only under this subprotocol.
  const char* protocols[] = {"janus-protocol", nullptr};
  struct Connect {
    std::weak_ptr<Signalling> self;
    std::function<void(const std::string&)> done;
  };
  // A server that takes the connection but never answers the handshake: given up on like an
  // unanswered request (the cancellation ends the connect with an error, answered below).
  connectTimer_ = scheduleOn(context_, options_.requestTimeout, [weak = weak_from_this()] {
    if (auto self = weak.lock()) {
      // Returning false below ends the timer, so its id is forgotten here and not cancelled again
      // later.
      self->connectTimer_ = 0;
      // Tells this cancellation apart from other connect errors, so that the caller hears of a
      // timeout and not of a cancelled operation.
      self->connectTimedOut_ = true;
      g_cancellable_cancel(self->cancellable_);
    }
    return false;
  });
  soup_session_websocket_connect_async(
      soup_, request, nullptr, const_cast<char**>(protocols), G_PRIORITY_DEFAULT, cancellable_,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // The unique_ptr frees the Connect record on each of the return paths below.
        std::unique_ptr<Connect> connect(static_cast<Connect*>(data));
        GError* error = nullptr;
        // Must be called even when nobody waits any more, since it hands over a connection or an
        // error that has to be released.
        SoupWebsocketConnection* connection = soup_session_websocket_connect_finish(SOUP_SESSION(source), result, &error);
        auto self = connect->self.lock();
        if (!self || self->closing_) {
          if (connection) g_object_unref(connection);
          if (error) g_error_free(error);
          return;
        }
        cancelSource(self->context_, self->connectTimer_);
        self->connectTimer_ = 0;
        if (!connection && self->connectTimedOut_) {
          if (error) g_error_free(error);
          return connect->done("the server did not answer in time");
        }
        if (!connection) {
          std::string reason = std::string("cannot reach the server: ") + (error ? error->message : "unknown error");
          if (error) g_error_free(error);
          return connect->done(reason);
        }
        // Takes over the reference from the finish call; closeSocket() releases it.
        self->connection_ = connection;
        // libsoup closes the connection on a message above its limit, so the limit is set before
        // the first one can arrive.
        soup_websocket_connection_set_max_incoming_payload_size(connection, self->options_.maxIncomingMessage);
        // The handlers get a raw pointer, so closeSocket() must disconnect them before this object
        // goes away.
        g_signal_connect(connection, "message", G_CALLBACK(onMessage), self.get());
        g_signal_connect(connection, "closed", G_CALLBACK(onClosed), self.get());
        auto done = std::move(connect->done);
        self->send({{"janus", "create"}},
                   [weak = connect->self, done](const json& answer, const std::string& error) {
                     auto self = weak.lock();
                     if (!self) return;
                     if (!error.empty()) return done(error);
                     // Only an unsigned integer counts as a session id; a string, a negative
                     // number or a missing field ends in an error.
                     if (answer.value("janus", "") != "success" || !answer.contains("data") ||
                         !answer["data"].contains("id") || !answer["data"]["id"].is_number_unsigned())
                       return done(answer.value("janus", "") == "error" ? describeJanusError(answer)
                                                                         : "the server's answer has no session id");
                     // Stored before the keepalive starts, because send() adds session_id only
                     // once session_ is not 0.
                     self->session_ = answer["data"]["id"].get<std::uint64_t>();
                     self->keepaliveTimer_ = scheduleOn(self->context_, self->options_.keepaliveInterval, [weak] {
                       if (auto self = weak.lock()) self->keepalive();
                       // True keeps the timer repeating until closeSocket() cancels it.
                       return true;
                     });
                     done({});
                   },
                   false);
      },
      new Connect{weak_from_this(), std::move(done)});
  g_object_unref(request);
}

// An answer with "success" and the id 42 under "data" gives done(42, ""); a failure gives handle 0
// and a reason.
void Signalling::attach(const std::string& plugin, std::function<void(Handle, const std::string&)> done) {
  send({{"janus", "attach"}, {"plugin", plugin}},
       [done](const json& answer, const std::string& error) {
         if (!error.empty()) return done(0, error);
         if (answer.value("janus", "") != "success" || !answer.contains("data") || !answer["data"].contains("id") ||
             !answer["data"]["id"].is_number_unsigned())
           return done(0, answer.value("janus", "") == "error" ? describeJanusError(answer)
                                                                : "the server's answer has no handle id");
         done(answer["data"]["id"].get<Handle>(), {});
       },
       false);
}

// The server first sends an ack and later the event with the result; `reply` gets the event. A
// `jsep` carries an SDP offer or answer along with the body.
void Signalling::message(Handle handle, json body, Reply reply, std::optional<json> jsep) {
  json m = {{"janus", "message"}, {"handle_id", handle}, {"body", std::move(body)}};
  if (jsep) m["jsep"] = std::move(*jsep);
  send(std::move(m), std::move(reply), false);
}

// Asks the plugin for an offer with "setup", has the PeerLink answer it and returns the answer
// with "ack". Success is reported only when the channel opens, not when the ack is answered.
// `finished` is shared by all these steps, and whichever ends first uses it up.
void Signalling::openData(Handle handle, std::function<void(const std::string&)> done) {
  dataHandle_ = handle;
  auto weak = weak_from_this();
  auto finished = std::make_shared<std::function<void(const std::string&)>>(std::move(done));
  PeerLink::Callbacks callbacks;
  callbacks.onLocalCandidate = [weak, handle](const json& candidate) {
    if (auto self = weak.lock())
      self->send({{"janus", "trickle"}, {"handle_id", handle}, {"candidate", candidate}}, [](const json&, const std::string&) {},
                 true);
  };
  callbacks.onChannelOpen = [finished] {
    // The exchange empties `finished` before the call, so a step that re-enters or comes later
    // finds it used and does not report twice.
    if (*finished) std::exchange(*finished, nullptr)({});
  };
  callbacks.onMessage = [weak](const std::string& text) {
    if (auto self = weak.lock()) self->onDataText(text);
  };
  callbacks.onFailed = [weak, finished](const std::string& reason) {
    // Before the outcome is known a failure is the caller's error; afterwards it means a working
    // channel broke, and the whole connection is given up.
    if (*finished) return std::exchange(*finished, nullptr)(reason);
    if (auto self = weak.lock()) self->lose(reason);
  };
  link_ = PeerLink::create(context_, options_.iceAddress, std::move(callbacks));
  message(handle, {{"request", "setup"}}, [weak, handle, finished](const json& answer, const std::string& error) {
    auto self = weak.lock();
    // `finished` is empty here if the link failed while the setup was under way.
    if (!self || !*finished) return;
    if (!error.empty()) return std::exchange(*finished, nullptr)(error);
    const json* jsep = answer.contains("jsep") ? &answer["jsep"] : nullptr;
    if (!jsep || !jsep->is_object() || jsep->value("type", "") != "offer" || !(*jsep)["sdp"].is_string())
      return std::exchange(*finished, nullptr)("the server made no data-channel offer");
    self->link_->answer((*jsep)["sdp"].get<std::string>(),
                        [weak, handle, finished](const std::optional<std::string>& sdp, const std::string& error) {
                          auto self = weak.lock();
                          if (!self || !*finished) return;
                          if (!sdp) return std::exchange(*finished, nullptr)(error);
                          self->message(handle, {{"request", "ack"}},
                                        [finished](const json& answer, const std::string& error) {
                                          // A good answer to the ack needs no action, as
                                          // onChannelOpen reports the success.
                                          if (!*finished) return;
                                          if (!error.empty()) return std::exchange(*finished, nullptr)(error);
                                          if (answer.value("janus", "") == "error")
                                            return std::exchange(*finished, nullptr)(describeJanusError(answer));
                                        },
                                        json{{"type", "answer"}, {"sdp", *sdp}});
                        });
  });
}

// Data-channel requests carry a transaction but neither token nor session id. On failure `reply`
// runs before this returns.
void Signalling::dataRequest(json request, Reply reply) {
  std::string error;
  if (lost_ || !link_) return reply({}, "the data channel is not open");
  const std::string transaction = nextTransaction();
  request["transaction"] = transaction;
  if (!link_->send(request.dump(), &error)) return reply({}, error);
  // Registered only after a successful send, so a refused message leaves no entry behind. The
  // answer needs another turn of the loop and cannot come earlier.
  expect(transaction, std::move(reply), false, true);
}

// With a session on a live connection, tells the server first and tears down when it answers;
// otherwise tears down at once.
void Signalling::close(std::function<void()> done) {
  if (closing_) return done();
  if (!connection_ || lost_ || session_ == 0) {
    // Set before the teardown, so that failures it causes are not reported through lose() as a
    // lost connection.
    closing_ = true;
    failPending("the connection was closed");
    if (link_) link_->close();
    closeSocket();
    return done();
  }
  // Destroying the session ends its handles on the server (the others see us leave at once,
  // instead of after the session timeout).
  send({{"janus", "destroy"}},
       [weak = weak_from_this(), done](const json&, const std::string&) {
         // Runs on an answer, an error or a timeout alike, so a silent server delays `done` by no
         // more than requestTimeout. `done` is called even if the object is gone.
         if (auto self = weak.lock()) {
           self->closing_ = true;
           self->failPending("the connection was closed");
           if (self->link_) self->link_->close();
           self->closeSocket();
         }
         done();
       },
       false);
}

// Unlike close(), leaves timers, requests and handlers in place; the closed signal then goes
// through lose() and reaches the listener as a loss.
void Signalling::dropConnection() {
  if (connection_) soup_websocket_connection_close(connection_, SOUP_WEBSOCKET_CLOSE_GOING_AWAY, nullptr);
}

// Adds the transaction, the token and, once there is a session, its id. On a connection that is
// not open `reply` runs before this returns, so callers must be ready for that. `ackIsAnswer`
// marks requests for which a bare ack completes the exchange.
void Signalling::send(json message, Reply reply, bool ackIsAnswer) {
  if (lost_ || !connection_ || soup_websocket_connection_get_state(connection_) != SOUP_WEBSOCKET_STATE_OPEN)
    return reply({}, "the connection to the server is closed");
  const std::string transaction = nextTransaction();
  message["transaction"] = transaction;
  message["token"] = token_;
  if (session_ != 0 && message.value("janus", "") != "create") message["session_id"] = session_;
  soup_websocket_connection_send_text(connection_, message.dump().c_str());
  expect(transaction, std::move(reply), ackIsAnswer, false);
}

// `data` records which channel the answer must come on; the same transaction on the other one does
// not match.
void Signalling::expect(const std::string& transaction, Reply reply, bool ackIsAnswer, bool data) {
  Pending pending{std::move(reply), 0, ackIsAnswer, data};
  pending.timer = scheduleOn(context_, options_.requestTimeout, [weak = weak_from_this(), transaction] {
    auto self = weak.lock();
    if (!self) return false;
    auto it = self->pending_.find(transaction);
    if (it == self->pending_.end()) return false;
    Reply reply = std::move(it->second.reply);
    // The entry goes before the reply runs, since the reply may send again and change pending_.
    // The timer needs no cancelling, as it ends by returning false.
    self->pending_.erase(it);
    reply({}, "the server did not answer in time");
    return false;
  });
  pending_[transaction] = std::move(pending);
}

void Signalling::onMessage(SoupWebsocketConnection*, gint type, GBytes* bytes, gpointer data) {
  if (type != SOUP_WEBSOCKET_DATA_TEXT) return;
  gsize size = 0;
  const char* text = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  // The bytes carry no terminating zero, so the size sets the length; an empty message has a null
  // pointer and size 0.
  static_cast<Signalling*>(data)->onText(std::string(text ? text : "", size));
}

void Signalling::onClosed(SoupWebsocketConnection*, gpointer data) {
  static_cast<Signalling*>(data)->lose("the server closed the connection");
}

// Routes a message to the request it answers, or else to the listener. For a plugin message sent
// as kiv-5, the ack with kiv-5 leaves the entry waiting and the event with kiv-5 completes it.
void Signalling::onText(const std::string& text) {
  // With exceptions off, bad JSON yields a discarded value, which fails the is_object() test
  // below.
  json message = json::parse(text, nullptr, false);
  if (!message.is_object() || !message.contains("janus") || !message["janus"].is_string()) {
    ui::log::debug("janus: a message from the server that is not a Janus message was ignored");
    return;
  }
  const std::string kind = message["janus"].get<std::string>();
  if (message.contains("transaction") && message["transaction"].is_string()) {
    auto it = pending_.find(message["transaction"].get<std::string>());
    if (it != pending_.end() && !it->second.data) {
      if (kind == "ack" && !it->second.ackIsAnswer) return;  // the event follows
      cancelSource(context_, it->second.timer);
      // The reply is moved out and the entry erased first, because the reply may send a new
      // request and change pending_.
      Reply reply = std::move(it->second.reply);
      pending_.erase(it);
      reply(message, {});
      return;
    }
  }
  if (kind == "ack" || kind == "success") return;  // an answer nobody waits for any more
  if (kind == "timeout") return lose("the server ended the session (timeout)");
  if (listener_.onEvent) listener_.onEvent(message);
}

// Works like onText(), but has no ack stage: the first message with a matching transaction is the
// answer. The rest goes to onData.
void Signalling::onDataText(const std::string& text) {
  json message = json::parse(text, nullptr, false);
  if (!message.is_object()) {
    ui::log::debug("janus: a data-channel message that is not JSON was ignored");
    return;
  }
  if (message.contains("transaction") && message["transaction"].is_string()) {
    auto it = pending_.find(message["transaction"].get<std::string>());
    if (it != pending_.end() && it->second.data) {
      cancelSource(context_, it->second.timer);
      Reply reply = std::move(it->second.reply);
      pending_.erase(it);
      reply(message, {});
      return;
    }
  }
  if (listener_.onData) listener_.onData(message);
}

// The server answers a keepalive with a plain ack. A timeout or a failed send counts as a lost
// connection.
void Signalling::keepalive() {
  send({{"janus", "keepalive"}},
       [weak = weak_from_this()](const json&, const std::string& error) {
         auto self = weak.lock();
         if (self && !error.empty()) self->lose("the server stopped answering (" + error + ")");
       },
       true);
}

void Signalling::lose(const std::string& reason) {
  if (lost_ || closing_) return;
  // Set before failPending(), because a waiting keepalive gets its error there and calls lose()
  // again; new requests made by the replies are refused too.
  lost_ = true;
  failPending(reason);
  if (link_) link_->close();
  closeSocket();
  // Comes last, so the listener finds the teardown finished and no old request still waiting.
  if (listener_.onLost) listener_.onLost(reason);
}

void Signalling::failPending(const std::string& reason) {
  // The replies may change pending_, so the loop runs over a map of its own. The clear() gives the
  // moved-from map a known, empty state.
  auto pending = std::move(pending_);
  pending_.clear();
  for (auto& [transaction, p] : pending) {
    cancelSource(context_, p.timer);
    if (p.reply) p.reply({}, reason);
  }
}

// Can be called again: timer ids are zeroed, and without a connection it stops early.
void Signalling::closeSocket() {
  cancelSource(context_, keepaliveTimer_);
  keepaliveTimer_ = 0;
  cancelSource(context_, connectTimer_);
  connectTimer_ = 0;
  // Ends a connect still under way; its callback runs later and checks whether the object is gone
  // or closing.
  if (cancellable_) g_cancellable_cancel(cancellable_);
  if (!connection_) return;
  // Comes before the close, so that our own closing does not arrive in onClosed() as a loss.
  g_signal_handlers_disconnect_by_data(connection_, this);
  if (soup_websocket_connection_get_state(connection_) == SOUP_WEBSOCKET_STATE_OPEN)
    soup_websocket_connection_close(connection_, SOUP_WEBSOCKET_CLOSE_NORMAL, nullptr);
  g_object_unref(connection_);
  connection_ = nullptr;
}

// The ack is all the server says to a candidate, and the outcome is ignored.
void Signalling::trickle(Handle handle, json candidate) {
  send({{"janus", "trickle"}, {"handle_id", handle}, {"candidate", std::move(candidate)}},
       [](const json&, const std::string&) {}, true);
}

void Signalling::detach(Handle handle) {
  send({{"janus", "detach"}, {"handle_id", handle}}, [](const json&, const std::string&) {}, true);
}

// Here our side makes the offer: the link's SDP goes out with `body`, and the server's SDP goes
// back into the link before `done` runs. The link is held weakly, so a pending request does not
// keep it alive.
void Signalling::publishMedia(Handle handle, std::shared_ptr<MediaLink> link, json body, Reply done) {
  std::weak_ptr<MediaLink> weakLink = link;
  link->offer([weak = weak_from_this(), weakLink, handle, body = std::move(body), done](
                  const std::optional<std::string>& sdp, const std::string& error) mutable {
    auto self = weak.lock();
    if (!self) return;
    if (!sdp) return done({}, error);
    self->message(
        handle, std::move(body),
        [weakLink, done](const json& answer, const std::string& error) {
          const json* jsep = answer.contains("jsep") ? &answer["jsep"] : nullptr;
          auto link = weakLink.lock();
          if (link && error.empty() && jsep && jsep->is_object() && (*jsep)["sdp"].is_string())
            link->takeAnswer((*jsep)["sdp"].get<std::string>());
          // A Janus or plugin error arrives as `answer` with an empty `error`, so the caller has
          // to look into the answer, as errorOf() does.
          done(answer, error);
        },
        json{{"type", "offer"}, {"sdp", *sdp}});
  });
}

// The reverse of publishMedia(): the server offers, the link answers, and "start" carries that
// answer back. `done` gets the reply to "start", or the first failure. If this object or the link
// is gone when the offer arrives, `done` is not called.
void Signalling::subscribeMedia(Handle handle, std::shared_ptr<MediaLink> link, json body, Reply done) {
  std::weak_ptr<MediaLink> weakLink = link;
  message(handle, std::move(body), [weak = weak_from_this(), weakLink, handle, done](const json& answer, const std::string& error) {
    auto self = weak.lock();
    auto link = weakLink.lock();
    if (!self || !link) return;
    if (!error.empty() || answer.value("janus", "") == "error") return done(answer, error);
    const json* jsep = answer.contains("jsep") ? &answer["jsep"] : nullptr;
    // A plugin error comes without an offer and ends here too; the answer is passed on so that the
    // caller can read the details.
    if (!jsep || !jsep->is_object() || jsep->value("type", "") != "offer" || !(*jsep)["sdp"].is_string())
      return done(answer, "the server made no media offer");
    link->answer((*jsep)["sdp"].get<std::string>(),
                 [weak, handle, done](const std::optional<std::string>& sdp, const std::string& error) {
                   auto self = weak.lock();
                   if (!self) return;
                   if (!sdp) return done({}, error);
                   self->message(handle, {{"request", "start"}}, done, json{{"type", "answer"}, {"sdp", *sdp}});
                 });
  });
}

}  // namespace kiv::janus

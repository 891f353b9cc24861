/*
 * Carries requests from the main thread to the loop thread and brings the answers back. A request
 * that expects an answer wraps its callback with toMain(), then hands the loop a task holding its
 * own shared reference to the Signalling object, so the task stays valid even if the Connection
 * goes first. The closed_ flag belongs to the main thread and is tested when an answer is
 * delivered. Media links are built on the caller's thread, while their later work and closing go
 * through the loop.
 */
#include "janus/Connection.h"

#include "janus/MediaLink.h"
#include "janus/NetLoop.h"
#include "ui/core/MainQueue.h"

namespace kiv::janus {

using nlohmann::json;

// The connection must already be owned by a shared_ptr: before that weak_from_this() is empty and
// every callback would be dropped. `fn` must hold a callable, since it is applied without a test
// for an empty one.
template <class... Args>
std::function<void(Args...)> Connection::toMain(std::function<void(Args...)> fn) {
  // Called on the loop thread; the arguments are copied to the main thread, where the callback
  // runs only while this connection is open. The callback itself only ever runs and is dropped on
  // the main thread (it may hold what the main thread owns).
  auto held = std::make_shared<std::function<void(Args...)>>(std::move(fn));
  return [weak = weak_from_this(), held](Args... args) {
    // decay_t makes a `const json&` parameter a json owned by the tuple, because the loop thread's
    // original may be gone when the main queue gets to it.
    ui::MainQueue::main().post([weak, held, tuple = std::make_tuple(std::decay_t<Args>(args)...)]() mutable {
      auto self = weak.lock();
      // Tested on delivery rather than on posting, so an answer already queued when close() is
      // called is dropped too.
      if (!self || self->closed_) return;
      std::apply(*held, std::move(tuple));
    });
  };
}

std::shared_ptr<Connection> Connection::create(std::shared_ptr<NetLoop> loop, SignallingOptions options,
                                               Listener listener) {
  auto connection = std::shared_ptr<Connection>(new Connection(std::move(loop)));
  // Wrapped here and not in the constructor, because toMain() needs the finished shared_ptr.
  Signalling::Listener forwarded{
      connection->toMain(std::function<void(const json&)>(std::move(listener.onEvent))),
      connection->toMain(std::function<void(const json&)>(std::move(listener.onData))),
      connection->toMain(std::function<void(const std::string&)>(std::move(listener.onLost)))};
  auto* context = connection->loop_->context();
  // The wait is required: the lambda borrows this function's locals, and signalling_ must be set
  // before the first request copies it.
  connection->loop_->invokeAndWait([&] {
    connection->signalling_ = Signalling::create(context, std::move(options), std::move(forwarded));
  });
  return connection;
}

Connection::Connection(std::shared_ptr<NetLoop> loop) : loop_(std::move(loop)) {}

// signalling_ is moved into the task, and the explicit reset() lets go of it on the loop thread
// rather than whenever the task object is destroyed.
Connection::~Connection() {
  // The signalling object is destroyed where it lives.
  loop_->invoke([signalling = std::move(signalling_)]() mutable {
    if (signalling) signalling->close([] {});
    signalling.reset();
  });
}

void Connection::open(std::string token, std::function<void(const std::string&)> done) {
  auto reply = toMain(std::function<void(const std::string&)>(std::move(done)));
  loop_->invoke([s = signalling_, token = std::move(token), reply]() mutable { s->open(std::move(token), reply); });
}

void Connection::attach(const std::string& plugin, std::function<void(Handle, const std::string&)> done) {
  auto reply = toMain(std::function<void(Handle, const std::string&)>(std::move(done)));
  loop_->invoke([s = signalling_, plugin, reply] { s->attach(plugin, reply); });
}

void Connection::message(Handle handle, json body, Reply reply) {
  auto back = toMain(std::function<void(const json&, const std::string&)>(std::move(reply)));
  loop_->invoke([s = signalling_, handle, body = std::move(body), back]() mutable { s->message(handle, std::move(body), back); });
}

void Connection::openData(Handle handle, std::function<void(const std::string&)> done) {
  auto reply = toMain(std::function<void(const std::string&)>(std::move(done)));
  loop_->invoke([s = signalling_, handle, reply] { s->openData(handle, reply); });
}

void Connection::dataRequest(json request, Reply reply) {
  auto back = toMain(std::function<void(const json&, const std::string&)>(std::move(reply)));
  loop_->invoke([s = signalling_, request = std::move(request), back]() mutable { s->dataRequest(std::move(request), back); });
}

// A repeated call runs `done` at once, without waiting for the first close to finish.
void Connection::close(std::function<void()> done) {
  if (closed_) {
    if (done) done();
    return;
  }
  // Set before the hop, so answers that come in while the session is ending are dropped.
  closed_ = true;
  auto held = std::make_shared<std::function<void()>>(std::move(done));
  loop_->invoke([s = signalling_, held] {
    // `done` can't go through toMain(), which would drop it now that closed_ is set. It is posted
    // without a reference to the connection, so it runs even if that is gone.
    s->close([held] {
      ui::MainQueue::main().post([held] {
        if (*held) (*held)();
      });
    });
  });
}

// closed_ stays false, so what Signalling reports afterwards is still delivered.
void Connection::dropConnection() {
  loop_->invoke([s = signalling_] { s->dropConnection(); });
}

// Defined here because the header only forward-declares MediaLink and so can't name its nested
// Callbacks type.
struct Connection::LinkHooks {
  MediaLink::Callbacks callbacks;
};

Connection::LinkHooks Connection::hooks(Handle handle, Failed failed) {
  // A strong reference would keep Signalling alive for as long as the link keeps its callbacks.
  std::weak_ptr<Signalling> weak = signalling_;
  MediaLink::Callbacks callbacks;
  // trickle() is called directly, with no hop, so the link has to report its candidates on the
  // loop thread.
  callbacks.onLocalCandidate = [weak, handle](const json& candidate) {
    if (auto s = weak.lock()) s->trickle(handle, candidate);
  };
  callbacks.onFailed = toMain(std::function<void(const std::string&)>(std::move(failed)));
  return {std::move(callbacks)};
}

std::shared_ptr<MediaLink> Connection::publishMedia(Handle handle, const std::string& iceAddress,
                                                    const MediaSource& source, std::shared_ptr<FrameSlot> preview,
                                                    json body, Reply reply, Failed failed) {
  auto link = MediaLink::publisher(loop_->context(), iceAddress, source, std::move(preview),
                                   hooks(handle, std::move(failed)).callbacks);
  auto back = toMain(std::function<void(const json&, const std::string&)>(std::move(reply)));
  // The task shares the link with the caller, who gets it back before the outcome is known; that
  // comes later through `reply`.
  loop_->invoke([s = signalling_, handle, link, body = std::move(body), back]() mutable {
    s->publishMedia(handle, link, std::move(body), back);
  });
  return link;
}

std::shared_ptr<MediaLink> Connection::subscribeMedia(Handle handle, const std::string& iceAddress,
                                                      std::shared_ptr<FrameSlot> video,
                                                      std::shared_ptr<AudioMeter> audio, std::string output, json body,
                                                      Reply reply, Failed failed) {
  auto link = MediaLink::subscriber(loop_->context(), iceAddress, std::move(video), std::move(audio), std::move(output),
                                    hooks(handle, std::move(failed)).callbacks);
  auto back = toMain(std::function<void(const json&, const std::string&)>(std::move(reply)));
  loop_->invoke([s = signalling_, handle, link, body = std::move(body), back]() mutable {
    s->subscribeMedia(handle, link, std::move(body), back);
  });
  return link;
}

// `work` runs on the loop thread and isn't tied to closed_, so it must not touch what the main
// thread owns.
void Connection::withLink(const std::shared_ptr<MediaLink>& link, std::function<void(MediaLink&)> work) {
  if (!link) return;
  loop_->invoke([link, work = std::move(work)] { work(*link); });
}

// The caller should move its own reference in: a copy kept elsewhere would outlive the reset()
// below.
void Connection::closeLink(std::shared_ptr<MediaLink> link) {
  if (!link) return;
  loop_->invoke([link = std::move(link)]() mutable {
    link->close();
    link.reset();
  });
}

void Connection::detach(Handle handle) {
  if (closed_) return;
  loop_->invoke([s = signalling_, handle] { s->detach(handle); });
}

}  // namespace kiv::janus

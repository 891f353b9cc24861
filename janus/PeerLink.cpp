/*
 * Answers the server's WebRTC offer through webrtcbin and turns the signals that follow into the
 * link's callbacks. The first answer() builds the pipeline, sets the remote description, creates
 * the answer, sets it locally and hands its SDP to the caller, with the later steps posted back to
 * the loop thread. Signal handlers only read their arguments and post; open_, failed_ and closed_
 * are touched on the loop thread alone and so need no lock. fail() reports a broken link once,
 * while close() silences it and releases the GStreamer objects.
 */
#include "janus/PeerLink.h"

#define GST_USE_UNSTABLE_API
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include "janus/LoopHooks.h"
#include "ui/core/Log.h"

namespace kiv::janus {
namespace {

using Hook = hooks::Hook<PeerLink>;

void post(GMainContext* context, std::weak_ptr<PeerLink> link, std::function<void(PeerLink&)> work) {
  hooks::post(context, std::move(link), std::move(work));
}

}  // namespace

// Uses new because the constructor is private and out of make_shared's reach. The link must live
// in a shared_ptr, since start() and adoptChannel() call shared_from_this().
std::shared_ptr<PeerLink> PeerLink::create(GMainContext* context, std::string iceAddress, Callbacks callbacks) {
  return std::shared_ptr<PeerLink>(new PeerLink(context, std::move(iceAddress), std::move(callbacks)));
}

PeerLink::PeerLink(GMainContext* context, std::string iceAddress, Callbacks callbacks)
    : context_(context), iceAddress_(std::move(iceAddress)), callbacks_(std::move(callbacks)) {}

PeerLink::~PeerLink() { close(); }

void PeerLink::later(std::function<void(PeerLink&)> work) { post(context_, weak_from_this(), std::move(work)); }

// A handler connected here gets a Hook as its last argument and casts it back to reach the link
// and the context.
template <class F>
static void connectHook(gpointer instance, const char* signal, F handler, const std::shared_ptr<PeerLink>& link,
                        GMainContext* context) {
  hooks::connect(instance, signal, handler, link, context);
}

bool PeerLink::start(std::string* error) {
  pipeline_ = gst_pipeline_new(nullptr);
  webrtc_ = gst_element_factory_make("webrtcbin", nullptr);
  if (!pipeline_ || !webrtc_) {
    *error = "webrtcbin is not available (GStreamer's bad plugins are not installed)";
    // It is not in the bin yet, so nothing else would release it.
    if (webrtc_) gst_object_unref(webrtc_);
    webrtc_ = nullptr;
    return false;
  }
  // From here the pipeline owns webrtc_, which is why close() releases only the pipeline.
  gst_bin_add(GST_BIN(pipeline_), webrtc_);
  g_object_set(webrtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
  iceAgent_ = hooks::iceAgentOn(webrtc_, iceAddress_);
  auto self = shared_from_this();
  // The handlers go on before the pipeline plays, so that no early signal is missed.
  connectHook(webrtc_, "on-ice-candidate", onIceCandidate, self, context_);
  connectHook(webrtc_, "notify::ice-gathering-state", onGatheringState, self, context_);
  connectHook(webrtc_, "notify::connection-state", onConnectionState, self, context_);
  connectHook(webrtc_, "on-data-channel", onDataChannel, self, context_);
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    *error = "the WebRTC pipeline did not start";
    return false;
  }
  return true;
}

// Calls `done` at once when the pipeline or the SDP fails, otherwise later on the loop thread. If
// the link is destroyed in between, the posted steps are dropped and `done` does not run.
void PeerLink::answer(const std::string& offerSdp, AnswerDone done) {
  std::string error;
  if (!pipeline_ && !start(&error)) return done(std::nullopt, error);
  GstSDPMessage* sdp = nullptr;
  if (gst_sdp_message_new_from_text(offerSdp.c_str(), &sdp) != GST_SDP_OK) {
    if (sdp) gst_sdp_message_free(sdp);
    return done(std::nullopt, "the server's offer is not valid SDP");
  }
  // The description takes ownership of sdp, so only the failed parse above frees it by hand.
  GstWebRTCSessionDescription* offer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, sdp);
  // The channel we send on; the server answers on one it opens itself.
  g_signal_emit_by_name(webrtc_, "create-data-channel", "JanusDataChannel", nullptr, &sendChannel_);
  if (sendChannel_) adoptChannel(sendChannel_, true);

  struct Pending {
    std::weak_ptr<PeerLink> link;
    GMainContext* context;
    AnswerDone done;
  };
  // The promise's data is freed with the promise, which may go before the posted work runs: the
  // change functions move what they need out of it first.
  auto* pending = new Pending{weak_from_this(), context_, std::move(done)};
  GstPromise* remoteSet = gst_promise_new_with_change_func(
      [](GstPromise* promise, gpointer data) {
        auto moved = std::make_shared<Pending>(std::move(*static_cast<Pending*>(data)));
        gst_promise_unref(promise);
        post(moved->context, moved->link, [moved](PeerLink& link) {
          // An answer can be made only once the remote description has been handled, so
          // create-answer waits for the first promise.
          GstPromise* made = gst_promise_new_with_change_func(
              [](GstPromise* promise, gpointer data) {
                auto moved = std::make_shared<Pending>(std::move(*static_cast<Pending*>(data)));
                const GstStructure* reply = gst_promise_get_reply(promise);
                GstWebRTCSessionDescription* answer = nullptr;
                // Without a reply or an answer in it, the pointer stays null and is reported below
                // as an error.
                if (reply) gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &answer, nullptr);
                gst_promise_unref(promise);
                // std::function needs copyable captures, so the description travels in a
                // shared_ptr, whose deleter also frees it when the posted work is dropped.
                std::shared_ptr<GstWebRTCSessionDescription> held(answer, [](GstWebRTCSessionDescription* a) {
                  if (a) gst_webrtc_session_description_free(a);
                });
                post(moved->context, moved->link, [moved, held](PeerLink& link) {
                  AnswerDone done = std::move(moved->done);
                  if (!held) return done(std::nullopt, "webrtcbin made no answer to the server's offer");
                  // Setting the local description starts the gathering. Candidates reach the loop
                  // as work of their own, so `done` gets the answer out in this turn, ahead of
                  // them.
                  g_signal_emit_by_name(link.webrtc_, "set-local-description", held.get(), nullptr);
                  gchar* text = gst_sdp_message_as_text(held->sdp);
                  std::string sdp = text;
                  g_free(text);
                  done(sdp, {});
                });
              },
              new Pending{std::move(*moved)}, [](gpointer data) { delete static_cast<Pending*>(data); });
          g_signal_emit_by_name(link.webrtc_, "create-answer", nullptr, made);
        });
      },
      pending, [](gpointer data) { delete static_cast<Pending*>(data); });
  g_signal_emit_by_name(webrtc_, "set-remote-description", offer, remoteSet);
  // The emission works on its own copy of the boxed description, so ours can go right away.
  gst_webrtc_session_description_free(offer);
}

// Connects the same handlers to either channel, so a close or an error on one of them fails the
// whole link.
void PeerLink::adoptChannel(GstWebRTCDataChannel* channel, bool ours) {
  auto self = shared_from_this();
  // The caller drops its reference after this call, so the link takes one of its own; for our
  // channel, create-data-channel already gave us one.
  if (!ours) peerChannel_ = GST_WEBRTC_DATA_CHANNEL(g_object_ref(channel));
  connectHook(
      channel, "on-open",
      +[](GstWebRTCDataChannel*, gpointer data) {
        auto* hook = static_cast<Hook*>(data);
        post(hook->context, hook->link, [](PeerLink& link) {
          // Both channels can report an open. The first sets open_ and the second stops here, so
          // onChannelOpen runs once.
          if (link.open_ || link.closed_ || link.failed_) return;
          link.open_ = true;
          if (link.callbacks_.onChannelOpen) link.callbacks_.onChannelOpen();
        });
      },
      self, context_);
  connectHook(
      channel, "on-message-string",
      +[](GstWebRTCDataChannel*, gchar* text, gpointer data) {
        auto* hook = static_cast<Hook*>(data);
        // The text is only lent for the emission, so it is copied before the work changes threads;
        // null becomes an empty message.
        post(hook->context, hook->link, [message = std::string(text ? text : "")](PeerLink& link) {
          if (!link.closed_ && link.callbacks_.onMessage) link.callbacks_.onMessage(message);
        });
      },
      self, context_);
  connectHook(
      channel, "on-close",
      +[](GstWebRTCDataChannel*, gpointer data) {
        auto* hook = static_cast<Hook*>(data);
        post(hook->context, hook->link, [](PeerLink& link) { link.fail("the data channel closed"); });
      },
      self, context_);
  connectHook(
      channel, "on-error",
      +[](GstWebRTCDataChannel*, GError* error, gpointer data) {
        auto* hook = static_cast<Hook*>(data);
        std::string reason = std::string("the data channel failed: ") + (error ? error->message : "unknown error");
        post(hook->context, hook->link, [reason](PeerLink& link) { link.fail(reason); });
      },
      self, context_);
}

// Works from the channel's open until fail() or close(). `error` is written on each false return
// and must not be null.
bool PeerLink::send(const std::string& text, std::string* error) {
  if (!open_ || closed_) {
    *error = "the data channel is not open";
    return false;
  }
  GError* gerror = nullptr;
  if (!gst_webrtc_data_channel_send_string_full(sendChannel_, text.c_str(), &gerror)) {
    *error = std::string("the data channel refused the message: ") + (gerror ? gerror->message : "unknown error");
    if (gerror) g_error_free(gerror);
    return false;
  }
  return true;
}

void PeerLink::fail(const std::string& reason) {
  if (failed_ || closed_) return;
  // The flags change before the callback because onFailed may close this very link, as
  // Signalling::lose() does.
  failed_ = true;
  open_ = false;
  if (callbacks_.onFailed) callbacks_.onFailed(reason);
}

void PeerLink::close() {
  if (closed_) return;
  // Set first, so that work already posted to the loop finds it and stays silent. It also lets the
  // destructor follow an explicit close().
  closed_ = true;
  open_ = false;
  if (pipeline_) {
    // GStreamer wants an element in the NULL state before its last reference goes.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
  }
  if (sendChannel_) g_object_unref(sendChannel_);
  if (peerChannel_) g_object_unref(peerChannel_);
  if (iceAgent_) g_object_unref(iceAgent_);
  if (pipeline_) gst_object_unref(pipeline_);
  sendChannel_ = peerChannel_ = nullptr;
  iceAgent_ = nullptr;
  pipeline_ = webrtc_ = nullptr;
}

void PeerLink::onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
  auto* hook = static_cast<Hook*>(data);
  nlohmann::json c = {{"candidate", candidate ? candidate : ""}, {"sdpMLineIndex", mline}};
  post(hook->context, hook->link, [c](PeerLink& link) {
    if (!link.closed_ && link.callbacks_.onLocalCandidate) link.callbacks_.onLocalCandidate(c);
  });
}

void PeerLink::onGatheringState(GObject* object, GParamSpec*, gpointer data) {
  auto* hook = static_cast<Hook*>(data);
  GstWebRTCICEGatheringState state;
  g_object_get(object, "ice-gathering-state", &state, nullptr);
  // The property also changes on the way to complete; only the final state sends the
  // end-of-candidates mark.
  if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) return;
  post(hook->context, hook->link, [](PeerLink& link) {
    if (!link.closed_ && link.callbacks_.onLocalCandidate) link.callbacks_.onLocalCandidate({{"completed", true}});
  });
}

void PeerLink::onConnectionState(GObject* object, GParamSpec*, gpointer data) {
  auto* hook = static_cast<Hook*>(data);
  GstWebRTCPeerConnectionState state;
  g_object_get(object, "connection-state", &state, nullptr);
  // A disconnected state is passed over because ICE can recover from it; failed and closed end the
  // link.
  if (state != GST_WEBRTC_PEER_CONNECTION_STATE_FAILED && state != GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED) return;
  // Both reasons are string literals, so the bare pointer is still valid when the work runs later.
  const char* reason = state == GST_WEBRTC_PEER_CONNECTION_STATE_FAILED ? "the peer connection failed (ICE or DTLS)"
                                                                         : "the peer connection closed";
  post(hook->context, hook->link, [reason](PeerLink& link) { link.fail(reason); });
}

void PeerLink::onDataChannel(GstElement*, GstWebRTCDataChannel* channel, gpointer data) {
  auto* hook = static_cast<Hook*>(data);
  // The signal lends the channel only for the emission; this reference carries it over to the loop
  // thread.
  GstWebRTCDataChannel* held = GST_WEBRTC_DATA_CHANNEL(g_object_ref(channel));
  // The channel is adopted on the loop thread; its open may already have happened, so the
  // server's first message on it is what counts as open there (see onMessage).
  post(hook->context, hook->link, [held](PeerLink& link) {
    if (!link.closed_) link.adoptChannel(held, false);
    g_object_unref(held);
  });
}

}  // namespace kiv::janus

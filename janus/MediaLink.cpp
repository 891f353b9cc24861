/*
 * Builds and runs the GStreamer pipeline behind one peer connection, either sending a camera and
 * microphone or decoding one remote publisher. The pipeline is made lazily by the first offer() or
 * answer(). Session descriptions then pass through webrtcbin promises, whose replies arrive on
 * other threads and are posted back to the loop thread, ending in setLocal(), which calls the
 * caller's SdpDone. Because the state flags are touched only by that posted work and by the
 * driving calls, they need no lock. Pad, draw and sample handlers stay on streaming threads and
 * use only the data handed to them when they were connected.
 */
#include "janus/MediaLink.h"

#define GST_USE_UNSTABLE_API
#include <gst/app/gstappsink.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <cmath>
#include <ctime>

#include "janus/AudioMeter.h"
#include "janus/AudioOutputs.h"
#include "janus/FrameSlot.h"
#include "janus/FrameStamp.h"
#include "janus/LoopHooks.h"
#include "ui/core/Log.h"

namespace kiv::janus {
namespace {

using Hook = hooks::Hook<MediaLink>;

// Fixes the type to MediaLink so that a plain lambda converts to the std::function parameter. The
// template in LoopHooks.h could not deduce T from a lambda.
void post(GMainContext* context, std::weak_ptr<MediaLink> link, std::function<void(MediaLink&)> work) {
  hooks::post(context, std::move(link), std::move(work));
}

template <class F>
void connectHook(gpointer instance, const char* signal, F handler, const std::shared_ptr<MediaLink>& link,
                 GMainContext* context) {
  hooks::connect(instance, signal, handler, link, context);
}

// What the synthetic camera draws over its pattern, on the streaming thread.
// or what the host's frame callback draws.
struct Overlay {
  std::string name;
  std::function<void(cairo_t*, int, int, std::uint64_t)> host;
  bool synthetic = true;  // a host's GStreamer camera gets nothing drawn over it
  // Numbers the drawn frames from 0. The count advances in all three modes, including the one that
  // draws nothing.
  std::atomic<std::uint64_t> frames{0};
};

// Picks one of three cases for each frame: the host's callback draws alone, a host's GStreamer
// camera passes through untouched, or the synthetic camera gets its name, a clock and a stamp. It
// runs on a streaming thread, so a host callback does too.
void drawOverlay(GstElement*, cairo_t* cr, guint64, guint64, gpointer data) {
  auto* overlay = static_cast<Overlay*>(data);
  cairo_surface_t* target = cairo_get_target(cr);
  const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
  const std::uint64_t n = overlay->frames.fetch_add(1);
  if (overlay->host) {
    // The save and restore keep the host's transforms, clip and colours from outliving its
    // callback.
    cairo_save(cr);
    overlay->host(cr, w, h, n);
    cairo_restore(cr);
    return;
  }
  if (!overlay->synthetic) return;
  const std::int64_t now = g_get_real_time();
  const std::time_t seconds = static_cast<std::time_t>(now / 1000000);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char clock[64];
  // The clock is UTC with tenths of a second. For example, now = 1234567890 microseconds gives
  // 1234 whole seconds, or 00:20:34, and 12345 % 10 = 5 for the tenth, so the text starts with
  // 00:20:34.5.
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d.%d  #%llu", tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(now / 100000 % 10), static_cast<unsigned long long>(n));
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  const double size = h / 7.0;
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, overlay->name.c_str(), &ext);
  // Subtracting x_bearing centres the visible ink rather than the text origin. Sizes follow the
  // frame height: at h = 360 the name is about 51 pixels high with its baseline at 198.
  const double x = (w - ext.width) / 2 - ext.x_bearing, y = h * 0.55;
  cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
  cairo_rectangle(cr, x - size * 0.3, y - size * 1.05, ext.width + size * 0.6, size * 1.4);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, overlay->name.c_str());
  cairo_set_font_size(cr, h / 12.0);
  cairo_move_to(cr, w * 0.05, h * 0.92);
  cairo_show_text(cr, clock);
  drawStamp(cr, w, stampClock());
}

// A tone per name, so that two publishers sound different.
int toneOf(const std::string& name) {
  // Unsigned arithmetic lets a long name wrap without undefined behaviour. The result is one of
  // twelve tones from 330 to 770 Hz, so different names can still share one. For "ab" the hash is
  // 97 * 31 + 98 = 3105, 3105 % 12 is 9, and the tone is 690 Hz. An empty name gives 330 Hz.
  unsigned hash = 0;
  for (unsigned char c : name) hash = hash * 31 + c;
  return 330 + static_cast<int>(hash % 12) * 40;
}

GstFlowReturn onVideoSample(GstAppSink* sink, gpointer data) {
  GstSample* sample = gst_app_sink_pull_sample(sink);
  // The pull returns null once the sink has stopped or reached its end, which is no error for the
  // stream.
  if (!sample) return GST_FLOW_OK;
  (*static_cast<std::shared_ptr<FrameSlot>*>(data))->put(sample);
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

GstFlowReturn onAudioSample(GstAppSink* sink, gpointer data) {
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (!sample) return GST_FLOW_OK;
  GstMapInfo map;
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
    (*static_cast<std::shared_ptr<AudioMeter>*>(data))
        ->add(reinterpret_cast<const std::int16_t*>(map.data), map.size / sizeof(std::int16_t));
    gst_buffer_unmap(buffer, &map);
  }
  gst_sample_unref(sample);
  return GST_FLOW_OK;
}

// What a subscriber's decoders fill.
struct Outputs {
  std::shared_ptr<FrameSlot> video;
  std::shared_ptr<AudioMeter> audio;
  std::string output;
};

template <class T>
void feed(GstElement* appsink, GstFlowReturn (*fn)(GstAppSink*, gpointer), const std::shared_ptr<T>& target) {
  // The appsink copies this struct, so a local is enough. The target needs more: a heap-allocated
  // shared_ptr goes along as user data and keeps it alive until the appsink drops its callbacks,
  // even if the link has let go of it earlier.
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = fn;
  gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, new std::shared_ptr<T>(target),
                             [](gpointer data) { delete static_cast<std::shared_ptr<T>*>(data); });
}

std::string sizeCaps(const MediaSource& s) {
  // For 640 by 480 at 30 frames a second this gives
  // "video/x-raw,width=640,height=480,framerate=30/1".
  return "video/x-raw,width=" + std::to_string(s.width) + ",height=" + std::to_string(s.height) +
         ",framerate=" + std::to_string(s.fps) + "/1";
}

}  // namespace

MediaLink::MediaLink(GMainContext* context, std::string iceAddress, Callbacks callbacks)
    : context_(context), iceAddress_(std::move(iceAddress)), callbacks_(std::move(callbacks)) {}

// No shared owner is left at this point, so close() must not call shared_from_this(). Work still
// queued for this link finds its weak pointer expired and is skipped.
MediaLink::~MediaLink() { close(); }

std::shared_ptr<MediaLink> MediaLink::publisher(GMainContext* context, std::string iceAddress, MediaSource source,
                                                std::shared_ptr<FrameSlot> preview, Callbacks callbacks) {
  // Uses plain new because make_shared cannot reach the private constructor. The link has to be
  // owned by a shared_ptr, since startWebrtc() calls shared_from_this(). Nothing runs until
  // offer().
  auto link = std::shared_ptr<MediaLink>(new MediaLink(context, std::move(iceAddress), std::move(callbacks)));
  link->source_ = std::move(source);
  link->slot_ = std::move(preview);
  return link;
}

std::shared_ptr<MediaLink> MediaLink::subscriber(GMainContext* context, std::string iceAddress,
                                                 std::shared_ptr<FrameSlot> video, std::shared_ptr<AudioMeter> audio,
                                                 std::string output, Callbacks callbacks) {
  auto link = std::shared_ptr<MediaLink>(new MediaLink(context, std::move(iceAddress), std::move(callbacks)));
  link->slot_ = std::move(video);
  link->meter_ = std::move(audio);
  link->output_ = std::move(output);
  return link;
}

void MediaLink::later(std::function<void(MediaLink&)> work) { post(context_, weak_from_this(), std::move(work)); }

// Shared by both roles. It needs pipeline_ to be built already and must come before PLAYING, so
// that no candidate or state change is missed. The lookup by name also catches a subscriber whose
// webrtcbin could not be created. The reference it returns is held in webrtc_ until close().
bool MediaLink::startWebrtc(std::string* error) {
  webrtc_ = gst_bin_get_by_name(GST_BIN(pipeline_), "webrtc");
  if (!webrtc_) {
    *error = "webrtcbin is not available (GStreamer's bad plugins are not installed)";
    return false;
  }
  // Carries audio and video over one transport, so there is one ICE and DTLS session for the
  // connection.
  g_object_set(webrtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
  iceAgent_ = hooks::iceAgentOn(webrtc_, iceAddress_);
  auto self = shared_from_this();
  connectHook(
      webrtc_, "on-ice-candidate",
      +[](GstElement*, guint mline, gchar* candidate, gpointer data) {
        auto* hook = static_cast<Hook*>(data);
        // Built here and captured by value, because the candidate string belongs to the signal and
        // is gone by the time the posted work runs. The leading plus on these handlers turns the
        // lambda into the plain function pointer that the C callback cast needs.
        nlohmann::json c = {{"candidate", candidate ? candidate : ""}, {"sdpMLineIndex", mline}};
        post(hook->context, hook->link, [c](MediaLink& link) {
          if (!link.closed_ && link.callbacks_.onLocalCandidate) link.callbacks_.onLocalCandidate(c);
        });
      },
      self, context_);
  connectHook(
      webrtc_, "notify::ice-gathering-state",
      +[](GObject* object, GParamSpec*, gpointer data) {
        GstWebRTCICEGatheringState state;
        g_object_get(object, "ice-gathering-state", &state, nullptr);
        // The property also changes on the way to COMPLETE, and only that last state may produce
        // the end-of-candidates message.
        if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) return;
        auto* hook = static_cast<Hook*>(data);
        post(hook->context, hook->link, [](MediaLink& link) {
          if (!link.closed_ && link.callbacks_.onLocalCandidate) link.callbacks_.onLocalCandidate({{"completed", true}});
        });
      },
      self, context_);
  connectHook(
      webrtc_, "notify::connection-state",
      +[](GObject* object, GParamSpec*, gpointer data) {
        GstWebRTCPeerConnectionState state;
        g_object_get(object, "connection-state", &state, nullptr);
        // Only FAILED ends the link. A DISCONNECTED state can recover by itself and is ignored.
        if (state != GST_WEBRTC_PEER_CONNECTION_STATE_FAILED) return;
        auto* hook = static_cast<Hook*>(data);
        post(hook->context, hook->link, [](MediaLink& link) { link.fail("the media connection failed (ICE or DTLS)"); });
      },
      self, context_);
  return true;
}

// Assembles the pipeline as launch text: the cameras meet in an input-selector, the overlay is
// drawn once, and a tee then splits the picture into the preview and the encoder branch. The
// preview therefore shows the same overlay as the remote side. Handlers are connected before the
// state change at the end, so nothing emitted during the start is lost.
bool MediaLink::startPublisher(std::string* error) {
  const MediaSource& s = source_;
  const std::string caps = sizeCaps(s);
  std::string cameras;
  // There are three camera choices: a black canvas for the host to draw on, two synthetic
  // patterns, or the host's own GStreamer source converted to the wanted size and rate. Only the
  // synthetic pair creates camera.sink_1, so switchCamera() has a second input only in that case.
  if (s.video.empty() && s.drawVideo) {
    cameras = "videotestsrc is-live=true pattern=black ! " + caps + " ! camera.sink_0 ";
  } else if (s.video.empty()) {
    cameras = "videotestsrc is-live=true pattern=ball motion=sweep ! " + caps + " ! camera.sink_0 " +
              "videotestsrc is-live=true pattern=smpte animation-mode=running-time horizontal-speed=2 ! " + caps +
              " ! camera.sink_1 ";
  } else {
    cameras = s.video + " ! videoconvert ! videoscale ! videorate ! " + caps + " ! camera.sink_0 ";
  }
  const std::string audio =
      s.audio.empty() ? "audiotestsrc is-live=true wave=sine volume=0.4 freq=" + std::to_string(toneOf(s.name)) : s.audio;
  // Both leaky queues discard old frames instead of blocking the tee, so a slow preview cannot
  // hold up sending, nor a slow encoder the preview. The keyframe distance is in frames: 30 frames
  // a second gives 60, or at most two seconds between keyframes. The encoder takes bits per
  // second, so a videoBitrate of 500 becomes 500000.
  const std::string description =
      "webrtcbin name=webrtc "
      "input-selector name=camera ! videoconvert ! video/x-raw,format=BGRx ! cairooverlay name=overlay ! tee name=t "
      "t. ! queue leaky=downstream max-size-buffers=2 ! appsink name=preview sync=false max-buffers=1 drop=true "
      "t. ! queue max-size-buffers=2 leaky=downstream ! valve name=videovalve ! videoconvert ! "
      "vp8enc deadline=1 cpu-used=16 lag-in-frames=0 threads=1 end-usage=cbr error-resilient=default "
      "keyframe-max-dist=" + std::to_string(s.fps * 2) + " target-bitrate=" + std::to_string(s.videoBitrate * 1000) +
      " ! rtpvp8pay pt=96 picture-id-mode=15-bit ! "
      "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000 ! webrtc. " +
      cameras + audio +
      " ! audioconvert ! audioresample ! audio/x-raw,rate=48000,channels=1 ! valve name=audiovalve ! "
      "opusenc bitrate=32000 frame-size=20 ! rtpopuspay pt=111 ! "
      "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000 ! webrtc.";
  GError* gerror = nullptr;
  pipeline_ = gst_parse_launch(description.c_str(), &gerror);
  // gst_parse_launch can return a pipeline and set an error as well, for recoverable problems.
  // Both outcomes count as failure here.
  if (!pipeline_ || gerror) {
    *error = std::string("the media pipeline could not be made: ") + (gerror ? gerror->message : "unknown error");
    if (gerror) g_error_free(gerror);
    return false;
  }
  if (!startWebrtc(error)) return false;
  GstElement* overlay = gst_bin_get_by_name(GST_BIN(pipeline_), "overlay");
  auto* drawn = new Overlay{};
  drawn->name = s.name;
  // The host's drawing callback is used only when the host gives no camera source of its own. The
  // signal connection owns this Overlay and deletes it when the handler goes.
  if (s.video.empty()) drawn->host = s.drawVideo;
  drawn->synthetic = s.video.empty() && !s.drawVideo;
  g_signal_connect_data(overlay, "draw", G_CALLBACK(drawOverlay), drawn,
                        [](gpointer data, GClosure*) { delete static_cast<Overlay*>(data); }, GConnectFlags(0));
  gst_object_unref(overlay);
  if (slot_) {
    GstElement* preview = gst_bin_get_by_name(GST_BIN(pipeline_), "preview");
    feed(preview, onVideoSample, slot_);
    gst_object_unref(preview);
  }
  // Janus takes what a publisher offers; nothing comes back on these transceivers.
  GArray* transceivers = nullptr;
  // The transceivers exist by now because parsing the description linked both RTP branches to
  // webrtcbin. Their direction has to be set before the pipeline starts, so that the first offer
  // already says sendonly.
  g_signal_emit_by_name(webrtc_, "get-transceivers", &transceivers);
  for (guint i = 0; transceivers && i < transceivers->len; ++i)
    g_object_set(g_array_index(transceivers, GstWebRTCRTPTransceiver*, i), "direction",
                 GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY, nullptr);
  if (transceivers) g_array_unref(transceivers);
  connectHook(
      webrtc_, "on-negotiation-needed",
      +[](GstElement*, gpointer data) {
        auto* hook = static_cast<Hook*>(data);
        post(hook->context, hook->link, [](MediaLink& link) {
          // The flag remembers the signal in case offer() has not stored its callback yet.
          // Whichever of the two comes second starts the offer.
          link.negotiationNeeded_ = true;
          if (link.pendingOffer_) link.makeOffer();
        });
      },
      shared_from_this(), context_);
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    *error = "the media pipeline did not start";
    return false;
  }
  return true;
}

// The pipeline starts on the first call only. The offer itself waits until webrtcbin has signalled
// that negotiation is needed, so done usually runs later, on the loop thread; on an early failure
// it runs before this returns.
void MediaLink::offer(SdpDone done) {
  std::string error;
  if (closed_) return done(std::nullopt, "the media link is closed");
  if (!pipeline_ && !startPublisher(&error)) return done(std::nullopt, error);
  pendingOffer_ = std::move(done);
  if (negotiationNeeded_) makeOffer();
}

void MediaLink::makeOffer() {
  struct Pending {
    std::weak_ptr<MediaLink> link;
    GMainContext* context;
    SdpDone done;
  };
  // Moving the callback out leaves pendingOffer_ empty, so a repeated negotiation signal makes no
  // second offer and each callback is used once.
  auto* pending = new Pending{weak_from_this(), context_, std::exchange(pendingOffer_, nullptr)};
  GstPromise* promise = gst_promise_new_with_change_func(
      [](GstPromise* promise, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        // The creation's reference ends here or with the posted work, whether it runs or not.
        std::shared_ptr<GstPromise> held(promise, gst_promise_unref);
        post(p->context, p->link, [held, done = std::move(p->done)](MediaLink& link) mutable {
          link.setLocal(held.get(), std::move(done));
        });
      },
      pending, [](gpointer data) { delete static_cast<Pending*>(data); });
  g_signal_emit_by_name(webrtc_, "create-offer", nullptr, promise);
}

// Takes the offer or answer a promise made, sets it as the local description and hands its SDP on.
void MediaLink::setLocal(GstPromise* promise, SdpDone done) {
  // A link closed while the promise was under way drops done without calling it, in keeping with
  // the rule that no callback follows close().
  if (closed_) return;
  const GstStructure* reply = gst_promise_get_reply(promise);
  GstWebRTCSessionDescription* description = nullptr;
  if (reply) {
    // create-offer and create-answer put their result under different field names, so both are
    // tried. This lets one method serve both roles. If neither is present, description stays null
    // and the caller gets an error.
    if (!gst_structure_get(reply, "offer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr))
      gst_structure_get(reply, "answer", GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
  }
  if (!description) return done(std::nullopt, "webrtcbin made no session description");
  // Passing no promise means the result is not awaited. The SDP goes to the caller right away, and
  // candidates follow separately through onLocalCandidate.
  g_signal_emit_by_name(webrtc_, "set-local-description", description, nullptr);
  gchar* text = gst_sdp_message_as_text(description->sdp);
  std::string sdp = text;
  g_free(text);
  gst_webrtc_session_description_free(description);
  done(sdp, {});
}

void MediaLink::takeAnswer(const std::string& sdpText) {
  if (closed_ || !webrtc_) return;
  GstSDPMessage* sdp = nullptr;
  if (gst_sdp_message_new_from_text(sdpText.c_str(), &sdp) != GST_SDP_OK) {
    if (sdp) gst_sdp_message_free(sdp);
    return fail("the server's answer is not valid SDP");
  }
  // The new description takes ownership of sdp, so freeing the answer below frees both, and sdp
  // must not be freed separately after this point.
  GstWebRTCSessionDescription* answer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_ANSWER, sdp);
  g_signal_emit_by_name(webrtc_, "set-remote-description", answer, nullptr);
  gst_webrtc_session_description_free(answer);
}

bool MediaLink::startSubscriber(std::string* error) {
  pipeline_ = gst_pipeline_new(nullptr);
  // If the plugin is missing, nothing is added, and startWebrtc() reports it when its lookup by
  // name finds no element.
  if (GstElement* webrtc = gst_element_factory_make("webrtcbin", "webrtc")) gst_bin_add(GST_BIN(pipeline_), webrtc);
  if (!startWebrtc(error)) return false;
  // Decoders are added from the pad's own thread, as GStreamer expects; they only need the
  // outputs, which the handler data holds.
  g_signal_connect_data(webrtc_, "pad-added", G_CALLBACK(onPadAdded), new Outputs{slot_, meter_, output_},
                        [](gpointer data, GClosure*) { delete static_cast<Outputs*>(data); }, GConnectFlags(0));
  if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    *error = "the media pipeline did not start";
    return false;
  }
  return true;
}

void MediaLink::onPadAdded(GstElement* webrtc, GstPad* pad, gpointer data) {
  // webrtcbin can also add sink pads, for sending. Only source pads carry received media.
  if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) return;
  auto* outputs = static_cast<Outputs*>(data);
  GstCaps* caps = gst_pad_get_current_caps(pad);
  // A new pad may not have fixed caps yet, and the query then tells what it can produce. The media
  // string belongs to the caps, so it is compared before they are released.
  if (!caps) caps = gst_pad_query_caps(pad, nullptr);
  const GstStructure* s = caps ? gst_caps_get_structure(caps, 0) : nullptr;
  const char* media = s ? gst_structure_get_string(s, "media") : nullptr;
  const bool video = media && std::string(media) == "video";
  const bool audio = media && std::string(media) == "audio";
  if (caps) gst_caps_unref(caps);
  if (!video && !audio) return;
  GstElement* speaker = audio && !outputs->output.empty() ? makeAudioOutput(outputs->output) : nullptr;
  // The video sink keeps only the newest frame, which suits a display. The audio sink drops
  // nothing, so the meter gets every decoded buffer. Each tee branch has its own queue, because a
  // tee without queues runs its branches one after another on a single thread.
  std::string description =
      video ? "queue ! rtpvp8depay ! vp8dec ! videoconvert ! video/x-raw,format=BGRx ! "
              "appsink name=out sync=false max-buffers=1 drop=true"
            : "queue ! rtpopusdepay ! opusdec ! audioconvert ! audio/x-raw,format=S16LE ! tee name=split "
              "split. ! queue ! appsink name=out sync=false";
  if (speaker) description += " split. ! queue ! audioconvert ! audioresample name=toplay";
  GError* gerror = nullptr;
  GstElement* bin = gst_parse_bin_from_description(description.c_str(), TRUE, &gerror);
  if (!bin || gerror) {
    ui::log::warn("janus: a decoder could not be made: {}", gerror ? gerror->message : "unknown error");
    if (gerror) g_error_free(gerror);
    // The speaker still has a floating reference because no bin has adopted it. Sinking that
    // reference first makes the unref a proper release.
    if (speaker) gst_object_unref(gst_object_ref_sink(speaker));
    return;
  }
  if (speaker) {
    GstElement* toplay = gst_bin_get_by_name(GST_BIN(bin), "toplay");
    gst_bin_add(GST_BIN(bin), speaker);
    if (!gst_element_link(toplay, speaker)) ui::log::warn("janus: the audio output {} refused the audio", outputs->output);
    gst_object_unref(toplay);
  }
  GstElement* out = gst_bin_get_by_name(GST_BIN(bin), "out");
  if (video && outputs->video) feed(out, onVideoSample, outputs->video);
  if (audio && outputs->audio) feed(out, onAudioSample, outputs->audio);
  gst_object_unref(out);
  GstElement* pipeline = GST_ELEMENT(gst_element_get_parent(webrtc));
  gst_bin_add(GST_BIN(pipeline), bin);
  // An element added to a running pipeline does not follow its state by itself. The bin is brought
  // up before its pad is linked, so that the first packets do not meet inactive pads and come back
  // as flushing.
  gst_element_sync_state_with_parent(bin);
  GstPad* sink = gst_element_get_static_pad(bin, "sink");
  if (gst_pad_link(pad, sink) != GST_PAD_LINK_OK) ui::log::warn("janus: a received track could not be decoded");
  gst_object_unref(sink);
  gst_object_unref(pipeline);
}

// Works in two promise steps: the remote offer is applied first, and only its completion asks for
// an answer, since an answer needs the offer in place. Each step returns to the loop thread before
// touching the link.
void MediaLink::answer(const std::string& offerSdp, SdpDone done) {
  std::string error;
  if (closed_) return done(std::nullopt, "the media link is closed");
  if (!pipeline_ && !startSubscriber(&error)) return done(std::nullopt, error);
  GstSDPMessage* sdp = nullptr;
  if (gst_sdp_message_new_from_text(offerSdp.c_str(), &sdp) != GST_SDP_OK) {
    if (sdp) gst_sdp_message_free(sdp);
    return done(std::nullopt, "the server's offer is not valid SDP");
  }
  GstWebRTCSessionDescription* offer = gst_webrtc_session_description_new(GST_WEBRTC_SDP_TYPE_OFFER, sdp);
  struct Pending {
    std::weak_ptr<MediaLink> link;
    GMainContext* context;
    SdpDone done;
  };
  // The context is stored next to the weak pointer because the promise callback runs on another
  // thread and must be able to post without locking the link.
  auto* pending = new Pending{weak_from_this(), context_, std::move(done)};
  GstPromise* remoteSet = gst_promise_new_with_change_func(
      [](GstPromise* promise, gpointer data) {
        gst_promise_unref(promise);
        auto* p = static_cast<Pending*>(data);
        post(p->context, p->link, [done = std::move(p->done)](MediaLink& link) mutable {
          // The link may have been closed between the two steps, and webrtc_ is null after that.
          if (link.closed_) return;
          auto* again = new Pending{link.weak_from_this(), link.context_, std::move(done)};
          GstPromise* made = gst_promise_new_with_change_func(
              [](GstPromise* promise, gpointer data) {
                auto* p = static_cast<Pending*>(data);
                // A shared_ptr is used because std::function accepts only copyable callables. It
                // also keeps the reply alive until setLocal() has read it.
                std::shared_ptr<GstPromise> held(promise, gst_promise_unref);
                post(p->context, p->link, [held, done = std::move(p->done)](MediaLink& link) mutable {
                  link.setLocal(held.get(), std::move(done));
                });
              },
              again, [](gpointer data) { delete static_cast<Pending*>(data); });
          g_signal_emit_by_name(link.webrtc_, "create-answer", nullptr, made);
        });
      },
      pending, [](gpointer data) { delete static_cast<Pending*>(data); });
  g_signal_emit_by_name(webrtc_, "set-remote-description", offer, remoteSet);
  gst_webrtc_session_description_free(offer);
}

// Both valves sit before their encoders, and the video valve is behind the tee, so the local
// preview goes on while video is stopped. A call before offer() has built the pipeline does
// nothing and is not remembered.
void MediaLink::setSending(bool audio, bool on) {
  if (!pipeline_ || closed_) return;
  GstElement* valve = gst_bin_get_by_name(GST_BIN(pipeline_), audio ? "audiovalve" : "videovalve");
  if (!valve) return;
  g_object_set(valve, "drop", on ? FALSE : TRUE, nullptr);
  gst_object_unref(valve);
}

void MediaLink::switchCamera() {
  if (!pipeline_ || closed_) return;
  GstElement* selector = gst_bin_get_by_name(GST_BIN(pipeline_), "camera");
  if (!selector) return;
  GstPad* next = gst_element_get_static_pad(selector, camera_ == 0 ? "sink_1" : "sink_0");
  // With a single camera there is no sink_1, so next is null and camera_ keeps its value.
  if (next) {
    g_object_set(selector, "active-pad", next, nullptr);
    camera_ = 1 - camera_;
    gst_object_unref(next);
  }
  gst_object_unref(selector);
}

void MediaLink::fail(const std::string& reason) {
  if (failed_ || closed_) return;
  // Set before the callback, so a failure reported again from inside it is ignored. This only
  // reports: the pipeline keeps running until close() is called.
  failed_ = true;
  if (callbacks_.onFailed) callbacks_.onFailed(reason);
}

void MediaLink::close() {
  if (closed_) return;
  // Set first, so that work already queued on the loop sees a closed link. Going to NULL then
  // stops the streaming threads before any reference is dropped. The last pipeline reference is
  // handed to releaseLater() rather than dropped here, and clearing the pointers keeps later calls
  // off the old elements.
  closed_ = true;
  if (pipeline_) gst_element_set_state(pipeline_, GST_STATE_NULL);
  if (iceAgent_) g_object_unref(iceAgent_);
  if (webrtc_) gst_object_unref(webrtc_);
  if (pipeline_) hooks::releaseLater(context_, pipeline_);
  iceAgent_ = nullptr;
  webrtc_ = pipeline_ = nullptr;
}

}  // namespace kiv::janus

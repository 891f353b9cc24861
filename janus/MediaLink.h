#pragma once
// One media peer connection to the server over GStreamer's webrtcbin, on a VideoRoom handle of
// its own (Janus binds one peer connection to each plugin handle):
//   - a publisher sends the local camera and microphone (VP8 and Opus) and makes the offer;
//   - a subscriber receives one remote publisher and answers the server's offer: its video is
//     decoded into a FrameSlot, its audio into an AudioMeter (the null output).
//
// Created and driven on the loop thread; the frame and audio outputs are filled on GStreamer's
// streaming threads. Signals from webrtcbin are handed to the loop thread and dropped there once
// the link is closed.
#include <gst/gst.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "janus/JanusOptions.h"

namespace kiv::janus {

class AudioMeter;
class FrameSlot;

class MediaLink : public std::enable_shared_from_this<MediaLink> {
 public:
  struct Callbacks {
    // A local ICE candidate ({"candidate", "sdpMLineIndex"}), or {"completed": true}.
    std::function<void(const nlohmann::json& candidate)> onLocalCandidate;
    // The connection failed or closed (once; nothing follows it).
    std::function<void(const std::string& reason)> onFailed;
  };
  using SdpDone = std::function<void(const std::optional<std::string>& sdp, const std::string& error)>;

  // The local side: `preview` gets what the camera shows (after the overlay).
  static std::shared_ptr<MediaLink> publisher(GMainContext* context, std::string iceAddress, MediaSource source,
                                              std::shared_ptr<FrameSlot> preview, Callbacks callbacks);
  // `output` names the audio output (AudioOutputs.h) the received audio also plays on; empty: none.
  static std::shared_ptr<MediaLink> subscriber(GMainContext* context, std::string iceAddress,
                                               std::shared_ptr<FrameSlot> video, std::shared_ptr<AudioMeter> audio,
                                               std::string output, Callbacks callbacks);
  ~MediaLink();
  MediaLink(const MediaLink&) = delete;
  MediaLink& operator=(const MediaLink&) = delete;

  // Publisher: starts the pipeline and makes the offer; then takes the server's answer.
  void offer(SdpDone done);
  void takeAnswer(const std::string& sdp);
  // Subscriber: takes the server's offer and makes the answer.
  void answer(const std::string& offerSdp, SdpDone done);

  // Publisher: stops or resumes sending a track (nothing leaves the encoder while stopped).
  void setSending(bool audio, bool on);
  // Publisher: the other synthetic camera (or back).
  void switchCamera();
  // Stops the pipeline; no callback runs after it.
  void close();

 private:
  MediaLink(GMainContext* context, std::string iceAddress, Callbacks callbacks);
  bool startPublisher(std::string* error);
  bool startSubscriber(std::string* error);
  bool startWebrtc(std::string* error);
  void later(std::function<void(MediaLink&)> work);
  void makeOffer();
  void setLocal(GstPromise* promise, SdpDone done);
  void fail(const std::string& reason);

  static void onPadAdded(GstElement* webrtc, GstPad* pad, gpointer self);

  GMainContext* context_;
  std::string iceAddress_;
  Callbacks callbacks_;
  MediaSource source_;
  std::shared_ptr<FrameSlot> slot_;
  std::shared_ptr<AudioMeter> meter_;
  std::string output_;
  GstElement* pipeline_ = nullptr;
  GstElement* webrtc_ = nullptr;
  GObject* iceAgent_ = nullptr;
  SdpDone pendingOffer_;
  bool negotiationNeeded_ = false;
  bool failed_ = false;
  bool closed_ = false;
  int camera_ = 0;
};

}  // namespace kiv::janus

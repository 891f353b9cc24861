#pragma once
// One WebRTC peer connection to the server, over GStreamer's webrtcbin: the answering side of an
// offer the server makes (Janus offers, the client answers). Today it carries the data channel of
// a TextRoom handle; media tracks join the same pipeline as webrtcbin sink pads (the VideoRoom
// publisher's link is another PeerLink of this class, since Janus binds one peer connection to
// each plugin handle).
//
// Loop thread only. webrtcbin signals on its own streaming threads; every one of them is handed
// to the loop thread and dropped there when the link is gone.
#include <gst/gst.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

typedef struct _GstWebRTCDataChannel GstWebRTCDataChannel;

namespace kiv::janus {

class PeerLink : public std::enable_shared_from_this<PeerLink> {
 public:
  struct Callbacks {
    // A local ICE candidate ({"candidate", "sdpMid", "sdpMLineIndex"}), or {"completed": true}.
    std::function<void(const nlohmann::json& candidate)> onLocalCandidate;
    // The data channel is open (once).
    std::function<void()> onChannelOpen;
    std::function<void(const std::string& text)> onMessage;
    // The connection or the channel failed or closed (once; nothing follows it).
    std::function<void(const std::string& reason)> onFailed;
  };
  using AnswerDone = std::function<void(const std::optional<std::string>& sdp, const std::string& error)>;

  // `iceAddress` is the only local address the ICE agent gathers on (empty: all of them).
  static std::shared_ptr<PeerLink> create(GMainContext* context, std::string iceAddress, Callbacks callbacks);
  ~PeerLink();
  PeerLink(const PeerLink&) = delete;
  PeerLink& operator=(const PeerLink&) = delete;

  // Takes the server's offer and makes the answer (its SDP, or an error).
  void answer(const std::string& offerSdp, AnswerDone done);
  // Sends text over the open data channel; false with `error` set when it cannot.
  bool send(const std::string& text, std::string* error);
  bool isOpen() const { return open_; }
  // Stops the pipeline; no callback runs after it.
  void close();

 private:
  PeerLink(GMainContext* context, std::string iceAddress, Callbacks callbacks);
  bool start(std::string* error);
  // Hands work from a GStreamer thread to the loop thread, where it runs if the link lives.
  void later(std::function<void(PeerLink&)> work);
  void adoptChannel(GstWebRTCDataChannel* channel, bool ours);
  void fail(const std::string& reason);

  static void onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer self);
  static void onGatheringState(GObject*, GParamSpec*, gpointer self);
  static void onConnectionState(GObject*, GParamSpec*, gpointer self);
  static void onDataChannel(GstElement*, GstWebRTCDataChannel* channel, gpointer self);

  GMainContext* context_;
  std::string iceAddress_;
  Callbacks callbacks_;
  GstElement* pipeline_ = nullptr;
  GstElement* webrtc_ = nullptr;
  GObject* iceAgent_ = nullptr;
  GstWebRTCDataChannel* sendChannel_ = nullptr;  // the one we made: we send on it
  GstWebRTCDataChannel* peerChannel_ = nullptr;  // the one the server opened: it answers on it
  std::shared_ptr<std::weak_ptr<PeerLink>> self_;  // what the GStreamer-thread handlers hold
  bool open_ = false;
  bool failed_ = false;
  bool closed_ = false;
};

}  // namespace kiv::janus

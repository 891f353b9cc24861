#pragma once
// Settings of the Janus backend. The defaults suit a server on this machine.
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kiv::janus {

// What a call publishes. With no descriptions, two synthetic cameras (a moving pattern with the
// user's name, a running clock and a frame number; switchCamera swaps them) and a tone whose pitch
// follows the name. A host hands in its own source as GStreamer descriptions of a raw video and a
// raw audio source, e.g. "v4l2src device=/dev/video0" or "pulsesrc"; what they make is converted
// and scaled to the size below. Or it draws each picture itself in `drawVideo`.
struct MediaSource {
  bool enabled = true;      // false: the call joins without media (roster and chat only)
  bool publish = true;      // false: it only receives
  std::string video;        // a GStreamer bin description ending in raw video; empty: synthetic
  std::string audio;        // likewise for raw audio
  int width = 320;
  int height = 180;
  int fps = 15;
  int videoBitrate = 300;   // kbit/s
  std::string name;         // drawn on the synthetic camera (the call sets the user's name)
  // The host's camera as a frame callback: draws picture number `frame` (width x height pixels)
  // with Cairo, on a GStreamer streaming thread, `fps` times a second. Used when `video` is empty.
  std::function<void(cairo_t* cr, int width, int height, std::uint64_t frame)> drawVideo;
};

struct JanusOptions {
  // The only local address the ICE agent gathers on; empty for every address. By default
  // $KIV_JANUS_ICE_IP (the test harness sets it).
  std::string iceAddress = defaultIceAddress();
  double requestTimeout = 5.0;      // a request unanswered this long fails
  double keepaliveInterval = 20.0;  // below the server's session timeout (60 s)
  // How long a join (or a newcomer's arrival) waits for each moderator the room lists to be
  // vouched for by the room secret before it is shown as a participant.
  double moderatorWait = 1.5;
  // The longest chat text sent (bytes of UTF-8); longer ones are refused with roomDidEventError.
  size_t maxMessageBytes = 8000;
  // The audio devices when the machine has no audio output (or audioOutputs is off); with
  // outputs, the devices are those outputs (janus/AudioOutputs.h) and the first is selected.
  std::vector<std::string> devices{"Earpiece", "Speaker", "Bluetooth Headset"};
  std::string selectedDevice = "Earpiece";
  bool audioOutputs = true;
  MediaSource media;
  // Seconds since the epoch, for the token's expiry (tests move it).
  std::function<std::int64_t()> now;

  static std::string defaultIceAddress();
};

}  // namespace kiv::janus

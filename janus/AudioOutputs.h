#pragma once
// The machine's audio outputs, as GStreamer's device monitor sees them (class Audio/Sink: PulseAudio
// or ALSA devices). A call lists them as its devices when there are any and plays what it receives
// on the selected one; with none it keeps only the null output (AudioMeter) that tests read.
#include <gst/gst.h>

#include <string>
#include <vector>

namespace kiv::janus {

// Their display names, probed once per process.
const std::vector<std::string>& audioOutputNames();
// A new sink element playing on the named output, or null when there is no such output.
GstElement* makeAudioOutput(const std::string& name);

}  // namespace kiv::janus

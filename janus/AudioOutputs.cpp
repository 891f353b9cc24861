/*
 * Enumerates the audio sinks once, on first use, and creates output elements from that cached list
 * by display name, so a device plugged in later is not found.
 */
#include "janus/AudioOutputs.h"

#include <mutex>

namespace kiv::janus {
namespace {

// Parallel vectors: names[i] belongs to devices[i], so both must grow together.
struct Outputs {
  std::vector<std::string> names;
  std::vector<GstDevice*> devices;  // held for the process's life
};

const Outputs& outputs() {
  static Outputs found;
  static std::once_flag once;
  std::call_once(once, [] {
    if (!gst_is_initialized()) gst_init(nullptr, nullptr);
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, "Audio/Sink", nullptr);
    // If the monitor fails to start, the list stays empty for good, as call_once does not run
    // again.
    if (gst_device_monitor_start(monitor)) {
      GList* devices = gst_device_monitor_get_devices(monitor);
      for (GList* d = devices; d; d = d->next) {
        auto* device = GST_DEVICE(d->data);
        gchar* name = gst_device_get_display_name(device);
        found.names.push_back(name ? name : "Audio output");
        found.devices.push_back(device);  // the list's reference is kept
        g_free(name);
      }
      g_list_free(devices);
      gst_device_monitor_stop(monitor);
    }
    gst_object_unref(monitor);
  });
  return found;
}

}  // namespace

const std::vector<std::string>& audioOutputNames() { return outputs().names; }

// Among sinks sharing a name the first wins; an unknown name gives nullptr.
GstElement* makeAudioOutput(const std::string& name) {
  const Outputs& o = outputs();
  for (size_t i = 0; i < o.names.size(); ++i)
    if (o.names[i] == name) return gst_device_create_element(o.devices[i], nullptr);
  return nullptr;
}

}  // namespace kiv::janus

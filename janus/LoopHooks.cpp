#include "janus/LoopHooks.h"

#include "ui/core/Log.h"

namespace kiv::janus::hooks {

GObject* iceAgentOn(GstElement* webrtc, const std::string& address) {
  GObject* agent = nullptr;
  g_object_get(webrtc, "ice-agent", &agent, nullptr);
  if (agent && !address.empty()) {
    gboolean added = FALSE;
    g_signal_emit_by_name(agent, "add-local-ip-address", address.c_str(), &added);
    if (!added) ui::log::warn("janus: the ICE agent refused the local address {}", address);
  }
  return agent;
}

}  // namespace kiv::janus::hooks

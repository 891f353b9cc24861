/*
 * Keeps a process-wide, mutex-guarded list of stopped pipelines, each holding one reference that
 * is still to be dropped. releaseLater() lists a pipeline and starts a timer, and releaseAll()
 * empties the list at once. Whichever of them takes an entry off the list drops its reference. The
 * ICE agent lookup is separate and uses none of this state.
 */
#include "janus/LoopHooks.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "ui/core/Log.h"

namespace kiv::janus::hooks {
namespace {

std::mutex& waitingMutex() {
  static std::mutex m;
  return m;
}

std::vector<GstElement*>& waiting() {
  static std::vector<GstElement*> pipelines;
  return pipelines;
}

// Takes `pipeline` off the waiting list; true when it was there (and is now the caller's to drop).
bool take(GstElement* pipeline) {
  std::lock_guard lock(waitingMutex());
  auto& w = waiting();
  auto it = std::find(w.begin(), w.end(), pipeline);
  if (it == w.end()) return false;
  w.erase(it);
  return true;
}

}  // namespace

void releaseLater(GMainContext* context, GstElement* pipeline) {
  {
    std::lock_guard lock(waitingMutex());
    // Listed before the timer is attached, so the callback cannot fire and miss its entry.
    waiting().push_back(pipeline);
  }
  GSource* later = g_timeout_source_new(500);
  g_source_set_callback(
      later,
      [](gpointer data) -> gboolean {
        auto* pipeline = static_cast<GstElement*>(data);
        if (take(pipeline)) gst_object_unref(pipeline);
        return G_SOURCE_REMOVE;
      },
      pipeline, nullptr);
  g_source_attach(later, context);
  g_source_unref(later);
}

void releaseAll() {
  std::vector<GstElement*> left;
  {
    std::lock_guard lock(waitingMutex());
    // Swapped out so that the unrefs, which may finalise whole pipelines, run without the lock
    // held.
    left.swap(waiting());
  }
  for (GstElement* pipeline : left) gst_object_unref(pipeline);
}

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

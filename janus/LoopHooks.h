#pragma once
// Handing GStreamer's signals from its streaming threads to the backend's loop thread, for the
// objects that own a webrtcbin (PeerLink, MediaLink). A handler holds its object weakly, with the
// loop's context; the work it posts runs there only if the object still lives.
#include <gst/gst.h>

#include <functional>
#include <memory>
#include <string>

namespace kiv::janus::hooks {

template <class T>
struct Hook {
  std::weak_ptr<T> link;
  GMainContext* context;
};

template <class T>
void post(GMainContext* context, std::weak_ptr<T> link, std::function<void(T&)> work) {
  struct Later {
    std::weak_ptr<T> link;
    std::function<void(T&)> work;
  };
  g_main_context_invoke_full(
      context, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        auto* later = static_cast<Later*>(data);
        if (auto link = later->link.lock()) later->work(*link);
        return G_SOURCE_REMOVE;
      },
      new Later{std::move(link), std::move(work)}, [](gpointer data) { delete static_cast<Later*>(data); });
}

// Connects `handler` to `signal` of `instance` with a Hook<T> for `link` as its data.
template <class T, class F>
void connect(gpointer instance, const char* signal, F handler, const std::shared_ptr<T>& link, GMainContext* context) {
  g_signal_connect_data(
      instance, signal, G_CALLBACK(handler), new Hook<T>{link, g_main_context_ref(context)},
      [](gpointer data, GClosure*) {
        auto* hook = static_cast<Hook<T>*>(data);
        g_main_context_unref(hook->context);
        delete hook;
      },
      GConnectFlags(0));
}

// Drops the last reference to a stopped pipeline on `context`'s thread half a second later, once
// GStreamer's clock thread has let go of what its elements had scheduled there (elements finalised
// on that thread were seen to crash inside GObject while their signal closures went). What is
// still waiting when the loop ends goes in releaseAll(), which NetLoop calls after its thread.
void releaseLater(GMainContext* context, GstElement* pipeline);
void releaseAll();

// The ICE agent of `webrtc` (a new reference, or null), told to gather on `address` only when one
// is given.
GObject* iceAgentOn(GstElement* webrtc, const std::string& address);

}  // namespace kiv::janus::hooks

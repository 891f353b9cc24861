/*
 * Finds the plugin's data in a Janus message and turns a transport, Janus or plugin failure into
 * one line of text.
 */
#include "janus/Replies.h"

namespace kiv::janus {

using nlohmann::json;

// The result points into `message` and is valid only while that lives unchanged.
const json* pluginData(const json& message) {
  auto pd = message.find("plugindata");
  if (pd == message.end() || !pd->is_object()) return nullptr;
  auto data = pd->find("data");
  return data != pd->end() && data->is_object() ? &*data : nullptr;
}

std::string errorOf(const json& message, const std::string& transportError, int* code) {
  // Checked first, because Signalling can pass null JSON with its errors, and value() throws on
  // that.
  if (!transportError.empty()) return transportError;
  if (message.value("janus", "") == "error") {
    const json& e = message["error"];
    if (code && e.is_object()) *code = e.value("code", 0);
    return "server error " + std::to_string(e.is_object() ? e.value("code", 0) : 0) + ": " +
           (e.is_object() ? e.value("reason", std::string("unknown")) : std::string("unknown"));
  }
  const json* data = pluginData(message);
  const json& d = data ? *data : message;  // TextRoom answers over the data channel are bare
  if (d.contains("error_code") || d.value("textroom", "") == "error") {
    // An error_code of 12 with the error "no room" gives "server error 12: no room".
    int c = d.value("error_code", 0);
    if (code) *code = c;
    return "server error " + std::to_string(c) + ": " + d.value("error", std::string("unknown"));
  }
  return {};
}

}  // namespace kiv::janus

#pragma once
// Reading the server's answers: the plugin's data inside a Janus message, and the error of an
// answer (a Janus error, a plugin error, or the transport's).
#include <nlohmann/json.hpp>

#include <string>

namespace kiv::janus {

// The plugin's answer inside a Janus message, or null.
const nlohmann::json* pluginData(const nlohmann::json& message);
// The error of a plugin answer or a Janus error, or empty when it succeeded.
std::string errorOf(const nlohmann::json& message, const std::string& transportError, int* code = nullptr);

}  // namespace kiv::janus

#pragma once
// The untyped data the conferencing SDK hands to its callbacks: arrays and dictionaries as JSON.
//
// A payload is "absent" when the optional is empty (the SDK passed nothing). A present payload
// may still hold anything, including a JSON null or a value of an unexpected type; receivers
// check the shape they need and ignore the rest.
#include <nlohmann/json.hpp>

#include <optional>

namespace kiv {

using KivPayload = std::optional<nlohmann::json>;

}  // namespace kiv

#pragma once
// The one reader of SDK payloads. It decides what counts as malformed, so that every handler
// reads the same shapes the same way:
//
// - a callback's data is an array whose first element is the value the callback is about; an
//   absent payload, one that is not an array, or an empty array carries nothing;
// - a value under a key is read only when it has the expected type: a text (JSON string), a
//   flag (JSON boolean), an integer, a dictionary (JSON object), an array;
// - a client id is a JSON string, and only that. A number or any other value under an id key is
//   malformed: it is not read as text (8 would otherwise alias "8", or read as "").
//
// Every read takes `where`, the callback or list being read, for the debug line that reports a
// malformed value. A missing key is not malformed (the handler applies its default) and is not
// reported; a key of the wrong type is reported and reads as missing. Nothing here throws.
//
// Depth: a payload nested deeper than maxDepth is refused where it enters (entered() below);
// every accessor that starts from a callback's payload checks it first, so handlers never walk
// or print such a payload.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "kit/core/sdk/KivPayload.h"

namespace kiv::payload {

using nlohmann::json;

// How deep an SDK payload may nest (a scalar has depth 0, [] and {} depth 1). The SDK's own
// payloads nest four levels at most; anything past this is refused as malformed.
inline constexpr size_t maxDepth = 32;

// Whether `value` nests no deeper than `limit` (walked without recursion, stopping at the first
// level past the limit).
bool depthWithin(const json& value, size_t limit = maxDepth);

// The payload of a callback as it enters the kit: the payload itself, or null when it is absent
// or nested beyond maxDepth (reported at debug level naming `where`).
const json* entered(const KivPayload& data, const char* where);

// The first element of a callback's data array; null when there is none.
const json* firstElement(const KivPayload& data, const char* where);
// The first element when it is a dictionary; null otherwise.
const json* firstDictionary(const KivPayload& data, const char* where);

// Values under `key` of a dictionary (an argument that is not a dictionary has no keys). Each
// is empty or null when the key is missing or holds another type.
std::optional<std::string> text(const json& dictionary, const char* key, const char* where);
std::optional<bool> flag(const json& dictionary, const char* key, const char* where);
std::optional<int64_t> integer(const json& dictionary, const char* key, const char* where);
const json* dictionary(const json& dictionary, const char* key, const char* where);
const json* array(const json& dictionary, const char* key, const char* where);

// A client id under `key`.
struct ClientId {
  bool malformed = false;           // present, but not a text
  std::optional<std::string> value;  // the id when it is a text
};
ClientId clientId(const json& dictionary, const char* key, const char* where);

// `value` as one bounded line for the diagnostic log: at most `maxDepth` levels (deeper ones
// print as "…") and about `maxLength` bytes (the rest cut, with "…"); texts that are not valid
// UTF-8 have the bad bytes replaced. Never recurses deeper than maxDepth.
std::string describe(const json& value, size_t maxDepth = 4, size_t maxLength = 512);

}  // namespace kiv::payload

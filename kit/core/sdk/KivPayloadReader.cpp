/*
 * Reads typed values out of untyped JSON payloads and prints such values as bounded log lines. A
 * callback's payload first passes a depth check; its first element or a keyed value is then
 * picked, the latter through one lookup the typed readers share, and a value of the wrong type is
 * logged and comes back empty or null. Nothing is kept between calls. The JSON pointers returned
 * point into the caller's payload, so they must not outlive it.
 */
#include "kit/core/sdk/KivPayloadReader.h"

#include <utility>
#include <vector>

#include "ui/core/Log.h"

namespace kiv::payload {
namespace {

const char* typeName(const json& value) { return value.type_name(); }

// The value under `key`, or null when the argument is not a dictionary or has no such key.
const json* find(const json& dictionary, const char* key) {
  if (!dictionary.is_object()) return nullptr;
  auto it = dictionary.find(key);
  return it == dictionary.end() ? nullptr : &*it;
}

void reportType(const char* where, const char* key, const char* expected, const json& found) {
  ui::log::debug("{}: \"{}\" is {} rather than {}, read as missing", where, key, typeName(found), expected);
}

}  // namespace

// The root counts as depth 1, so with limit 1 [1] passes, while [[1]] fails when its inner array
// is popped at depth 2.
bool depthWithin(const json& value, size_t limit) {
  // Containers still to look into, with the depth of their elements.
  std::vector<std::pair<const json*, size_t>> pending{{&value, 1}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    if (!node->is_structured()) continue;
    if (depth > limit) return false;
    for (const auto& element : *node)
      if (element.is_structured()) pending.emplace_back(&element, depth + 1);
  }
  return true;
}

const json* entered(const KivPayload& data, const char* where) {
  if (!data) return nullptr;
  if (!depthWithin(*data)) {
    ui::log::debug("{}: a payload nested deeper than {} levels, ignored", where, maxDepth);
    return nullptr;
  }
  return &*data;
}

const json* firstElement(const KivPayload& data, const char* where) {
  const json* payload = entered(data, where);
  if (!payload || !payload->is_array() || payload->empty()) {
    ui::log::debug("{}: no data array or an empty one, ignored", where);
    return nullptr;
  }
  return &payload->front();
}

const json* firstDictionary(const KivPayload& data, const char* where) {
  const json* first = firstElement(data, where);
  if (first && !first->is_object()) {
    ui::log::debug("{}: the first element is {} rather than a dictionary, ignored", where, typeName(*first));
    return nullptr;
  }
  return first;
}

std::optional<std::string> text(const json& dictionary, const char* key, const char* where) {
  const json* value = find(dictionary, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) {
    reportType(where, key, "a text", *value);
    return std::nullopt;
  }
  return value->get<std::string>();
}

std::optional<bool> flag(const json& dictionary, const char* key, const char* where) {
  const json* value = find(dictionary, key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) {
    reportType(where, key, "a boolean", *value);
    return std::nullopt;
  }
  return value->get<bool>();
}

// is_number_integer accepts signed and unsigned storage, so the range is tested before converting:
// 9223372036854775807 is returned, while 9223372036854775808 would wrap to a negative number and
// reads as missing instead.
std::optional<int64_t> integer(const json& dictionary, const char* key, const char* where) {
  const json* value = find(dictionary, key);
  if (!value) return std::nullopt;
  // An unsigned value past the signed range is no result the SDK sends.
  if (!value->is_number_integer() || (value->is_number_unsigned() && value->get<uint64_t>() > INT64_MAX)) {
    reportType(where, key, "an integer", *value);
    return std::nullopt;
  }
  return value->get<int64_t>();
}

const json* dictionary(const json& dictionary, const char* key, const char* where) {
  const json* value = find(dictionary, key);
  if (value && !value->is_object()) {
    reportType(where, key, "a dictionary", *value);
    return nullptr;
  }
  return value;
}

const json* array(const json& dictionary, const char* key, const char* where) {
  const json* value = find(dictionary, key);
  if (value && !value->is_array()) {
    reportType(where, key, "an array", *value);
    return nullptr;
  }
  return value;
}

// A missing key gives neither a value nor the malformed mark, a number such as 8 gives the mark
// alone, and a text is the id even when empty.
ClientId clientId(const json& dictionary, const char* key, const char* where) {
  const json* value = find(dictionary, key);
  if (!value) return {};
  if (!value->is_string()) {
    ui::log::debug("{}: \"{}\" is {} rather than a text; not an id, ignored", where, key, typeName(*value));
    return {true, std::nullopt};
  }
  return {false, value->get<std::string>()};
}

namespace {

// Serves one description: write() appends recursively, then take() moves the text out.
class Describer {
 public:
  Describer(size_t maxDepth, size_t maxLength) : maxDepth_(maxDepth), maxLength_(maxLength) {}

  void write(const json& value, size_t depth) {
    if (full()) return;
    if (value.is_structured()) {
      // The root is at depth 0, so with a limit of 1 {"a":[2]} prints as {"a":[…]}.
      if (depth >= maxDepth_) {
        append(value.is_array() ? "[…]" : "{…}");
        return;
      }
      const bool isArray = value.is_array();
      append(isArray ? "[" : "{");
      bool first = true;
      for (auto it = value.begin(); it != value.end() && !full(); ++it) {
        if (!first) append(",");
        first = false;
        if (!isArray) {
          // Dumping the key as a JSON string quotes and escapes it; the replace handler keeps
          // invalid UTF-8 from throwing.
          append(json(it.key()).dump(-1, ' ', false, json::error_handler_t::replace));
          append(":");
        }
        write(*it, depth + 1);
      }
      append(isArray ? "]" : "}");
      return;
    }
    // A scalar prints in full, then the line is cut where it went past the limit.
    append(value.dump(-1, ' ', false, json::error_handler_t::replace));
  }

  std::string take() {
    // With a limit of 5 and a three-byte character at bytes 3 to 5, the cut steps back from 5 to 3
    // and drops the whole character. The ellipsis comes on top of the limit.
    if (out_.size() > maxLength_) {
      // Cut at a UTF-8 character boundary.
      size_t end = maxLength_;
      while (end > 0 && (static_cast<unsigned char>(out_[end]) & 0xC0) == 0x80) --end;
      out_.resize(end);
      out_ += "…";
    }
    return std::move(out_);
  }

 private:
  // Strictly greater, so a line of exactly the limit stays uncut, and writing stops early only
  // once take() is sure to add the ellipsis.
  bool full() const { return out_.size() > maxLength_; }
  void append(std::string_view piece) { out_.append(piece); }

  size_t maxDepth_;
  size_t maxLength_;
  std::string out_;
};

}  // namespace

std::string describe(const json& value, size_t maxDepthShown, size_t maxLength) {
  // Capping the caller's depth bounds the recursion in write() even for a value that never passed
  // entered().
  Describer describer(maxDepthShown < maxDepth ? maxDepthShown : maxDepth, maxLength);
  describer.write(value, 0);
  return describer.take();
}

}  // namespace kiv::payload

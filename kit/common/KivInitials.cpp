#include "kit/common/KivInitials.h"

#include <glib.h>
#include <pango/pango.h>

#include <algorithm>
#include <vector>

#include "ui/core/Log.h"

namespace kiv {
namespace {

// Enough code points to hold any first grapheme cluster (a base and its combining marks, an emoji
// sequence); the analysis of a long word stops there.
constexpr glong kScanLimit = 64;

// The length in bytes of the first grapheme cluster of `text`, valid UTF-8 and not empty.
size_t firstClusterLength(std::string_view text) {
  // Two ASCII characters always have a cluster boundary between them, but for CR LF: most names
  // need no analysis.
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  if (byte(0) < 0x80 && (text.size() == 1 || (byte(1) < 0x80 && !(text[0] == '\r' && text[1] == '\n')))) return 1;

  const char* start = text.data();
  const glong codePoints = std::min(g_utf8_strlen(start, static_cast<gssize>(text.size())), kScanLimit);
  const int scanBytes = static_cast<int>(g_utf8_offset_to_pointer(start, codePoints) - start);
  std::vector<PangoLogAttr> attrs(static_cast<size_t>(codePoints) + 1);
  pango_get_log_attrs(start, scanBytes, -1, pango_language_get_default(), attrs.data(), static_cast<int>(attrs.size()));
  glong end = 1;
  while (end < codePoints && !attrs[static_cast<size_t>(end)].is_cursor_position) ++end;
  return static_cast<size_t>(g_utf8_offset_to_pointer(start, end) - start);
}

// The first user-perceived character of `word`, upper-cased; empty for an empty word.
std::string firstCharacterUpper(std::string_view word) {
  if (word.empty()) return {};
  // Only the valid start of the word is read: a character cut by bad bytes is not guessed at.
  const char* validEnd = nullptr;
  g_utf8_validate(word.data(), static_cast<gssize>(word.size()), &validEnd);
  const std::string_view valid = word.substr(0, static_cast<size_t>(validEnd - word.data()));
  if (valid.empty()) {
    ui::log::debug("initials: a name starts with bytes that are not UTF-8; no initial");
    return {};
  }
  gchar* upper = g_utf8_strup(valid.data(), static_cast<gssize>(firstClusterLength(valid)));
  std::string result(upper);
  g_free(upper);
  return result;
}

}  // namespace

std::string KivInitials::of(std::string_view name) {
  const size_t firstSpace = name.find(' ');
  std::string result = firstCharacterUpper(name.substr(0, firstSpace));
  if (firstSpace != std::string_view::npos) {
    const std::string_view rest = name.substr(firstSpace + 1);
    result += firstCharacterUpper(rest.substr(0, rest.find(' ')));
  }
  return result;
}

}  // namespace kiv

#pragma once
// The initials a participant row and a message row show for a display name.
#include <string>
#include <string_view>

namespace kiv {

struct KivInitials {
  // The name split at every single space (consecutive spaces give empty words); the first
  // user-perceived character (grapheme cluster: a letter with its combining marks, an emoji with
  // its modifiers, a flag) of the first word and, when there are two words or more, of the second,
  // each upper-cased, first then second. An empty word gives nothing, and so does a word that
  // starts with bytes that are not UTF-8 (with a debug line).
  // "john smith" -> "JS", "anna" -> "A", "M E" -> "ME", "a  b" -> "A", "" -> "".
  static std::string of(std::string_view name);
};

}  // namespace kiv

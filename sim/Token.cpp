/*
 * Checks a room token and splits it into scenario, role and name. The scenario must pass before
 * the parameters are read; these are then split on '&' and '=', and just the values are decoded.
 * The first fault ends the parse with a fixed reason, so nothing of the input reaches the error
 * text.
 */
#include "sim/Token.h"

#include <cctype>

namespace kiv::sim {
namespace {

// Returns nullopt when a '%' lacks two hex digits after it. "A%2BB" becomes "A+B", while a bare
// '+' becomes a space.
std::optional<std::string> decode(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%') {
      if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        return std::nullopt;
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// The callers use it as "return fail(...), std::nullopt": the comma drops the bool and returns the
// empty optional. A null error is allowed.
bool fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

}  // namespace

std::optional<Token> Token::parse(const std::string& text, std::string* error) {
  const std::string prefix = "sim:";
  if (text.rfind(prefix, 0) != 0) return fail(error, "the token is not a simulated-room token"), std::nullopt;
  auto query = text.find('?');
  Token token;
  // In "sim:lecture?role=moderator" the '?' is at 11, so the scenario is 11 - 4 = 7 characters
  // long.
  token.scenario = text.substr(prefix.size(), query == std::string::npos ? std::string::npos : query - prefix.size());
  if (token.scenario.empty()) return fail(error, "the token names no scenario"), std::nullopt;
  for (char c : token.scenario)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
      return fail(error, "the token's scenario name has characters other than letters, digits, '-' and '_'"),
             std::nullopt;
  if (query == std::string::npos) return token;

  std::string rest = text.substr(query + 1);
  size_t start = 0;
  // A start equal to the size is a valid empty tail, so a trailing '&' yields an empty pair, which
  // is skipped.
  while (start <= rest.size()) {
    auto end = rest.find('&', start);
    std::string pair = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!pair.empty()) {
      auto eq = pair.find('=');
      if (eq == std::string::npos) return fail(error, "a token parameter has no '='"), std::nullopt;
      auto key = pair.substr(0, eq);
      // Decoding after the split lets a value carry "%26" as a literal '&'. The key stays
      // undecoded, and a second '=' belongs to the value.
      auto value = decode(pair.substr(eq + 1));
      if (!value) return fail(error, "a token parameter has a bad %-escape"), std::nullopt;
      if (key == "role") {
        if (*value != "moderator" && *value != "participant")
          return fail(error, "the token's role must be moderator or participant"), std::nullopt;
        // A repeated parameter overwrites the earlier one, so the last wins.
        token.role = *value;
      } else if (key == "name") {
        if (value->empty()) return fail(error, "the token's name is empty"), std::nullopt;
        token.name = *value;
      } else {
        return fail(error, "the token has an unknown parameter"), std::nullopt;
      }
    }
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return token;
}

}  // namespace kiv::sim

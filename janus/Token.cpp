/*
 * Turns a room token into its signed text and back, and derives the pin, room secret and admin key
 * from the one token secret. To issue a token, a caller fills in the plain fields, runs deriveFrom
 * and then sign, which packs the fields as they stand at that moment. parse undoes the packing and
 * checks form, expiry and claims, but does not look at the signature's bytes. sign and parse must
 * agree on the claims prefix, the JSON keys and the base64url alphabet, so a change to one needs
 * the same change in the other.
 */
#include "janus/Token.h"

#include <glib.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

namespace kiv::janus {
namespace {

using nlohmann::json;

const char* kClaimsPrefix = "kiv1.";

std::string base64url(const std::string& bytes) {
  gchar* b64 = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
  std::string out = b64;
  g_free(b64);
  for (char& c : out) c = c == '+' ? '-' : c == '/' ? '_' : c;
  while (!out.empty() && out.back() == '=') out.pop_back();
  return out;
}

// Padding is refused here, because base64url strips it and '=' is outside the accepted alphabet.
// The '=' signs are put back only for GLib's decoder.
std::optional<std::string> unbase64url(std::string text) {
  for (char c : text)
    if (!g_ascii_isalnum(c) && c != '-' && c != '_') return std::nullopt;
  for (char& c : text) c = c == '-' ? '+' : c == '_' ? '/' : c;
  // A remainder of 1 would leave 6 bits, less than a byte, so no encoder produces it. Remainders 2
  // and 3 take two and one '=' below.
  if (text.size() % 4 == 1) return std::nullopt;
  while (text.size() % 4) text += '=';
  gsize size = 0;
  guchar* bytes = g_base64_decode(text.c_str(), &size);
  std::string out(reinterpret_cast<char*>(bytes), size);
  g_free(bytes);
  return out;
}

// Empty pieces are kept, so "a,,b" gives three parts and an empty text gives one empty part. The
// result therefore has at least one element.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t end = text.find(sep, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The false it returns is dropped by the comma operator in parse, where nullopt is the real
// result.
bool fail(std::string* error, const char* reason) {
  if (error) *error = reason;
  return false;
}

// A missing claim and one of the wrong JSON type both come back empty, so parse needs only an
// emptiness check and get() cannot throw.
std::string text(const json& claims, const char* key) {
  auto it = claims.find(key);
  return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

}  // namespace

std::string hmacHex(const std::string& secret, const std::string& text) {
  gchar* hex = g_compute_hmac_for_data(G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(secret.data()), secret.size(),
                                       reinterpret_cast<const guchar*>(text.data()), text.size());
  std::string out = hex;
  g_free(hex);
  return out;
}

// The fixed prefixes keep the derived values apart: the pin and the secret of one room are HMACs
// of different texts. Changing a prefix changes the values for existing rooms.
std::string roomPin(const std::string& secret, const std::string& room) { return hmacHex(secret, "kiv-pin:" + room); }
std::string roomSecret(const std::string& secret, const std::string& room) {
  return hmacHex(secret, "kiv-room-secret:" + room);
}
// No room goes into this text, so one token secret gives the same key for every room.
std::string adminKey(const std::string& secret) { return hmacHex(secret, "kiv-admin-key"); }

bool isValidRoomId(const std::string& room) {
  if (room.empty() || room.size() > 64) return false;
  for (char c : room)
    if (!g_ascii_isalnum(c) && c != '-' && c != '_') return false;
  return true;
}

// Role and room must be set first. For a participant the moderator values are cleared, so none
// survive from an earlier role.
void Token::deriveFrom(const std::string& secret) {
  pin = roomPin(secret, room);
  if (isModerator()) {
    // The member roomSecret hides the free function of that name, hence the qualified calls.
    roomSecret = janus::roomSecret(secret, room);
    adminKey = janus::adminKey(secret);
  } else {
    roomSecret.clear();
    adminKey.clear();
  }
}

std::string Token::sign(const std::string& secret) const {
  json claims = {{"server", server}, {"room", room}, {"name", name}, {"role", role}, {"pin", pin}};
  if (isModerator()) {
    claims["secret"] = roomSecret;
    claims["adminKey"] = adminKey;
    claims["roomName"] = roomName;
    claims["mode"] = mode;
    if (!recordings.empty()) claims["recordings"] = recordings;
  }
  // An expiry of 1700000000 starts the text with "1700000000,janus,". dump() throws on strings
  // that are not UTF-8, so the fields must be valid before signing.
  const std::string data = std::to_string(expiry) + ",janus,janus.plugin.videoroom,janus.plugin.textroom," +
                           kClaimsPrefix + base64url(claims.dump());
  // size is both input and output for g_hmac_get_digest: the buffer's room going in, the bytes
  // written coming out, 20 for SHA-1.
  gsize size = g_checksum_type_get_length(G_CHECKSUM_SHA1);
  std::vector<guint8> digest(size);
  GHmac* hmac = g_hmac_new(G_CHECKSUM_SHA1, reinterpret_cast<const guchar*>(secret.data()), secret.size());
  g_hmac_update(hmac, reinterpret_cast<const guchar*>(data.data()), data.size());
  g_hmac_get_digest(hmac, digest.data(), &size);
  g_hmac_unref(hmac);
  gchar* signature = g_base64_encode(digest.data(), size);
  std::string token = data + ":" + signature;
  g_free(signature);
  return token;
}

std::optional<Token> Token::parse(const std::string& textIn, std::int64_t now, std::string* error) {
  // Exactly one ':' is accepted, with something after it. The first three checks rely on this
  // position before anything is split.
  const auto colon = textIn.find(':');
  if (textIn.empty()) return fail(error, "the token is empty"), std::nullopt;
  if (colon == std::string::npos || colon + 1 >= textIn.size())
    return fail(error, "the token is not signed (it has no signature)"), std::nullopt;
  if (textIn.find(':', colon + 1) != std::string::npos)
    return fail(error, "the token is malformed (more than one signature)"), std::nullopt;
  auto items = split(textIn.substr(0, colon), ',');
  if (items.size() < 3 || items[1] != "janus") return fail(error, "the token is not a Janus room token"), std::nullopt;
  std::int64_t expiry = 0;
  try {
    size_t used = 0;
    expiry = std::stoll(items[0], &used);
    // stoll stops at the first character it cannot use, so "12x" would pass as 12 without this
    // check. The throw joins the non-numeric and out-of-range cases in one handler.
    if (used != items[0].size()) throw std::invalid_argument("trailing");
  } catch (const std::exception&) {
    return fail(error, "the token's expiry is not a number"), std::nullopt;
  }
  // A token whose expiry equals now already counts as expired.
  if (expiry <= now) return fail(error, "the token has expired"), std::nullopt;
  const std::string* claimsItem = nullptr;
  // The loop runs on after a match, so the last item with the prefix is the one used.
  for (const auto& item : items)
    if (item.rfind(kClaimsPrefix, 0) == 0) claimsItem = &item;
  if (!claimsItem) return fail(error, "the token carries no room claims"), std::nullopt;
  auto decoded = unbase64url(claimsItem->substr(std::string(kClaimsPrefix).size()));
  // With exceptions off, bad JSON gives a discarded value, and a failed decode gives null. Neither
  // is an object, so one check covers both.
  json claims = decoded ? json::parse(*decoded, nullptr, false) : json();
  if (!claims.is_object()) return fail(error, "the token's claims are not readable"), std::nullopt;

  Token token;
  token.expiry = expiry;
  token.server = text(claims, "server");
  token.room = text(claims, "room");
  token.name = text(claims, "name");
  token.role = text(claims, "role");
  token.pin = text(claims, "pin");
  token.roomSecret = text(claims, "secret");
  token.adminKey = text(claims, "adminKey");
  token.roomName = text(claims, "roomName");
  token.mode = text(claims, "mode");
  token.recordings = text(claims, "recordings");
  if (token.server.rfind("ws://", 0) != 0 && token.server.rfind("wss://", 0) != 0)
    return fail(error, "the token names no ws:// or wss:// server"), std::nullopt;
  if (!isValidRoomId(token.room))
    return fail(error, "the token's room is not 1 to 64 letters, digits, '-' or '_'"), std::nullopt;
  if (token.name.empty() || !g_utf8_validate(token.name.data(), token.name.size(), nullptr))
    return fail(error, "the token's display name is empty or not UTF-8"), std::nullopt;
  if (token.role != "moderator" && token.role != "participant")
    return fail(error, "the token's role must be moderator or participant"), std::nullopt;
  if (token.pin.empty()) return fail(error, "the token carries no room pin"), std::nullopt;
  if (token.isModerator() && (token.roomSecret.empty() || token.adminKey.empty()))
    return fail(error, "the moderator token carries no room secret"), std::nullopt;
  if (token.isModerator() && token.mode.empty()) token.mode = "group";
  return token;
}

std::optional<std::string> readTokenSecret(const std::string& configPath, std::string* error) {
  std::ifstream in(configPath);
  if (!in) {
    if (error) *error = "cannot read " + configPath;
    return std::nullopt;
  }
  // The anchor keeps lines starting with '#' from matching, and the value must be non-empty and in
  // double quotes. The first matching line wins.
  static const std::regex line(R"(^\s*token_auth_secret\s*=\s*"([^"]+)\")");
  std::string text;
  while (std::getline(in, text)) {
    std::smatch m;
    if (std::regex_search(text, m, line)) return m[1].str();
  }
  if (error) *error = configPath + " sets no token_auth_secret";
  return std::nullopt;
}

}  // namespace kiv::janus

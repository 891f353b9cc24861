#pragma once
// The room token of the Janus backend. It is a Janus signed token (the server checks its
// signature and expiry when the session is created), whose items after the plugin names carry
// this kit's claims:
//
//   <expiry>,janus,janus.plugin.videoroom,janus.plugin.textroom,kiv1.<claims>:<signature>
//
// <claims> is base64url JSON without padding (so it holds no ',' or ':', and Janus takes it for
// one more plugin name that grants nothing); the signature is base64 HMAC-SHA1 of everything
// before the ':' with the server's token secret (janus.jcfg's token_auth_secret). Editing a claim
// (a participant making itself a moderator) breaks the signature, and the server refuses the
// session.
//
// The claims: the server's WebSocket URL, the room, the display name, the role, and the room's pin
// (the server refuses a join without it, so a token admits to its own room only). A moderator's
// token also holds the room's secret (which moderation needs), the key that lets it open the room,
// and the room's name and mode. All are derived from the token secret, so the server's side needs
// nothing but that one setting. A token is a secret: nothing here logs it, and errors never quote
// it.
#include <cstdint>
#include <optional>
#include <string>

namespace kiv::janus {

struct Token {
  std::string server;  // ws://host:port/
  std::string room;    // letters, digits, '-', '_'
  std::string name;
  std::string role = "participant";  // or "moderator"
  std::string pin;
  // Moderators only.
  std::string roomSecret;
  std::string adminKey;
  std::string roomName;
  std::string mode;        // "group" or "lecture"
  std::string recordings;  // the server's folder for this room's recordings
  std::int64_t expiry = 0;  // seconds since the epoch

  bool isModerator() const { return role == "moderator"; }

  // The claims of `text`, or nullopt with `error` set to a reason that does not quote the token.
  // Only the form and the expiry are checked here; the signature is the server's to check.
  static std::optional<Token> parse(const std::string& text, std::int64_t now, std::string* error);
  // A signed token for these claims (the token tool's work; needs the server's secret).
  std::string sign(const std::string& secret) const;
  // Fills in the derived values (pin; for moderators the room secret and the admin key).
  void deriveFrom(const std::string& secret);
};

// The values the token tool and the server config derive from the token secret.
std::string hmacHex(const std::string& secret, const std::string& text);  // HMAC-SHA256, hex
std::string roomPin(const std::string& secret, const std::string& room);
std::string roomSecret(const std::string& secret, const std::string& room);
std::string adminKey(const std::string& secret);
bool isValidRoomId(const std::string& room);

// The token secret set in a janus.jcfg (token_auth_secret), or nullopt with `error` set.
std::optional<std::string> readTokenSecret(const std::string& configPath, std::string* error);

}  // namespace kiv::janus

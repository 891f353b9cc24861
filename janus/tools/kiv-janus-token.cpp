// kiv-janus-token: issues room tokens for the Janus backend from the server's token secret.
//
//   kiv-janus-token --config /path/janus.jcfg --server ws://127.0.0.1:8188/ --room physics
//                   --name "Ada King" --role moderator --mode lecture --room-name "Physics 101"
//
// The secret is read from the config's token_auth_secret, the setting the server checks tokens
// with; nothing else holds it. The token goes to standard output only.
#include <CLI/CLI.hpp>

#include <chrono>
#include <iostream>

#include "janus/Token.h"

int main(int argc, char** argv) {
  CLI::App app{"Issues a signed room token for the Janus backend"};
  std::string config;
  kiv::janus::Token token;
  long ttl = 3600;
  app.add_option("--config", config, "the server's janus.jcfg (its token_auth_secret signs the token)")->required();
  app.add_option("--server", token.server, "the server's WebSocket URL, e.g. ws://127.0.0.1:8188/")->required();
  app.add_option("--room", token.room, "the room id: letters, digits, '-', '_'")->required();
  app.add_option("--name", token.name, "the user's display name")->required();
  app.add_option("--role", token.role, "moderator or participant")->check(CLI::IsMember({"moderator", "participant"}));
  app.add_option("--mode", token.mode, "the room's mode when a moderator opens it: group or lecture")
      ->check(CLI::IsMember({"group", "lecture"}));
  app.add_option("--room-name", token.roomName, "the room's name shown in the call (moderators)");
  app.add_option("--recordings", token.recordings, "the server's folder for the room's recordings (moderators)");
  app.add_option("--ttl", ttl, "seconds the token stays valid")->check(CLI::PositiveNumber);
  CLI11_PARSE(app, argc, argv);

  if (!kiv::janus::isValidRoomId(token.room)) {
    std::cerr << "kiv-janus-token: the room id must be 1 to 64 letters, digits, '-' or '_'\n";
    return 2;
  }
  if (token.mode.empty()) token.mode = "group";
  std::string error;
  auto secret = kiv::janus::readTokenSecret(config, &error);
  if (!secret) {
    std::cerr << "kiv-janus-token: " << error << "\n";
    return 1;
  }
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  token.expiry = now + ttl;
  token.deriveFrom(*secret);
  std::cout << token.sign(*secret) << "\n";
  return 0;
}

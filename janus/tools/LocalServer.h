#pragma once
// A Janus server on this machine for programs that are not tests (kiv-demo --backend janus, the
// conference benchmark): the one a harness state file names, or one started here with
// janus/harness/kiv-janus-harness and stopped when this object goes. It enters the server's
// network namespace (so the backend's ICE agent reaches the server, and child processes follow)
// and issues tokens from the server's own config. Needs root, as the harness does.
//
// Call open() before any thread starts: a network namespace is per thread.
#include <map>
#include <optional>
#include <string>

namespace kiv::janus {

class LocalServer {
 public:
  LocalServer() = default;
  LocalServer(const LocalServer&) = delete;
  LocalServer& operator=(const LocalServer&) = delete;
  // Back into the namespace the process came from, then stops the server it started.
  ~LocalServer();

  // Uses the server of `stateFile`, or (empty) starts one with `harness`; enters its namespace
  // and sets $KIV_JANUS_ICE_IP. The reason when there is no server to use.
  std::optional<std::string> open(const std::string& stateFile, const std::string& harness = defaultHarness());

  std::string get(const std::string& key) const;
  // A signed token for the room (valid for `ttl` seconds).
  std::string issue(const std::string& room, const std::string& name, const std::string& role,
                    const std::string& mode = "group", const std::string& roomName = {}, long ttl = 3600) const;

  // The harness of the source tree this was built from.
  static std::string defaultHarness();

 private:
  std::string harness_;
  std::string ownDir_;
  int home_ = -1;
  std::map<std::string, std::string> values_;
  std::string secret_;
};

}  // namespace kiv::janus

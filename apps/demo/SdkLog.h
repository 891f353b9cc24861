#pragma once
// The demo's record of what crossed the SDK boundary: every call the kit made, every callback it
// received, what the host delegate heard and which touch the scenario played, each stamped with
// the main-queue time. Written to a text file at the end of a run.
//
// The room token is a secret: set it with setSecret() and any line that would contain it has it
// replaced before it is stored.
#include <string>
#include <vector>

namespace kiv::demo {

class SdkLog {
 public:
  enum class Kind { call, callback, host, user, note };
  struct Entry {
    double time = 0;
    Kind kind = Kind::note;
    std::string name;    // e.g. "room.hardMute", "didhardMute", "disconnectWithResponse"
    std::string detail;  // arguments or payload, as compact JSON or plain words
  };

  void add(Kind kind, std::string name, std::string detail = {});
  void setSecret(std::string secret) { secret_ = std::move(secret); }

  const std::vector<Entry>& entries() const { return entries_; }
  // The names of the entries of one kind, in order.
  std::vector<std::string> names(Kind kind) const;
  // The whole log, one line per entry: "  12.300  call  room.hardMute ()".
  std::string text() const;

  static const char* label(Kind kind);

 private:
  std::string scrub(std::string text) const;
  std::string secret_;
  std::vector<Entry> entries_;
};

}  // namespace kiv::demo

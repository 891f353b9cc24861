#pragma once
// What the call-behaviour suite (tests/support/CallBehaviourSuite.h) needs of a backend: a room of
// named people, each with the room and the own stream of the SDK interface to act through, and
// the callbacks each one's phone received. A backend's driver puts them on its own conference
// (the simulated one, a real server) and runs its clock.
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/core/sdk/KivRoom.h"
#include "kit/core/sdk/KivStream.h"

namespace kiv::testing {

struct Callback {
  std::string name;         // the delegate method, e.g. "roomUserDidJoined"
  nlohmann::json payload;   // the data; a stream argument as its stream id, a view as "view"
};

struct Person {
  std::string name;
  std::string role;   // "moderator" or "participant"
  bool late = false;  // not there at the start: comes with CallDriver::arrive
};

class CallParty {
 public:
  virtual ~CallParty() = default;
  virtual std::string id() const = 0;
  // Valid from the connection on.
  virtual KivRoom& room() = 0;
  virtual KivStream& stream() = 0;
  // Everything this party's phone received so far, in order.
  virtual std::vector<Callback> received() const = 0;

  std::vector<Callback> named(const std::string& callback) const {
    std::vector<Callback> out;
    for (auto& c : received())
      if (c.name == callback) out.push_back(c);
    return out;
  }
  size_t count(const std::string& callback) const { return named(callback).size(); }
};

class CallDriver {
 public:
  virtual ~CallDriver() = default;
  // Why this backend cannot run here (the test is skipped with it), or nothing.
  virtual std::string unavailable() const { return {}; }
  // A room in `mode` ("group" or "lecture") named `roomName`, where the people who are not late
  // arrive in order (the first is a moderator); returns when everyone is connected and has seen
  // the others. The parties are in the order given.
  virtual std::vector<CallParty*> meet(const std::string& mode, const std::string& roomName,
                                       const std::vector<Person>& people) = 0;
  // A late one comes in now; returns when it is connected.
  virtual void arrive(CallParty& party) = 0;
  // Runs the conference until `done` holds or `seconds` have passed on its clock.
  virtual bool runUntil(const std::function<bool()>& done, double seconds) = 0;
  // Long enough for any delivery that is going to happen to have happened.
  virtual void settle() = 0;
};

}  // namespace kiv::testing

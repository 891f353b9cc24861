#pragma once
// The simulated conference's room token: "sim:<scenario>?role=<role>&name=<name>".
//
//   <scenario>  a file name in the scenario folder without ".json" (letters, digits, '-', '_')
//   role        "moderator" or "participant" (default "participant")
//   name        the local user's display name (default "Me"); %XX and '+' are decoded
//
// e.g. "sim:lecture?role=moderator&name=Ada". A token is a secret: nothing here logs it, and
// error messages never repeat it.
#include <optional>
#include <string>

namespace kiv::sim {

struct Token {
  std::string scenario;
  std::string role = "participant";
  std::string name = "Me";

  // The parsed token, or nullopt with `error` set to a reason that does not quote the token.
  static std::optional<Token> parse(const std::string& text, std::string* error = nullptr);
};

}  // namespace kiv::sim

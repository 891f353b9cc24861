/*
 * Collects entries in memory in the order they are added and formats them only when text() is
 * called. Both strings of an entry pass through scrub() on the way in, so setSecret() must come
 * before the first entry that could contain the secret; stored entries are not gone over again.
 */
#include "apps/demo/SdkLog.h"

#include <cstdio>

#include "ui/core/MainQueue.h"

namespace kiv::demo {

const char* SdkLog::label(Kind kind) {
  switch (kind) {
    case Kind::call: return "call";
    case Kind::callback: return "back";
    case Kind::host: return "host";
    case Kind::user: return "user";
    case Kind::note: return "note";
  }
  return "note";
}

std::string SdkLog::scrub(std::string text) const {
  // An empty secret would match at every position and the loop would never end.
  if (secret_.empty()) return text;
  for (size_t at = text.find(secret_); at != std::string::npos; at = text.find(secret_, at))
    text.replace(at, secret_.size(), "<token>");
  return text;
}

void SdkLog::add(Kind kind, std::string name, std::string detail) {
  entries_.push_back({ui::now(), kind, scrub(std::move(name)), scrub(std::move(detail))});
}

std::vector<std::string> SdkLog::names(Kind kind) const {
  std::vector<std::string> out;
  for (const auto& e : entries_)
    if (e.kind == kind) out.push_back(e.name);
  return out;
}

std::string SdkLog::text() const {
  std::string out;
  char stamp[32];
  for (const auto& e : entries_) {
    // A time of 12.3 prints as "  12.300", right-aligned to eight characters so that the columns
    // line up.
    std::snprintf(stamp, sizeof stamp, "%8.3f  %s  ", e.time, label(e.kind));
    out += stamp;
    out += e.name;
    if (!e.detail.empty()) {
      out += ' ';
      out += e.detail;
    }
    out += '\n';
  }
  return out;
}

}  // namespace kiv::demo

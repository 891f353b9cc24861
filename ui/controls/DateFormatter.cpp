/*
 * Renders a time point through a pattern in two stages: the time is split into calendar fields,
 * then the pattern is scanned from left to right. A run of one letter forms a field whose length
 * picks its width or style, and everything else is copied or handled as quoted text. Month and
 * weekday names are fixed English text, independent of the locale.
 */
#include "ui/controls/DateFormatter.h"

#include <ctime>

namespace ui {
namespace {

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The width is a minimum and excludes the sign: 7 at width 2 gives "07", 123 stays "123" and -5
// gives "-05".
std::string padded(long value, size_t width) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return value < 0 ? "-" + digits : digits;
}

}  // namespace

std::shared_ptr<DateFormatter> DateFormatter::create(std::string dateFormat) {
  return std::make_shared<DateFormatter>(std::move(dateFormat));
}

std::string DateFormatter::stringFromDate(std::chrono::system_clock::time_point date) const {
  using namespace std::chrono;
  // Floor, not truncation, keeps the remainder non-negative before 1970: -0.25 s becomes second -1
  // plus 750 ms.
  const auto seconds = floor<std::chrono::seconds>(date);
  const long millis = static_cast<long>(duration_cast<milliseconds>(date - seconds).count());
  std::time_t t = static_cast<std::time_t>(seconds.time_since_epoch().count());
  std::tm tm{};
  if (secondsFromGMT_) {
    // Shifting the time first makes the UTC breakdown yield the offset's wall clock: 00:30 with
    // 3600 reads 01:30.
    t += *secondsFromGMT_;
    gmtime_r(&t, &tm);
  } else {
    localtime_r(&t, &tm);
  }

  std::string out;
  const std::string& f = dateFormat_;
  for (size_t i = 0; i < f.size();) {
    char c = f[i];
    if (c == '\'') {
      // Quoted text; '' stands for one quote, inside or outside quotes.
      if (i + 1 < f.size() && f[i + 1] == '\'') {
        out += '\'';
        i += 2;
        continue;
      }
      ++i;
      // Without a closing quote, the rest of the pattern is copied as text.
      while (i < f.size()) {
        if (f[i] == '\'') {
          if (i + 1 < f.size() && f[i + 1] == '\'') {
            out += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out += f[i++];
      }
      continue;
    }
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) {
      out += c;
      ++i;
      continue;
    }
    size_t n = 1;
    while (i + n < f.size() && f[i + n] == c) ++n;
    i += n;
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
    switch (c) {
      case 'y':
        out += n == 2 ? padded((tm.tm_year + 1900) % 100, 2) : padded(tm.tm_year + 1900, n);
        break;
      case 'M':
        if (n >= 4)
          out += kMonths[tm.tm_mon];
        else if (n == 3)
          out += std::string(kMonths[tm.tm_mon]).substr(0, 3);
        else
          out += padded(tm.tm_mon + 1, n);
        break;
      case 'd': out += padded(tm.tm_mday, n); break;
      case 'H': out += padded(tm.tm_hour, n); break;
      case 'h': out += padded(hour12, n); break;
      case 'm': out += padded(tm.tm_min, n); break;
      case 's': out += padded(tm.tm_sec, n); break;
      // Digits are cut, not rounded, and extended with zeros: 45 ms gives "0" for S, "04" for SS
      // and "0450" for SSSS.
      case 'S': out += padded(millis, 3).substr(0, std::min<size_t>(n, 3)) + std::string(n > 3 ? n - 3 : 0, '0'); break;
      case 'a': out += tm.tm_hour < 12 ? "AM" : "PM"; break;
      case 'E':
        out += n >= 4 ? std::string(kWeekdays[tm.tm_wday]) : std::string(kWeekdays[tm.tm_wday]).substr(0, 3);
        break;
      default:
        out.append(n, c);  // an unsupported field is shown as written
        break;
    }
  }
  return out;
}

}  // namespace ui

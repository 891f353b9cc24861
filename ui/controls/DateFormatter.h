#pragma once
// Date formatting (the platform's DateFormatter) with a pattern of Unicode date fields:
//   yyyy yy  MM M  dd d  HH H (0-23)  hh h (1-12)  mm m  ss s  SSS  a (AM/PM)
//   'quoted text' is copied (two quotes give one quote); other characters are copied as they are.
// Times are shown in the device's current time zone (localtime_r, which follows TZ), unless a
// fixed offset from GMT is set (tests).
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class DateFormatter {
 public:
  static std::shared_ptr<DateFormatter> create(std::string dateFormat = {});
  explicit DateFormatter(std::string dateFormat = {}) : dateFormat_(std::move(dateFormat)) {}

  const std::string& dateFormat() const { return dateFormat_; }
  void setDateFormat(std::string format) { dateFormat_ = std::move(format); }

  // none = the device's current time zone (the default); else seconds east of GMT.
  std::optional<int> secondsFromGMT() const { return secondsFromGMT_; }
  void setSecondsFromGMT(std::optional<int> seconds) { secondsFromGMT_ = seconds; }

  std::string stringFromDate(std::chrono::system_clock::time_point date) const;

 private:
  std::string dateFormat_;
  std::optional<int> secondsFromGMT_;
};

}  // namespace ui

#pragma once
// The default notification centre. Observers register for a name from any sender with a handler;
// posting delivers synchronously, in registration order. Observers are held weakly: an observer
// that is gone is never called and its registrations are dropped. An observer removing itself or
// another during a delivery is safe (a removed registration is not called afterwards, even in
// the same delivery).
#include <any>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ui {

using UserInfo = std::map<std::string, std::any>;

struct Notification {
  std::string name;
  std::any object;                  // empty when posted without an object
  std::optional<UserInfo> userInfo;  // absent when posted without one
};

// Names of the system notifications the toolkit posts.
inline const std::string UIDeviceOrientationDidChangeNotification = "UIDeviceOrientationDidChangeNotification";
inline const std::string UIKeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline const std::string UIKeyboardWillHideNotification = "UIKeyboardWillHideNotification";
// User-info key of the keyboard's end frame (a ui::Rect in the std::any).
inline const std::string UIKeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";

namespace testing {
class StateReset;  // ui/testing/StateReset.h
}

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // Registers `handler` for `name` (from any sender). The handler runs only while `observer` is
  // alive. The same observer may register several times, even for the same name.
  void addObserver(const std::weak_ptr<const void>& observer, const std::string& name, Handler handler);
  // Removes every registration of `observer`.
  void removeObserver(const void* observer);
  // Removes the registrations of `observer` for `name`.
  void removeObserver(const void* observer, const std::string& name);

  void post(const std::string& name, std::any object = {}, std::optional<UserInfo> userInfo = std::nullopt);

  // Live registrations for `name` (expired observers not counted); for tests and invariants.
  size_t observerCount(const std::string& name) const;
  // Live registrations of `observer` for `name` (or all names when name is empty).
  size_t registrationCount(const void* observer, const std::string& name = {}) const;

 private:
  friend class testing::StateReset;
  // Drops every registration.
  void reset();

  NotificationCenter();
  struct Impl;
  Impl* impl_;
};

}  // namespace ui

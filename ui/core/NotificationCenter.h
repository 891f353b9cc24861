#pragma once
// The default notification centre. Observers register for a name from any sender with a handler;
// posting delivers synchronously, in registration order. Observers are held weakly: an observer
// that is gone is never called and its registrations are dropped. An observer removing itself or
// another during a delivery is safe (a removed registration is not called afterwards, even in
// the same delivery).
//
// Each registration comes back as a Subscription. The observer keeps it as a member: when the
// observer goes, the subscription goes with it and the registration ends. Ending it earlier
// (Subscription::end, or removeObserver for every registration of an observer) still works.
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

// One registration with the notification centre. Move-only; destroying or reassigning it ends
// the registration it holds. An empty subscription (default, moved from, or the answer to a
// registration that was refused) ends nothing.
class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&& other) noexcept;
  Subscription& operator=(Subscription&& other) noexcept;  // ends the registration held before
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription();

  // Removes the registration. Twice, or after the centre already dropped it (removeObserver,
  // an expired observer, a state reset): nothing happens.
  void end();
  // Whether the centre still holds the registration and its observer is alive.
  bool isActive() const;

 private:
  friend class NotificationCenter;
  explicit Subscription(uint64_t id) : id_(id) {}
  uint64_t id_ = 0;
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // Registers `handler` for `name` (from any sender). The handler runs only while `observer` is
  // alive, and until the returned subscription ends. The same observer may register several
  // times, even for the same name. With no live observer or no handler nothing is registered and
  // the subscription is empty.
  Subscription addObserver(const std::weak_ptr<const void>& observer, const std::string& name, Handler handler);
  // Removes every registration of `observer`. Observers are told apart by the object that owns
  // them, so any pointer to the same object (a base, a member interface) names the same observer.
  void removeObserver(const std::weak_ptr<const void>& observer);
  // Removes the registrations of `observer` for `name`.
  void removeObserver(const std::weak_ptr<const void>& observer, const std::string& name);

  void post(const std::string& name, std::any object = {}, std::optional<UserInfo> userInfo = std::nullopt);

  // Live registrations for `name` (expired observers not counted); for tests and invariants.
  size_t observerCount(const std::string& name) const;
  // Live registrations of `observer` for `name` (or all names when name is empty).
  size_t registrationCount(const std::weak_ptr<const void>& observer, const std::string& name = {}) const;

 private:
  friend class testing::StateReset;
  friend class Subscription;
  void end(uint64_t id);
  bool isLive(uint64_t id) const;
  // Drops every registration.
  void reset();

  NotificationCenter();
  struct Impl;
  Impl* impl_;
};

}  // namespace ui

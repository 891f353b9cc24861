/*
 * Keeps one flat list of registrations and delivers each posted name synchronously on the caller's
 * stack. A post first copies the matching entries, then checks each copy against the live list
 * just before calling it, so handlers may add, remove or post again while a delivery runs. Entries
 * of dead observers stay in the list until the next successful registration or the end of a post,
 * so the counting methods filter them out. Nothing here locks, so calls must not overlap across
 * threads.
 */
#include "ui/core/NotificationCenter.h"

#include <algorithm>
#include <vector>

#include "ui/core/Log.h"

namespace ui {

struct NotificationCenter::Impl {
  struct Registration {
    uint64_t id;
    std::weak_ptr<const void> observer;
    // Address used only for comparison, never dereferenced. Removal can therefore match even when
    // the weak pointer has already expired, as inside the observer's destructor.
    const void* key;
    std::string name;
    // Shared so that a delivery keeps the handler alive even if the registration is removed
    // (and its entry erased) while the handler runs.
    std::shared_ptr<Handler> handler;
  };
  std::vector<Registration> registrations;
  // Never reused, not even after reset(). If a handler removes registration 5 and registers the
  // same observer again as 6, a running delivery finds 5 gone and skips it.
  uint64_t nextId = 1;

  void pruneExpired() {
    std::erase_if(registrations, [](const Registration& r) { return r.observer.expired(); });
  }
  bool isLive(uint64_t id) const {
    return std::any_of(registrations.begin(), registrations.end(),
                       [id](const Registration& r) { return r.id == id; });
  }
};

NotificationCenter::NotificationCenter() : impl_(new Impl) {}

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never deleted, so destructors of static objects can still reach it at exit.
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

void NotificationCenter::addObserver(const std::weak_ptr<const void>& observer, const std::string& name,
                                     Handler handler) {
  auto strong = observer.lock();
  if (!strong) {
    log::debug("NotificationCenter: ignoring a registration for \"{}\" with no live observer", name);
    return;
  }
  if (!handler) {
    log::debug("NotificationCenter: ignoring a registration for \"{}\" with no handler", name);
    return;
  }
  // Pruning here bounds the list even for names that are never posted.
  impl_->pruneExpired();
  impl_->registrations.push_back(
      {impl_->nextId++, observer, strong.get(), name, std::make_shared<Handler>(std::move(handler))});
}

void NotificationCenter::removeObserver(const void* observer) {
  std::erase_if(impl_->registrations, [observer](const Impl::Registration& r) { return r.key == observer; });
}

void NotificationCenter::removeObserver(const void* observer, const std::string& name) {
  std::erase_if(impl_->registrations,
                [&](const Impl::Registration& r) { return r.key == observer && r.name == name; });
}

void NotificationCenter::post(const std::string& name, std::any object, std::optional<UserInfo> userInfo) {
  const Notification notification{name, std::move(object), std::move(userInfo)};
  // Snapshot the matching registrations: handlers may add or remove registrations meanwhile.
  // Registrations added during this delivery are not called by it.
  struct Pending {
    uint64_t id;
    std::weak_ptr<const void> observer;
    std::shared_ptr<Handler> handler;
  };
  std::vector<Pending> pending;
  for (const auto& r : impl_->registrations)
    if (r.name == name) pending.push_back({r.id, r.observer, r.handler});
  for (const auto& p : pending) {
    if (!impl_->isLive(p.id)) continue;  // removed by an earlier handler of this delivery
    auto alive = p.observer.lock();      // held for the call: the observer stays valid inside it
    if (!alive) continue;
    (*p.handler)(notification);
  }
  // Safe within a nested post, since the outer delivery walks its own copy.
  impl_->pruneExpired();
}

size_t NotificationCenter::observerCount(const std::string& name) const {
  return static_cast<size_t>(std::count_if(impl_->registrations.begin(), impl_->registrations.end(),
                                           [&](const Impl::Registration& r) {
                                             return r.name == name && !r.observer.expired();
                                           }));
}

size_t NotificationCenter::registrationCount(const void* observer, const std::string& name) const {
  return static_cast<size_t>(std::count_if(
      impl_->registrations.begin(), impl_->registrations.end(), [&](const Impl::Registration& r) {
        return r.key == observer && (name.empty() || r.name == name) && !r.observer.expired();
      }));
}

void NotificationCenter::reset() {
  // Handlers are destroyed when `dropped` leaves scope; a captured object's destructor that calls
  // back in then finds an empty list, not one half cleared.
  auto dropped = std::move(impl_->registrations);
  impl_->registrations.clear();
}

}  // namespace ui

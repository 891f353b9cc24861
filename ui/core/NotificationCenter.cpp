/*
 * Delivers named notifications synchronously, in registration order, to handlers tied to weakly
 * held observers. Each accepted registration gets an id, and the Subscription handed back holds
 * just that id; ending or destroying it erases the entry from the centre's list. post works on a
 * snapshot and checks each entry again before its call, so handlers may register, unregister or
 * post in turn. Entries of dead observers can stay in the list until the next prune, so the
 * counting methods skip them.
 */
#include "ui/core/NotificationCenter.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/core/Log.h"
#include "ui/core/SameOwner.h"

namespace ui {

struct NotificationCenter::Impl {
  struct Registration {
    uint64_t id;
    std::weak_ptr<const void> observer;
    std::string name;
    // Shared so that a delivery keeps the handler alive even if the registration is removed
    // (and its entry erased) while the handler runs.
    std::shared_ptr<Handler> handler;
  };
  std::vector<Registration> registrations;
  // Starts at 1 because 0 marks a Subscription that holds nothing.
  uint64_t nextId = 1;

  void pruneExpired() {
    std::erase_if(registrations, [](const Registration& r) { return r.observer.expired(); });
  }
  bool isLive(uint64_t id) const {
    return std::any_of(registrations.begin(), registrations.end(),
                       [id](const Registration& r) { return r.id == id; });
  }
  static bool sameOwner(const Registration& r, const std::weak_ptr<const void>& observer) {
    return ui::sameOwner(r.observer, observer);
  }
};

Subscription::Subscription(Subscription&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    // The registration held so far ends before the other is taken over; without the self check, a
    // self-move would end its own.
    end();
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

Subscription::~Subscription() { end(); }

void Subscription::end() {
  if (id_ == 0) return;
  // id_ becomes 0 before the centre is called, so a second end(), such as the destructor's after
  // an explicit one, does nothing.
  NotificationCenter::defaultCenter().end(std::exchange(id_, 0));
}

bool Subscription::isActive() const { return id_ != 0 && NotificationCenter::defaultCenter().isLive(id_); }

NotificationCenter::NotificationCenter() : impl_(new Impl) {}

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never deleted, so a Subscription destroyed while the process exits can still reach it.
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

Subscription NotificationCenter::addObserver(const std::weak_ptr<const void>& observer, const std::string& name,
                                             Handler handler) {
  if (observer.expired()) {
    log::debug("NotificationCenter: ignoring a registration for \"{}\" with no live observer", name);
    return {};
  }
  if (!handler) {
    log::debug("NotificationCenter: ignoring a registration for \"{}\" with no handler", name);
    return {};
  }
  impl_->pruneExpired();
  const uint64_t id = impl_->nextId++;
  impl_->registrations.push_back({id, observer, name, std::make_shared<Handler>(std::move(handler))});
  // The caller has to keep this: a discarded Subscription ends the registration at once. The same
  // observer and name registered twice give two entries, and a post calls both.
  return Subscription(id);
}

void NotificationCenter::end(uint64_t id) {
  std::erase_if(impl_->registrations, [id](const Impl::Registration& r) { return r.id == id; });
}

bool NotificationCenter::isLive(uint64_t id) const {
  return std::any_of(impl_->registrations.begin(), impl_->registrations.end(),
                     [id](const Impl::Registration& r) { return r.id == id && !r.observer.expired(); });
}

// Subscriptions to the erased entries keep their ids; ending one later finds no match and changes
// nothing.
void NotificationCenter::removeObserver(const std::weak_ptr<const void>& observer) {
  std::erase_if(impl_->registrations, [&](const Impl::Registration& r) { return Impl::sameOwner(r, observer); });
}

void NotificationCenter::removeObserver(const std::weak_ptr<const void>& observer, const std::string& name) {
  std::erase_if(impl_->registrations,
                [&](const Impl::Registration& r) { return Impl::sameOwner(r, observer) && r.name == name; });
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
  impl_->pruneExpired();
}

size_t NotificationCenter::observerCount(const std::string& name) const {
  return static_cast<size_t>(std::count_if(impl_->registrations.begin(), impl_->registrations.end(),
                                           [&](const Impl::Registration& r) {
                                             return r.name == name && !r.observer.expired();
                                           }));
}

size_t NotificationCenter::registrationCount(const std::weak_ptr<const void>& observer, const std::string& name) const {
  return static_cast<size_t>(std::count_if(
      impl_->registrations.begin(), impl_->registrations.end(), [&](const Impl::Registration& r) {
        // An empty name counts the observer's registrations under every name.
        return Impl::sameOwner(r, observer) && (name.empty() || r.name == name) && !r.observer.expired();
      }));
}

void NotificationCenter::reset() {
  // The handlers are destroyed at the return, once the list is empty, so a captured Subscription
  // that ends then finds no half-cleared list. nextId keeps counting, so a Subscription from
  // before the reset cannot match a later entry.
  auto dropped = std::move(impl_->registrations);
  impl_->registrations.clear();
}

}  // namespace ui

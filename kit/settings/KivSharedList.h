#pragma once
// A list of values that copies in constant time: copies share one buffer and each sees its own
// length of it. Lists that grow at their end by the same values (a conversation kept in the
// chat store and shown by the open chat panel) go on sharing: a list that appends what another
// list sharing its buffer already appended there just takes it into its length. Any other
// change gives the list a buffer of its own first (a copy of what it sees), so no list ever sees
// another's changes. Elements are read only through the list (const access); the list is
// changed by its own operations.
//
// Iterators hold a place, not an address: they stay valid while the list they came from is not
// changed, whatever the lists sharing its buffer do. References are a vector's: they last until
// the buffer grows, which a list sharing it may make it do by appending. Main thread only, like
// the records it holds.
#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace kiv {

template <class T>
class KivSharedList {
 public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = const T&;
  using const_reference = const T&;

  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = const T&;

    const_iterator() = default;
    reference operator*() const { return (*list_)[static_cast<size_t>(at_)]; }
    pointer operator->() const { return &**this; }
    reference operator[](difference_type n) const { return *(*this + n); }
    const_iterator& operator++() { return ++at_, *this; }
    const_iterator operator++(int) { return {list_, at_++}; }
    const_iterator& operator--() { return --at_, *this; }
    const_iterator operator--(int) { return {list_, at_--}; }
    const_iterator& operator+=(difference_type n) { return at_ += n, *this; }
    const_iterator& operator-=(difference_type n) { return at_ -= n, *this; }
    friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
    friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
    friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.at_ - b.at_; }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

   private:
    friend class KivSharedList;
    const_iterator(const KivSharedList* list, difference_type at) : list_(list), at_(at) {}
    const KivSharedList* list_ = nullptr;
    difference_type at_ = 0;
  };
  using iterator = const_iterator;

  KivSharedList() = default;
  KivSharedList(std::initializer_list<T> values) : KivSharedList(std::vector<T>(values)) {}
  KivSharedList(std::vector<T> values)  // NOLINT: a vector stands for a list wherever one is asked
      : size_(values.size()),
        items_(values.empty() ? nullptr : std::make_shared<Items>(std::move(values))) {}
  KivSharedList(const KivSharedList&) = default;
  KivSharedList& operator=(const KivSharedList&) = default;
  KivSharedList(KivSharedList&& other) noexcept
      : size_(std::exchange(other.size_, 0)), items_(std::move(other.items_)) {}
  KivSharedList& operator=(KivSharedList&& other) noexcept {
    size_ = std::exchange(other.size_, 0);
    items_ = std::move(other.items_);
    return *this;
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](size_t i) const { return (*items_)[i]; }
  const T& front() const { return (*items_)[0]; }
  const T& back() const { return (*items_)[size_ - 1]; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, static_cast<difference_type>(size_)}; }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  void push_back(T value) {
    if (items_ && items_.use_count() > 1 && items_->size() > size_ && (*items_)[size_] == value) {
      ++size_;  // a list sharing the buffer appended the same value here
      return;
    }
    if (!items_ || items_->size() != size_) own();
    items_->push_back(std::move(value));
    ++size_;
  }
  void pop_back() { erase(end() - 1); }
  void clear() {
    items_.reset();
    size_ = 0;
  }
  void resize(size_t n) {
    own();
    items_->resize(n);
    size_ = n;
  }
  const_iterator erase(const_iterator position) { return erase(position, position + 1); }
  const_iterator erase(const_iterator first, const_iterator last) {
    own();
    items_->erase(items_->begin() + first.at_, items_->begin() + last.at_);
    size_ = items_->size();
    return {this, first.at_};
  }
  const_iterator insert(const_iterator position, T value) {
    own();
    items_->insert(items_->begin() + position.at_, std::move(value));
    size_ = items_->size();
    return {this, position.at_};
  }

  // Whether this list shares its buffer with another (for tests and benchmarks).
  bool isShared() const { return items_ && items_.use_count() > 1; }

  friend bool operator==(const KivSharedList& a, const KivSharedList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  // Makes the buffer this list's own, holding exactly what the list sees.
  void own() {
    if (!items_) {
      items_ = std::make_shared<Items>();
    } else if (items_.use_count() > 1) {
      items_ = std::make_shared<Items>(items_->begin(), items_->begin() + static_cast<difference_type>(size_));
    } else if (items_->size() != size_) {
      items_->resize(size_);  // values others appended, now that none of them is left
    }
  }

  using Items = std::vector<T>;
  size_t size_ = 0;
  std::shared_ptr<Items> items_;
};

}  // namespace kiv

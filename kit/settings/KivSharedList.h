#pragma once
// A list of values that copies in constant time: copies share one buffer and each sees its own
// length of it. Lists that grow at their end by the same values (a conversation kept in the
// chat store and shown by the open chat panel) go on sharing: a list that appends what another
// list sharing its buffer already appended there just takes it into its length. Any other
// change gives the list a buffer of its own first (a copy of what it sees), so no list ever sees
// another's changes. Elements are read only through the list (const access); the list is
// changed by its own operations.
//
// A list may keep a summary beside each value (Summary::of(value), a small number: what a chat
// row's height estimate needs of its record, say), taken when the value comes into the list and
// kept in step with the values by every operation, so that a pass over a long list's summaries
// reads one packed array instead of every value. A value changed afterwards through a pointer
// the list holds keeps the summary it was stored with.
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
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace kiv {

namespace detail {
struct NoSummary {
  using type = unsigned char;
  template <class T>
  static type of(const T&) {
    return 0;
  }
};
}  // namespace detail

// Summary: void for none, or a type with `using type = <an integer>` and
// `static type of(const T&)`.
template <class T, class Summary = void>
class KivSharedList {
  static constexpr bool kSummarised = !std::is_void_v<Summary>;
  using SummaryPolicy = std::conditional_t<kSummarised, Summary, detail::NoSummary>;

 public:
  using summary_type = typename SummaryPolicy::type;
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
      : size_(values.size()) {
    if (values.empty()) return;
    items_ = std::make_shared<Items>();
    items_->values = std::move(values);
    if constexpr (kSummarised) {
      items_->summaries.reserve(size_);
      for (const T& v : items_->values) items_->summaries.push_back(SummaryPolicy::of(v));
    }
  }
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
  const T& operator[](size_t i) const { return items_->values[i]; }
  const T& front() const { return items_->values[0]; }
  const T& back() const { return items_->values[size_ - 1]; }
  // The summaries of the values this list sees, in order (valid until the list changes or a
  // list sharing its buffer appends).
  std::span<const summary_type> summaries() const
    requires kSummarised
  {
    if (!items_) return {};
    return {items_->summaries.data(), size_};
  }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, static_cast<difference_type>(size_)}; }
  const_iterator cbegin() const { return begin(); }
  const_iterator cend() const { return end(); }

  void push_back(T value) {
    if (items_ && items_.use_count() > 1 && items_->size() > size_ && items_->values[size_] == value) {
      ++size_;  // a list sharing the buffer appended the same value (and its summary) here
      return;
    }
    if (!items_ || items_->size() != size_) own();
    if constexpr (kSummarised) items_->summaries.push_back(SummaryPolicy::of(value));
    items_->values.push_back(std::move(value));
    ++size_;
  }
  void pop_back() { erase(end() - 1); }
  void clear() {
    items_.reset();
    size_ = 0;
  }
  void resize(size_t n) {
    own();
    items_->values.resize(n);
    if constexpr (kSummarised) items_->summaries.resize(n, SummaryPolicy::of(T()));
    size_ = n;
  }
  const_iterator erase(const_iterator position) { return erase(position, position + 1); }
  const_iterator erase(const_iterator first, const_iterator last) {
    own();
    items_->values.erase(items_->values.begin() + first.at_, items_->values.begin() + last.at_);
    if constexpr (kSummarised)
      items_->summaries.erase(items_->summaries.begin() + first.at_, items_->summaries.begin() + last.at_);
    size_ = items_->size();
    return {this, first.at_};
  }
  const_iterator insert(const_iterator position, T value) {
    own();
    if constexpr (kSummarised)
      items_->summaries.insert(items_->summaries.begin() + position.at_, SummaryPolicy::of(value));
    items_->values.insert(items_->values.begin() + position.at_, std::move(value));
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
      auto mine = std::make_shared<Items>();
      const auto n = static_cast<difference_type>(size_);
      mine->values.assign(items_->values.begin(), items_->values.begin() + n);
      if constexpr (kSummarised) mine->summaries.assign(items_->summaries.begin(), items_->summaries.begin() + n);
      items_ = std::move(mine);
    } else if (items_->size() != size_) {
      // Values others appended, now that none of them is left.
      items_->values.resize(size_);
      if constexpr (kSummarised) items_->summaries.resize(size_);
    }
  }

  struct Empty {};
  struct Items {
    std::vector<T> values;
    // One per value, in step with them.
    [[no_unique_address]] std::conditional_t<kSummarised, std::vector<summary_type>, Empty> summaries;
    size_t size() const { return values.size(); }
  };
  size_t size_ = 0;
  std::shared_ptr<Items> items_;
};

}  // namespace kiv

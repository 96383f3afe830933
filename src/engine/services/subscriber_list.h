#pragma once
// A list of modules that all answer one notice (the frame tick, an object
// or a sketch going away). Subscribers are called in the order they
// subscribed, so the engine's order of work is the order of registration.
// A subscriber removed during a walk is not called again; one added during
// a walk waits for the next notice.
#include <cstddef>
#include <vector>

namespace vel {

template <class T>
class SubscriberList {
 public:
  SubscriberList() = default;
  SubscriberList(const SubscriberList&) = delete;
  SubscriberList& operator=(const SubscriberList&) = delete;

  // False (and nothing changes) for null or a subscriber already listed.
  bool Add(T* subscriber) {
    if (subscriber == nullptr || Contains(subscriber)) return false;
    items_.push_back(subscriber);
    return true;
  }
  // False when the subscriber was not listed.
  bool Remove(T* subscriber) {
    for (T*& item : items_) {
      if (item != subscriber || subscriber == nullptr) continue;
      item = nullptr;
      if (walks_ == 0) Compact();
      return true;
    }
    return false;
  }
  bool Contains(const T* subscriber) const {
    for (const T* item : items_) {
      if (item == subscriber && item != nullptr) return true;
    }
    return false;
  }
  size_t Size() const {
    size_t n = 0;
    for (const T* item : items_) n += item != nullptr ? 1 : 0;
    return n;
  }

  // Calls fn(subscriber) for every subscriber, in registration order.
  template <class Fn>
  void ForEach(Fn fn) {
    ++walks_;
    const size_t count = items_.size();
    for (size_t i = 0; i < count; ++i) {
      if (T* item = items_[i]) fn(*item);
    }
    if (--walks_ == 0) Compact();
  }

 private:
  void Compact() { std::erase(items_, nullptr); }

  std::vector<T*> items_;
  int walks_ = 0;
};

}  // namespace vel

#pragma once
// A tick-keyed series: add values at ticks, enumerate a tick range, blend at
// a fractional tick, replay a span tick by tick with the value in force, and
// drop old values. Several values may share a tick; the newest comes first.
// Owners bound it by calling RemoveBefore or Prune every tick.
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <type_traits>
#include <utility>

#include "match/timeline/treap.h"

namespace cv {

namespace timeline_detail {
template <typename F>
bool IsNone(const F& f) {
  if constexpr (std::is_pointer_v<F>) return f == nullptr;
  else if constexpr (requires { f == nullptr; }) return f == nullptr;
  else return false;
}
}  // namespace timeline_detail

template <typename T>
class Timeline {
 public:
  using Node = typename Treap<T>::Node;

  struct Point {
    std::int32_t tick = 0;
    T data{};
    Point() = default;
    Point(std::int32_t t, T d) : tick(t), data(std::move(d)) {}
    explicit Point(const Node& n) : tick(n.x), data(n.data) {}
  };

  using LerpCallback = std::function<void(const Point& a, const Point& b, float factor)>;
  using SimulateCallback = std::function<void(const T& data)>;

  // Points with t0 <= tick < t1, in order, found lazily: each step moves to the
  // successor of the point last yielded, in the tree as it is at that moment.
  // Points must not be removed while an enumeration is under way.
  class Range {
   public:
    class Iterator {
     public:
      using value_type = Point;
      using difference_type = std::ptrdiff_t;
      Iterator() = default;
      Iterator(Node* node, std::int32_t end) : node_(node), end_(end) { Check(); }
      Point operator*() const { return Point(*node_); }
      const Node& NodeRef() const { return *node_; }
      Iterator& operator++() {
        node_ = node_->GetNext();
        Check();
        return *this;
      }
      void operator++(int) { ++*this; }
      bool operator==(std::default_sentinel_t) const { return node_ == nullptr; }

     private:
      void Check() {
        if (node_ && node_->x >= end_) node_ = nullptr;
      }
      Node* node_ = nullptr;
      std::int32_t end_ = 0;
    };

    Range(const Treap<T>* treap, std::int32_t t0, std::int32_t t1) : treap_(treap), t0_(t0), t1_(t1) {}
    // Every enumeration starts afresh.
    Iterator begin() const {
      Node* first = t0_ == std::numeric_limits<std::int32_t>::min() ? treap_->First() : treap_->GetFirstAfter(t0_ - 1);
      return Iterator(first, t1_);
    }
    std::default_sentinel_t end() const { return {}; }

   private:
    const Treap<T>* treap_;
    std::int32_t t0_, t1_;
  };

  Timeline() = default;
  Timeline(const Timeline&) = delete;
  Timeline& operator=(const Timeline&) = delete;

  void Add(std::int32_t t, T data) { treap_.Add(t, std::move(data)); }

  Range GetRange(std::int32_t t0, std::int32_t t1) const { return Range(&treap_, t0, t1); }

  void Clear() { treap_.Clear(); }

  void RemoveBefore(std::int32_t t) { treap_.RemoveRange(std::numeric_limits<std::int32_t>::min(), t); }

  // Keeps the last point before t and everything after it, so the value in
  // force just before t stays available to Simulate and Lerp.
  void Prune(std::int32_t t) {
    if (const Node* n = treap_.GetLastBefore(t)) treap_.RemoveRange(std::numeric_limits<std::int32_t>::min(), n->x);
  }

  // callback(a, b, factor) with the two points around the fractional tick t;
  // past the last point the factor exceeds 1 along the last two points.
  template <typename F>
  void Lerp(float t, F&& callback) const {
    if (timeline_detail::IsNone(callback) || std::isnan(t)) return;
    const std::int64_t k = TruncateTick(t);
    const Node* a = k >= std::numeric_limits<std::int32_t>::max()
                        ? treap_.Root() ? treap_.Root()->GetLastChild() : nullptr
                        : treap_.GetLastBefore(static_cast<std::int32_t>(k + 1));
    if (!a) return;
    const Node* first = a;
    const Node* second = a->GetNext();
    if (!second) {
      second = a;
      if (const Node* previous = a->GetPrevious()) first = previous;
    }
    float factor = 1.0f;
    if (first->x != second->x) {
      const auto span = static_cast<std::int32_t>(static_cast<std::uint32_t>(second->x) - static_cast<std::uint32_t>(first->x));
      factor = (t - static_cast<float>(first->x)) / static_cast<float>(span);
    }
    callback(Point(*first), Point(*second), factor);
  }

  // Lerp, then drops every point before the first of the two it used: what a
  // replayer that only moves forward in time no longer needs.
  template <typename F>
  void LerpAndDropOlder(float t, F&& callback) {
    std::int32_t from = 0;
    bool found = false;
    Lerp(t, [&](const Point& a, const Point& b, float factor) {
      callback(a, b, factor);
      from = a.tick;
      found = true;
    });
    if (found) RemoveBefore(from);
  }

  // callback(data) once for each tick of [t0, t1) from the first point on,
  // with the data of the last point at or before that tick.
  template <typename F>
  void Simulate(std::int32_t t0, std::int32_t t1, F&& callback) const {
    const Node* n = treap_.GetLastBefore(t0);
    if (!n) n = t0 == std::numeric_limits<std::int32_t>::min() ? treap_.First() : treap_.GetFirstAfter(t0 - 1);
    if (!n) return;
    const bool none = timeline_detail::IsNone(callback);
    while (n->x < t1) {
      const Node* next = n->GetNext();
      const std::int32_t until = std::min(next ? next->x : std::numeric_limits<std::int32_t>::max(), t1);
      if (!none)
        for (std::int64_t i = std::max(t0, n->x); i < until; ++i) callback(n->data);
      if (!next) break;
      n = next;
    }
  }

  bool Empty() const { return treap_.Root() == nullptr; }

 private:
  static std::int64_t TruncateTick(float t) {
    if (t >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (t < -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int64_t>(t);
  }

  Treap<T> treap_;
};

}  // namespace cv

#pragma once
// A randomised balanced search tree keyed by tick, with parent links so that
// stepping to a neighbour needs no stack. Equal keys stand newest first. Nodes
// come from and go back to Pool<Node>, shared by every treap of one value type,
// so a treap that adds and removes a point per tick allocates nothing once warm.
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <random>
#include <utility>

#include "match/net/pool.h"

namespace cv {

template <typename T>
class Treap {
 public:
  struct Node {
    std::int32_t x = 0;  // key: the tick
    std::int32_t y = 0;  // priority: a parent's is never above its children's
    Node* parent = nullptr;
    Node* left = nullptr;
    Node* right = nullptr;
    T data{};

    void Initialize(std::int32_t key, std::int32_t priority, T value) {
      x = key;
      y = priority;
      data = std::move(value);
      parent = left = right = nullptr;
    }

    Node* GetNext() const {
      if (right) return right->GetFirstChild();
      return GetRightParent();
    }
    Node* GetPrevious() const {
      if (left) return left->GetLastChild();
      return GetLeftParent();
    }
    Node* GetFirstChild() const {
      const Node* n = this;
      while (n->left) n = n->left;
      return const_cast<Node*>(n);
    }
    Node* GetLastChild() const {
      const Node* n = this;
      while (n->right) n = n->right;
      return const_cast<Node*>(n);
    }
    // The first ancestor of which this node is in the left subtree.
    Node* GetRightParent() const {
      const Node* n = this;
      while (n->parent && n->parent->left != n) n = n->parent;
      return n->parent;
    }
    // The first ancestor of which this node is in the right subtree.
    Node* GetLeftParent() const {
      const Node* n = this;
      while (n->parent && n->parent->right != n) n = n->parent;
      return n->parent;
    }
  };

  Treap()
      : random_(static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               std::chrono::steady_clock::now().time_since_epoch())
                                               .count())) {}
  ~Treap() { Clear(); }
  Treap(const Treap&) = delete;
  Treap& operator=(const Treap&) = delete;

  Node* Root() const { return root_; }

  void Add(std::int32_t x, T data) {
    Node* node = Pool<Node>::Get().release();
    node->Initialize(x, NextPriority(), std::move(data));
    auto [lower, upper] = Split(root_, x);
    root_ = Merge(Merge(lower, node), upper);
  }

  // The in-order first node with key > x, or none.
  Node* GetFirstAfter(std::int32_t x) const {
    Node* found = nullptr;
    for (Node* n = root_; n;) {
      if (n->x > x) {
        found = n;
        n = n->left;
      } else {
        n = n->right;
      }
    }
    return found;
  }
  // The in-order last node with key < x, or none.
  Node* GetLastBefore(std::int32_t x) const {
    Node* found = nullptr;
    for (Node* n = root_; n;) {
      if (n->x < x) {
        found = n;
        n = n->right;
      } else {
        n = n->left;
      }
    }
    return found;
  }
  // The in-order first node, or none.
  Node* First() const { return root_ ? root_->GetFirstChild() : nullptr; }

  void Clear() {
    Dispose(root_);
    root_ = nullptr;
  }

  // Removes the nodes with a <= key < b.
  void RemoveRange(std::int32_t a, std::int32_t b) {
    // Owners drop old points every tick, and most ticks there are none: the
    // splits and the merge would only rebuild the same tree.
    const Node* first = nullptr;
    for (const Node* n = root_; n;) {
      if (n->x >= a) {
        first = n;
        n = n->left;
      } else {
        n = n->right;
      }
    }
    if (!first || first->x >= b) return;
    auto [lower, rest] = Split(root_, a);
    auto [middle, upper] = Split(rest, b);
    Dispose(middle);
    root_ = Merge(lower, upper);
  }

 private:
  // (keys < x, keys >= x)
  static std::pair<Node*, Node*> Split(Node* node, std::int32_t x) {
    if (!node) return {nullptr, nullptr};
    node->parent = nullptr;
    if (node->x < x) {
      auto [lower, upper] = Split(node->right, x);
      node->right = lower;
      if (lower) lower->parent = node;
      return {node, upper};
    }
    auto [lower, upper] = Split(node->left, x);
    node->left = upper;
    if (upper) upper->parent = node;
    return {lower, node};
  }

  // Every key of lhs precedes every key of rhs.
  static Node* Merge(Node* lhs, Node* rhs) {
    if (!lhs) return rhs;
    if (!rhs) return lhs;
    if (lhs->y < rhs->y) {
      lhs->right = Merge(lhs->right, rhs);
      lhs->right->parent = lhs;
      return lhs;
    }
    rhs->left = Merge(lhs, rhs->left);
    rhs->left->parent = rhs;
    return rhs;
  }

  static void Dispose(Node* node) {
    if (!node) return;
    Node* left = node->left;
    Node* right = node->right;
    Pool<Node>::Return(std::unique_ptr<Node>(node));
    Dispose(left);
    Dispose(right);
  }

  // The engine's own values, 1 .. 2^31 - 2, moved down to start at 0: a
  // uniform distribution over a wider range than the engine's draws two or
  // more values per node, and every jet adds nodes every tick.
  std::int32_t NextPriority() { return static_cast<std::int32_t>(random_() - 1); }

  std::minstd_rand random_;
  Node* root_ = nullptr;
};

}  // namespace cv

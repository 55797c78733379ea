#pragma once
// A last-in-first-out pool driven by four callbacks: the most recently
// released element is handed out first. The pool owns only the elements it
// holds; an element handed out belongs to the caller until released, and the
// caller releases each element at most once (the pool does not check).
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace cv {

template <typename T>
class IObjectPool {
 public:
  virtual ~IObjectPool() = default;
  virtual void Clear() = 0;
  virtual T Get() = 0;
  virtual void Release(T element) = 0;
};

template <typename T>
class ObjectPool final : public IObjectPool<T> {
 public:
  using CreateFn = std::function<T()>;
  using ActionFn = std::function<void(T&)>;

  // Makes `defaultCapacity` elements now, in order, so the last one made is
  // on top; `actionOnRelease` does not run on them.
  ObjectPool(CreateFn createFunc, ActionFn actionOnGet, ActionFn actionOnRelease, ActionFn actionOnDestroy,
             bool collectionCheck, int defaultCapacity, int maxSize)
      : createFunc_(std::move(createFunc)),
        actionOnGet_(std::move(actionOnGet)),
        actionOnRelease_(std::move(actionOnRelease)),
        actionOnDestroy_(std::move(actionOnDestroy)),
        collectionCheck_(collectionCheck),
        maxSize_(maxSize),
        defaultCapacity_(defaultCapacity) {
    if (!createFunc_) throw std::invalid_argument("ObjectPool needs a create function");
    for (int i = 0; i < defaultCapacity_; ++i) pool_.push_back(createFunc_());
  }
  ObjectPool(ObjectPool&&) noexcept = default;
  ObjectPool& operator=(ObjectPool&&) noexcept = default;
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;
  ~ObjectPool() override = default;

  // The top element, or a new one when the pool is empty (there is no limit
  // on how many exist in all); then actionOnGet.
  T Get() override {
    T element = pool_.empty() ? createFunc_() : TakeTop();
    if (actionOnGet_) actionOnGet_(element);
    return element;
  }

  // Kept on top while the pool holds fewer than maxSize, else destroyed.
  void Release(T element) override {
    if (static_cast<int>(pool_.size()) < maxSize_) {
      if (actionOnRelease_) actionOnRelease_(element);
      pool_.push_back(std::move(element));
    } else if (actionOnDestroy_) {
      actionOnDestroy_(element);
    }
  }

  // Destroys the held elements, bottom first; handed-out ones are untouched.
  void Clear() override {
    if (actionOnDestroy_)
      for (auto& element : pool_) actionOnDestroy_(element);
    pool_.clear();
  }
  void Dispose() { Clear(); }

  void CreateFunc(CreateFn f) {
    if (f) createFunc_ = std::move(f);
  }
  void ActionOnGet(ActionFn f) { actionOnGet_ = std::move(f); }
  void ActionOnRelease(ActionFn f) { actionOnRelease_ = std::move(f); }
  void ActionOnDestroy(ActionFn f) { actionOnDestroy_ = std::move(f); }

  int CountInactive() const { return static_cast<int>(pool_.size()); }
  int maxSize() const { return maxSize_; }
  int defaultCapacity() const { return defaultCapacity_; }
  bool collectionCheck() const { return collectionCheck_; }

 private:
  T TakeTop() {
    T element = std::move(pool_.back());
    pool_.pop_back();
    return element;
  }

  CreateFn createFunc_;
  ActionFn actionOnGet_;
  ActionFn actionOnRelease_;
  ActionFn actionOnDestroy_;
  bool collectionCheck_;
  int maxSize_;
  int defaultCapacity_;
  std::vector<T> pool_;  // the end is the top
};

}  // namespace cv

#pragma once
// The store's daily free item and the time it renews.
#include <optional>

#include "app/model/metagame_caches.h"
#include "free_item.pb.h"

namespace cv {

class MetagameStoreCache final : public IMetagameStoreCache {
 public:
  // Keeps the item; it renews at midnight UTC after the day of RefreshedAt.
  void UpdateCache(const protos::FreeItem& freeItem);
  // Raises OnFreeItemClaimed, marks the item claimed, notifies; nothing
  // without an item.
  void ClaimFreeItem();
  // The renewal time has come (trusted clock); false before the first item.
  bool IsFreeItemInvalidated() const;

  const MetagameFreeItem* FreeItem() const override { return freeItem_ ? &*freeItem_ : nullptr; }
  DateTime FreeItemRefreshAt() const override { return freeItemRefreshAt_; }

 private:
  std::optional<MetagameFreeItem> freeItem_;
  DateTime freeItemRefreshAt_;
};

}  // namespace cv

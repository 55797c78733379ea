#pragma once
// The real-money packs' prices as the platform's store charges them, read
// from the platform billing bridge: no copy is kept, every query asks the
// bridge. Product text is "name;sku;price" (further fields ignored), a list
// joins products with "|". Main thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cv {

// A multicast event whose handlers may be added and removed from any
// thread: each change swaps in a new handler list, and a raise runs the list
// of the moment. Raised on the main thread.
template <typename... Args>
class SharedEvent {
 public:
  using Handler = std::function<void(Args...)>;

  std::uint64_t Add(Handler handler) {
    const std::uint64_t token = ++lastToken_;
    // Made once: a lost race runs the change again.
    auto shared = std::make_shared<const Handler>(std::move(handler));
    Change([&](List& list) { list.push_back({token, shared}); });
    return token;
  }
  void Remove(std::uint64_t token) {
    Change([&](List& list) { std::erase_if(list, [&](const Entry& e) { return e.token == token; }); });
  }
  bool Empty() const {
    const std::shared_ptr<const List> list = handlers_.load();
    return !list || list->empty();
  }
  void Raise(Args... args) const {
    const std::shared_ptr<const List> list = handlers_.load();
    if (!list) return;
    for (const Entry& entry : *list) (*entry.handler)(args...);
  }

 private:
  struct Entry {
    std::uint64_t token;
    std::shared_ptr<const Handler> handler;
  };
  using List = std::vector<Entry>;

  template <typename F>
  void Change(F&& change) {
    std::shared_ptr<const List> seen = handlers_.load();
    for (;;) {
      auto next = seen ? std::make_shared<List>(*seen) : std::make_shared<List>();
      change(*next);
      if (handlers_.compare_exchange_weak(seen, std::shared_ptr<const List>(std::move(next)))) return;
    }
  }

  std::atomic<std::shared_ptr<const List>> handlers_;
  std::atomic<std::uint64_t> lastToken_{0};
};

struct ProductInfo {
  // The product title as the platform store gives it.
  std::string Name;
  // The product id.
  std::string Sku;
  // Formatted by the platform store for the player; shown unchanged.
  std::string Price;

  // None, with a warning, for a missing or empty text or one of fewer than three fields.
  static std::optional<ProductInfo> DeserializeProductInfo(const std::optional<std::string>& productString);
};

struct IapEvent {
  IapEvent(bool success, std::optional<std::string> errorMessage)
      : Success(success), ErrorMessage(std::move(errorMessage)) {}
  bool Success;
  std::optional<std::string> ErrorMessage;
};

// The binding to the platform billing bridge (NativeBridges::billing). With
// no store reachable the queries give none and an update does nothing.
class AndroidBillingBinding {
 public:
  static std::optional<ProductInfo> GetProduct(const std::string& productId);
  // Malformed pieces are skipped; none for a missing or empty text.
  static std::optional<std::vector<ProductInfo>> GetProductsList();
  // The bridge answers later through onProductsUpdateFinished.
  static void UpdateProducts();
  // The platform's answer: "true" or "false", letter case aside; any other
  // text is logged and raises nothing.
  static void onProductsUpdateFinished(const std::string& successString);
  static SharedEvent<bool>& OnProductsUpdateFinished();
};

class Iap {
 public:
  static bool Initialized();
  // Sets Initialized and forwards the binding's update answers to
  // ProductsUpdateEvent; later calls change nothing.
  static void Initialize();
  // The product's price text, none when the bridge cannot give it; the
  // empty text before Initialize (logged).
  static std::optional<std::string> GetItemPrice(const std::string& itemId);
  // None before Initialize (logged).
  static std::optional<std::vector<ProductInfo>> GetProductsList();
  // Nothing before Initialize (logged).
  static void UpdateProducts();
  static SharedEvent<const IapEvent&>& ProductsUpdateEvent();

  // Tests only: back to the state before Initialize.
  static void ResetForTesting();
};

}  // namespace cv

/*
 * Asks the platform billing bridge for store prices and parses its text answers into products. Iap
 * refuses queries until Initialize has run, then hands them to AndroidBillingBinding, which looks
 * the bridge up again on each call. Update answers travel the other way: onProductsUpdateFinished
 * raises the binding's event, and the handler added by Initialize turns it into an IapEvent. The
 * initialization state and both events are static, so they are shared by the whole process.
 */
#include "metagame/data/iap.h"

#include <algorithm>
#include <cctype>

#include "shell/log/logger.h"
#include "platform/device/native_bridges.h"

namespace cv {

namespace {

constexpr const char* kNotInitialized = "Iap: You must call Initialize before using the Iap class";

// Keeps empty pieces and returns at least one: "a;;b" gives "a", "" and "b", and an empty text
// gives one empty piece.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

// A borrowed pointer, possibly null. Fetch it for each call instead of keeping it.
IBillingBridge* Bridge() { return NativeBridges::Instance().billing.get(); }

struct IapState {
  bool initialized = false;
  // The handler's token, needed to remove it again. Zero means none was added, as SharedEvent
  // counts tokens from 1.
  std::uint64_t forwarding = 0;
};
IapState& State() {
  static IapState state;
  return state;
}

}  // namespace

std::optional<ProductInfo> ProductInfo::DeserializeProductInfo(const std::optional<std::string>& productString) {
  if (!productString || productString->empty()) {
    Logger::Get()->Warning("IAP: missing or invalid product information from native call");
    return std::nullopt;
  }
  const std::vector<std::string> pieces = Split(*productString, ';');
  if (pieces.size() < 3) {
    Logger::Get()->Warning("IAP: missing parameters coming from native call");
    return std::nullopt;
  }
  return ProductInfo{pieces[0], pieces[1], pieces[2]};
}

std::optional<ProductInfo> AndroidBillingBinding::GetProduct(const std::string& productId) {
  IBillingBridge* bridge = Bridge();
  if (!bridge) return std::nullopt;
  std::optional<std::string> text = bridge->GetProduct(productId);
  // Leaves before the parser, which would log a warning for a missing text.
  if (!text) return std::nullopt;  // no store reachable
  return ProductInfo::DeserializeProductInfo(text);
}

std::optional<std::vector<ProductInfo>> AndroidBillingBinding::GetProductsList() {
  IBillingBridge* bridge = Bridge();
  const std::optional<std::string> text = bridge ? bridge->GetProductsList() : std::nullopt;
  if (!text || text->empty()) return std::nullopt;
  std::vector<ProductInfo> products;
  // An empty piece, as after a trailing "|", is dropped with a warning too. If no piece parses,
  // the result is an empty list, not none.
  for (const std::string& piece : Split(*text, '|'))
    if (std::optional<ProductInfo> product = ProductInfo::DeserializeProductInfo(piece))
      products.push_back(std::move(*product));
  return products;
}

void AndroidBillingBinding::UpdateProducts() {
  IBillingBridge* bridge = Bridge();
  if (!bridge) return;
  // Set on the bridge of the moment: the bridges can be replaced.
  bridge->SetProductsUpdateHandler([](const std::string& successText) { onProductsUpdateFinished(successText); });
  // Comes after the handler is set, so that an answer given during this call still reaches it.
  bridge->UpdateProducts();
}

void AndroidBillingBinding::onProductsUpdateFinished(const std::string& successString) {
  std::string lower = successString;
  // Taken as unsigned char because tolower is undefined for negative values other than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower != "true" && lower != "false") {
    Logger::Error("[AndroidBillingBinding] The products update answered {0}, not a boolean",
                  QuotedForLog(successString));
    return;
  }
  OnProductsUpdateFinished().Raise(lower == "true");
}

SharedEvent<bool>& AndroidBillingBinding::OnProductsUpdateFinished() {
  static SharedEvent<bool> event;
  return event;
}

bool Iap::Initialized() { return State().initialized; }

void Iap::Initialize() {
  IapState& state = State();
  // A second handler would raise ProductsUpdateEvent twice for one answer.
  if (state.initialized) return;
  state.initialized = true;
  state.forwarding = AndroidBillingBinding::OnProductsUpdateFinished().Add([](bool success) {
    if (!ProductsUpdateEvent().Empty()) ProductsUpdateEvent().Raise(IapEvent(success, std::nullopt));
  });
}

std::optional<std::string> Iap::GetItemPrice(const std::string& itemId) {
  if (!Initialized()) {
    Logger::Error(kNotInitialized);
    // An empty text, not none, so a caller can tell this case from a product without a price.
    return std::string();
  }
  std::optional<ProductInfo> product = AndroidBillingBinding::GetProduct(itemId);
  if (!product) return std::nullopt;
  return product->Price;
}

std::optional<std::vector<ProductInfo>> Iap::GetProductsList() {
  if (!Initialized()) {
    Logger::Error(kNotInitialized);
    return std::nullopt;
  }
  return AndroidBillingBinding::GetProductsList();
}

void Iap::UpdateProducts() {
  if (!Initialized()) return Logger::Error(kNotInitialized);
  AndroidBillingBinding::UpdateProducts();
}

SharedEvent<const IapEvent&>& Iap::ProductsUpdateEvent() {
  static SharedEvent<const IapEvent&> event;
  return event;
}

void Iap::ResetForTesting() {
  IapState& state = State();
  // Must precede the clearing of the state, which discards the token. Handlers that others added
  // to ProductsUpdateEvent stay.
  if (state.forwarding) AndroidBillingBinding::OnProductsUpdateFinished().Remove(state.forwarding);
  state = IapState{};
}

}  // namespace cv

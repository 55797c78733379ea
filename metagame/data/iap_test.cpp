// The store prices over the desktop billing bridge: the product text and
// list parsing with their warnings, the guard before initialisation, and the
// update answer forwarded once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/testing/logged_console.h"
#include "metagame/data/iap.h"
#include "platform/core/main_thread_queue.h"
#include "platform/device/desktop_bridges.h"

namespace cv {
namespace {

// Iap and the bridges are process-wide, so each test resets both before and after itself to keep
// state from leaking into the next one.
class IapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NativeBridges::ResetToDesktop();
    Iap::ResetForTesting();
    // Fetched after the reset, which puts the desktop bridges in place; the static cast relies on
    // that type.
    bridge = std::static_pointer_cast<DesktopBillingBridge>(NativeBridges::Instance().billing);
    bridge->available = true;
  }
  void TearDown() override {
    Iap::ResetForTesting();
    NativeBridges::ResetToDesktop();
  }

  LoggedConsole console;
  std::shared_ptr<DesktopBillingBridge> bridge;
};

TEST_F(IapTest, AProductTextNeedsNameSkuAndPriceAndIgnoresFurtherFields) {
  // The non-ASCII bytes of the price must come through unchanged, and the two fields after it are
  // dropped.
  const auto product = ProductInfo::DeserializeProductInfo("Gems;gems.100;4,99 \xE2\x82\xAC;extra;more");
  ASSERT_TRUE(product.has_value());
  EXPECT_EQ(product->Name, "Gems");
  EXPECT_EQ(product->Sku, "gems.100");
  EXPECT_EQ(product->Price, "4,99 \xE2\x82\xAC");

  EXPECT_FALSE(ProductInfo::DeserializeProductInfo("Gems;gems.100").has_value());
  EXPECT_TRUE(console.Contains("IAP: missing parameters coming from native call"));
  // Checked before the empty texts are tried, to show that a short text logs only its own warning.
  EXPECT_FALSE(console.Contains("IAP: missing or invalid product information from native call"));
  EXPECT_FALSE(ProductInfo::DeserializeProductInfo("").has_value());
  EXPECT_FALSE(ProductInfo::DeserializeProductInfo(std::nullopt).has_value());
  EXPECT_TRUE(console.Contains("IAP: missing or invalid product information from native call"));
}

TEST_F(IapTest, AListDropsItsMalformedPieces) {
  // The middle piece has one field instead of three, so two products remain and keep their order.
  bridge->productsList = "Gems;gems.100;$1|broken|Coins;coins.5;$2";
  Iap::Initialize();
  const auto list = Iap::GetProductsList();
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].Sku, "gems.100");
  EXPECT_EQ((*list)[1].Price, "$2");

  // An empty text and an unreachable store both give none rather than an empty list.
  bridge->productsList = "";
  EXPECT_FALSE(Iap::GetProductsList().has_value());
  bridge->available = false;
  EXPECT_FALSE(Iap::GetProductsList().has_value());
}

TEST_F(IapTest, PricesWaitForInitialisationAndUnknownProductsHaveNone) {
  bridge->products["gems.100"] = "Gems;gems.100;$1.99";
  // The optional holds an empty text here, which differs from the nullopt expected for an unknown
  // product below.
  EXPECT_EQ(Iap::GetItemPrice("gems.100"), std::optional<std::string>(""));
  EXPECT_TRUE(console.Contains("Iap: You must call Initialize before using the Iap class"));
  EXPECT_FALSE(Iap::GetProductsList().has_value());
  Iap::UpdateProducts();
  // The zero counts show that the guard stops the calls before they reach the bridge.
  EXPECT_EQ(bridge->Count("GetProduct"), 0);
  EXPECT_EQ(bridge->Count("UpdateProducts"), 0);

  Iap::Initialize();
  EXPECT_EQ(Iap::GetItemPrice("gems.100"), std::optional<std::string>("$1.99"));
  EXPECT_EQ(Iap::GetItemPrice("unknown"), std::nullopt);
  // Changes the bridge's text after a successful query; a cached price would still read $1.99.
  bridge->products["gems.100"] = "Gems;gems.100;$2.49";
  EXPECT_EQ(Iap::GetItemPrice("gems.100"), std::optional<std::string>("$2.49")) << "no copy is kept";
}

TEST_F(IapTest, AnUpdateAnswerRaisesTheEventOnceAndANonBooleanNone) {
  Iap::Initialize();
  // If the second call added another handler, the single answer below would give two events.
  Iap::Initialize();
  std::vector<IapEvent> events;
  const std::uint64_t token = Iap::ProductsUpdateEvent().Add([&](const IapEvent& e) { events.push_back(e); });
  bridge->updateAnswer = "TRUE";
  Iap::UpdateProducts();
  // The answer is expected only once the main thread's queue has run, so each update is followed
  // by a drain.
  MainThreadQueue::Instance().Drain();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_TRUE(events[0].Success);
  EXPECT_FALSE(events[0].ErrorMessage.has_value());

  bridge->updateAnswer = "maybe";
  Iap::UpdateProducts();
  MainThreadQueue::Instance().Drain();
  // Still the one event from before: "maybe" is logged and raises nothing.
  EXPECT_EQ(events.size(), 1u);
  EXPECT_TRUE(console.Contains("not a boolean"));

  bridge->updateAnswer = "false";
  Iap::UpdateProducts();
  MainThreadQueue::Instance().Drain();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_FALSE(events[1].Success);
  // The handler refers to the local events vector, while the event is static and is not emptied by
  // ResetForTesting.
  Iap::ProductsUpdateEvent().Remove(token);
}

// Four threads add 200 handlers each, and one raise of 1 must then count 4 * 200 = 800. A lost
// addition would give less.
TEST(SharedEventTest, HandlersAddedAndRemovedOnManyThreadsAreNeitherLostNorKept) {
  SharedEvent<int> event;
  std::atomic<int> calls{0};
  std::vector<std::vector<std::uint64_t>> tokens(4);
  std::vector<std::thread> threads;
  // Each thread writes to its own token list, so the event is the only contended container.
  for (auto& mine : tokens)
    threads.emplace_back([&event, &calls, &mine] {
      for (int i = 0; i < 200; ++i) mine.push_back(event.Add([&calls](int n) { calls += n; }));
    });
  for (std::thread& t : threads) t.join();
  event.Raise(1);
  EXPECT_EQ(calls.load(), 800);

  // The joined threads are still in the vector and cannot be joined again.
  threads.clear();
  for (auto& mine : tokens)
    threads.emplace_back([&event, &mine] {
      // Each thread removes what it added; a removal lost to a race would leave an entry and fail
      // the Empty check.
      for (std::uint64_t token : mine) event.Remove(token);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(event.Empty());
}

}  // namespace
}  // namespace cv

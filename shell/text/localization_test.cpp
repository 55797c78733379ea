/*
 * Walks the lookup through its outcomes in one test: no service, a found text in two casings, an
 * unknown key and a text that fails to format. The order matters, because service and logger are
 * process-wide and are installed along the way.
 */
#include <memory>

#include <gtest/gtest.h>

#include "shell/log/logger.h"
#include "shell/text/localization.h"
#include "platform/core/console.h"

namespace cv {
namespace {

TEST(LocalizationServiceTest, FallsBackToTheKeyAndPreprocessesFoundTexts) {
  EXPECT_EQ(LocalizationService::Localize("loggingIn"), "loggingIn");  // nothing installed
  auto texts = std::make_shared<TableLocalization>();
  texts->Set("confirmPurchaseTitle", "buy {0}?");
  // Asks for a second argument, while the call below passes none, so formatting throws.
  texts->Set("broken", "{1}");
  LocalizationService::Install(texts);
  const FormatArg args[] = {FormatArg("jet")};
  EXPECT_EQ(LocalizationService::Localize("confirmPurchaseTitle", LocalizationPreprocess::AllUpperCase, args),
            "BUY JET?");
  EXPECT_EQ(LocalizationService::Localize("confirmPurchaseTitle", LocalizationPreprocess::CamelCase, args),
            "Buy Jet?");
  // The key stays in small letters although capitals were asked for.
  EXPECT_EQ(LocalizationService::Localize("missing", LocalizationPreprocess::AllUpperCase), "missing");

  ScopedConsoleCapture console;
  Logger::Install(std::make_shared<ConsoleLogger>());
  EXPECT_EQ(LocalizationService::Localize("broken"), "broken");
  EXPECT_TRUE(console.Contains("Format exception:"));
  // Clears both slots so that later tests start without them.
  Logger::Install(nullptr);
  LocalizationService::Install(nullptr);
}

}  // namespace
}  // namespace cv

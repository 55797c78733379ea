/*
 * Switches the game's language from the developer console and restarts the game once the new
 * language is selected. The console entries reach one shared instance, which needs an application
 * delegate before a switch can start.
 */
#include "devtools/localization_cheats.h"

#include "app/factory/app_delegate.h"
#include "shell/text/localization_utils.h"
#include "platform/devconsole/dev_console.h"

namespace cv {

LocalizationCheats& LocalizationCheats::Instance() {
  static LocalizationCheats instance;
  return instance;
}

std::string LocalizationCheats::CurrentLanguage() const {
  return LocalizationUtils::LanguageSource().SelectedLanguageCode();
}

void LocalizationCheats::SetLanguage(const std::string& code) {
  if (!appDelegate_) return;
  LocalizationUtils::SetSelectedLanguage(code, [this] {
    // The delegate is tested again here because it can be replaced or cleared between the request
    // and this callback. The console is hidden before the restart begins.
    if (DevConsole* console = DevConsole::Instance()) console->Hide();
    if (appDelegate_) appDelegate_->RestartGame();
  });
}

std::shared_ptr<DevOptionSet> LocalizationCheats::OptionSet() {
  LocalizationCheats* c = &Instance();
  auto set = std::make_shared<DevOptionSet>("Localization");
  set->AddString("CurrentLanguage", [c] { return c->CurrentLanguage(); })
      .AddCommand("SetLanguageToEnUS", [c] { c->SetLanguageToEnUS(); })
      .AddCommand("SetLanguageToPtBR", [c] { c->SetLanguageToPtBR(); });
  return set;
}

}  // namespace cv

#pragma once
// Language cheats: the selected language and a switch to English or
// Brazilian Portuguese that restarts the game. They act only once the
// application delegate has been handed over; before that they do nothing.
#include <memory>
#include <string>

#include "platform/devconsole/dev_options.h"

namespace cv {

class IAppDelegate;

class LocalizationCheats {
 public:
  static LocalizationCheats& Instance();

  IAppDelegate* AppDelegate() const { return appDelegate_; }
  void SetAppDelegate(IAppDelegate* app) { appDelegate_ = app; }

  // The localisation's selected language.
  std::string CurrentLanguage() const;
  // Selects the language; once it is in place, hides the console and
  // restarts the game.
  void SetLanguageToEnUS() { SetLanguage("en-US"); }
  void SetLanguageToPtBR() { SetLanguage("pt-BR"); }

  static std::shared_ptr<DevOptionSet> OptionSet();

 private:
  LocalizationCheats() = default;
  void SetLanguage(const std::string& code);
  IAppDelegate* appDelegate_ = nullptr;
};

}  // namespace cv

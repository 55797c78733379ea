#pragma once
// The single source of user-visible text. It knows the languages the build
// ships (the packaged "localization_metadata.json"), keeps the player's
// selected language in the settings store, holds two string tables (English
// and the selected other language), fills them from the packaged string
// files and from newer downloaded ones, and answers every lookup of a key
// with formatted, post-processed text. One lives in the boot scene for the
// whole run; it installs itself as the app's localisation service.
//
//   uninitialised (no English table: lookups give keys, switching is refused)
//     -> Initialize: empty English table, lookups give keys
//     -> loaded: the tables fill as their reads complete
//
// A table whose read completes after its language stopped being the
// selected one is dropped: the start-up load and the switch to the device's
// language overlap at every start.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/text/localization.h"
#include "platform/core/routine.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"
#include "services/localization/localization_language.h"
#include "services/localization/remote_assets_client.h"

namespace cv {

using LocalizationTable = std::map<std::string, std::string, std::less<>>;

class LocalizationManager final : public Component {
 public:
  static constexpr const char* EnglishLangId = "en-US";
  static constexpr const char* KeyLocalizationSelectedLanguage = "Localization.SelectedLanguage";
  static constexpr const char* VersionKey = "zelmo_i18n_version";
  static constexpr Language DefaultLanguage = Language::English;
  static constexpr Language DefaultChineseLanguage = Language::ChineseSimplified;
  static constexpr const char* ChineseLanguageLocale = "zh";
  static constexpr const char* MetadataFileName = "localization_metadata.json";
  static constexpr const char* LogPrefix = "[Zelmo.LocalizationManager] ";

  // Nothing in the game turns it on: the drawing back end shapes and orders
  // text itself.
  static bool LocalizationSupportEnabled;

  // The manager of the loaded scenes, found again when the remembered one is gone.
  static LocalizationManager* Instance();

  // Sets the folders, reads the metadata file, stores the language and
  // makes an empty English table.
  void Initialize(const std::string& langId);
  // English, then the selected language; `onComplete` may be empty.
  void StartLoadLanguageStrings(std::function<void()> onComplete);
  // Switches the selected language; `onComplete` may be empty.
  void StartSetPreferredLanguage(const std::string& langId, std::function<void()> onComplete);

  std::string GetLocalizedString(std::string_view key, std::span<const FormatArg> args = {});
  std::string GetLocalizedStringWithPreprocessing(std::string_view key, LocalizationPreprocess preprocess,
                                                  std::span<const FormatArg> args = {});

  std::string SelectedLanguage();
  // Stored in the settings store (not flushed); nothing when unchanged.
  void SetSelectedLanguage(const std::string& langId);
  const LocalizationLanguage* SelectedLocalizationLanguage();
  const std::vector<LocalizationLanguage>& BuildTimeLanguages() const { return buildTimeLanguages_; }
  bool Initialized() const { return englishStrings_.has_value(); }
  const std::filesystem::path& StringsPath() const { return stringsPath_; }
  const std::filesystem::path& DownloadedStringsPath() const { return downloadedStringsPath_; }
  const std::string& I18nVersion() const { return i18nVersion_; }
  bool IsLeftToRightLanguage();
  const LocalizationTable* GetCurrentLanguageStrings();
  // The build-time language of the device's language and region.
  const LocalizationLanguage* GetSystemLanguage() const;

  // Deliver the notices to every live localised text.
  static void BroadcastStringsLoadedMessage();
  static void BroadcastLanguageChangedMessage();

  // Reads the downloaded string file of the language off the main thread and
  // hands the table to `onComplete` on the main thread.
  Routine ReadDownloadedLanguageAsync(std::string langId, std::function<void(LocalizationTable)> onComplete);

  // One update of the selected language from the remote-assets service: a
  // file newer than the build's strings is downloaded into the download
  // folder and merged into the live tables (remote_strings_download.cpp).
  Routine DownloadStrings(std::shared_ptr<RemoteAssetsClient> client, RemoteAssetsClient::OnComplete onComplete,
                          float requestTimeout);
  // Whether a described file is worth downloading against the build's strings version.
  bool RemoteVersionIsNewer(const LocalizationInfo& info) const;

  // The text prepared for display: colour-tag quotes removed, the
  // language's support when enabled, then the case transform by the
  // language's culture (the invariant one without a language).
  static std::string PreprocessString(std::string_view text, LocalizationPreprocess preprocess,
                                      const LocalizationLanguage* language);
  static std::string RemoveUnnecessaryHtmlQuotes(std::string_view text);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void ReadLocalizationMetadata();
  Routine LoadLanguageStrings(std::function<void()> onComplete);
  Routine SetPreferredLanguage(std::string langId, std::function<void()> onComplete);
  Routine ReadLocalAndDownloadedLanguagesAsync(std::string langId, std::function<void(LocalizationTable)> onComplete);
  // The string file of a language in a folder; none, logged once per id,
  // for an id that is not a plain language id.
  std::optional<std::filesystem::path> LanguageFile(const std::filesystem::path& folder, const std::string& langId);
  std::optional<std::string> FormatText(const std::string& text, std::span<const FormatArg> args);

  std::filesystem::path stringsPath_;
  std::filesystem::path downloadedStringsPath_;
  std::string selectedLanguage_;
  std::vector<Language> rightToLeftLanguages_{Language::Arabic};
  std::optional<LocalizationTable> englishStrings_;
  std::optional<LocalizationTable> otherLanguageStrings_;
  std::string i18nVersion_ = "0.0";
  std::vector<LocalizationLanguage> buildTimeLanguages_;
  std::set<std::string, std::less<>> refusedIds_;
};

}  // namespace cv

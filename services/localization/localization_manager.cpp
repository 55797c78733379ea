/*
 * Holds the string tables of the selected language and of English and turns keys into finished
 * text. Initialize reads the metadata and selects a language, then a load routine fills the tables
 * from the packaged file and, if newer, the downloaded one. A lookup tries the selected language,
 * then English, then returns the key, and its text passes through formatting, quote removal,
 * script support and casing. Two small adapters offer the live manager to the rest of the app.
 * Reads span frames, so a finished table is stored only if its language is still the selected one.
 */
#include "services/localization/localization_manager.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "shell/device/region.h"
#include "shell/settings/env_player_prefs.h"
#include "shell/text/localization_utils.h"
#include "platform/core/console.h"
#include "platform/files/atomic_file.h"
#include "platform/files/files.h"
#include "platform/files/json.h"
#include "platform/scene/scene.h"
#include "platform/text/culture.h"
#include "platform/text/format.h"
#include "platform/text/utf16.h"
#include "services/localization/file_utils.h"
#include "services/localization/localization_support.h"
#include "services/localization/localization_wrapper.h"
#include "services/localization/localized_text.h"
#include "services/localization/strings_version.h"

namespace cv {

// While this is false, PreprocessString skips the script support step for every language.
bool LocalizationManager::LocalizationSupportEnabled = false;

namespace {

void Info(const std::string& message) { Console::Log(LocalizationManager::LogPrefix + message); }
void Warn(const std::string& message) { Console::LogWarning(LocalizationManager::LogPrefix + message); }
void Fail(const std::string& message) { Console::LogError(LocalizationManager::LogPrefix + message); }

// The app's services, forwarding to whichever manager is live.
class ManagerLocalization final : public ILocalization {
 public:
  // The manager is looked up on each call, so the adapter stays valid when managers come and go.
  // Without one, the key itself is the text.
  std::string GetLocalizedStringWithPreprocessing(std::string_view key, LocalizationPreprocess preprocess,
                                                  std::span<const FormatArg> args) override {
    if (auto* manager = LocalizationManager::Instance())
      return manager->GetLocalizedStringWithPreprocessing(key, preprocess, args);
    return std::string(key);
  }
};

// Answers without a manager too: English as the selected code, and no languages at all.
class ManagerLanguageSource final : public ILanguageSource {
 public:
  std::string SelectedLanguageCode() const override {
    auto* manager = LocalizationManager::Instance();
    return manager ? manager->SelectedLanguage() : LocalizationManager::EnglishLangId;
  }
  std::vector<LanguageInfo> BuildTimeLanguages() const override {
    std::vector<LanguageInfo> languages;
    if (auto* manager = LocalizationManager::Instance())
      for (const auto& language : manager->BuildTimeLanguages()) languages.push_back({language.Id(), language.DisplayName()});
    return languages;
  }
  bool SetSelectedLanguage(const std::string& code, std::function<void()> done) override {
    // With no manager the change is refused and done is not called, so the caller must look at the
    // result.
    if (!LocalizationManager::Instance()) return false;
    LocalizationWrapper::SetSelectedLanguage(code, std::move(done));
    return true;
  }
};

// Keeps the adapters this file installed, so OnDestroy can tell them from services installed by
// others.
struct InstalledServices {
  std::shared_ptr<ManagerLocalization> localization;
  std::shared_ptr<ManagerLanguageSource> languages;
};

InstalledServices& Services() {
  static InstalledServices services;
  return services;
}

// Caches the manager Instance found, which saves a scene search on each lookup.
Ref<LocalizationManager>& Remembered() {
  static Ref<LocalizationManager> manager;
  return manager;
}

using FileHandler = std::function<void(const std::string& text, const std::optional<std::string>& error)>;

// A key-to-text object; null reads as nothing, anything else is a failure.
std::optional<LocalizationTable> ParseTable(const std::string& text) {
  // Throws on text that is not JSON, so callers parse inside a try block.
  const Json json = Json::parse(text);
  if (json.is_null()) return std::nullopt;
  if (!json.is_object()) throw std::invalid_argument("the string file is not a JSON object");
  LocalizationTable table;
  // A value that is not a string throws and the whole file is refused; a table is never returned
  // half filled.
  for (auto it = json.begin(); it != json.end(); ++it) table[it.key()] = it.value().get<std::string>();
  return table;
}

// The first code point upper-cased, the rest as it is.
std::string UpperFirst(std::string_view text, const std::string& culture) {
  if (text.empty()) return {};
  // Works on code points because the first letter may take several bytes in UTF-8; upper-casing
  // only the first byte would break it.
  const std::u32string codePoints = ToCodePoints(text);
  std::string first;
  AppendUtf8(first, codePoints[0]);
  std::string rest;
  for (std::size_t i = 1; i < codePoints.size(); ++i) AppendUtf8(rest, codePoints[i]);
  return ToUpper(first, culture) + rest;
}

std::string CaseTransform(std::string_view text, LocalizationPreprocess preprocess, const std::string& culture) {
  switch (preprocess) {
    case LocalizationPreprocess::None: return std::string(text);
    case LocalizationPreprocess::AllUpperCase: return ToUpper(text, culture);
    case LocalizationPreprocess::AllLowerCase: return ToLower(text, culture);
    // Everything is lowered first, so "HELLO World" becomes "Hello world".
    case LocalizationPreprocess::FirstUpperCase: return UpperFirst(ToLower(text, culture), culture);
    case LocalizationPreprocess::CamelCase: {
      // Each piece between spaces gets a capital: "play NOW" becomes "Play Now". Doubled spaces
      // survive, because the empty piece between them adds nothing and each space is copied.
      const std::string lower = ToLower(text, culture);
      std::string out;
      std::size_t start = 0;
      while (true) {
        const std::size_t space = lower.find(' ', start);
        const std::size_t end = space == std::string::npos ? lower.size() : space;
        out += UpperFirst(std::string_view(lower).substr(start, end - start), culture);
        if (space == std::string::npos) break;
        out += ' ';
        start = space + 1;
      }
      return out;
    }
  }
  // Reached only by a value outside the enum, since each case above returns.
  throw std::invalid_argument("Unknown localization preprocess " + std::to_string(static_cast<int>(preprocess)));
}

}  // namespace

LocalizationManager* LocalizationManager::Instance() {
  Ref<LocalizationManager>& remembered = Remembered();
  // Searches the scene only when nothing is remembered; a null result is not kept, so the next
  // call searches again.
  if (!remembered) remembered = FindObjectOfType<LocalizationManager>();
  return remembered.Get();
}

// The adapters are made once and reused, so a second manager installs the same objects again, and
// OnDestroy can compare by address.
void LocalizationManager::Awake() {
  InstalledServices& services = Services();
  if (!services.localization) services.localization = std::make_shared<ManagerLocalization>();
  if (!services.languages) services.languages = std::make_shared<ManagerLanguageSource>();
  LocalizationService::Install(services.localization);
  LocalizationUtils::SetLanguageSource(services.languages);
}

void LocalizationManager::OnDestroy() {
  // Forgotten first, so that Instance does not hand out a manager that is going away.
  if (Remembered().Get() == this) Remembered().Reset();
  // The services stay while another manager lives.
  if (FindObjectsOfType<LocalizationManager>(true).size() > 1) return;
  InstalledServices& services = Services();
  // Removed only if they are still this file's adapters; a service someone else has installed
  // since then stays.
  if (LocalizationService::Instance() == services.localization.get()) LocalizationService::Install(nullptr);
  if (&LocalizationUtils::LanguageSource() == services.languages.get()) LocalizationUtils::SetLanguageSource(nullptr);
}

// Must run before any language is set or looked up. An empty id on a fresh manager equals the
// empty member and changes nothing, so the stored preference is then used by SelectedLanguage.
void LocalizationManager::Initialize(const std::string& langId) {
  stringsPath_ = Files::AssetsPath() / "Localization";
  downloadedStringsPath_ = Files::AppDataPath() / "RemoteLocalization";
  ReadLocalizationMetadata();
  SetSelectedLanguage(langId);
  // An empty table rather than none marks the manager as initialized: SetPreferredLanguage and the
  // lookups test for it. Until the strings are loaded, lookups return their keys.
  englishStrings_ = LocalizationTable{};
}

// Rebuilds the language list and the packaged version from the metadata file. Any failure ends in
// the one handler below, which warns and sets the version to 0.0; languages added before the
// failure stay in the list.
void LocalizationManager::ReadLocalizationMetadata() {
  buildTimeLanguages_.clear();
  try {
    std::string error;
    const std::optional<std::string> text = ReadWholeFile(stringsPath_ / MetadataFileName, &error);
    if (!text) throw std::runtime_error(error);
    const Json json = Json::parse(*text);
    if (json.is_null()) throw std::runtime_error("Failed to parse JSON file");
    // All three members must be present, although only the first two are read here.
    for (const char* member : {"build_time_languages", "zelmo_i18n_version", "using_keep_file"})
      if (!json.is_object() || !json.contains(member))
        throw std::runtime_error(std::string(MetadataFileName) + " is incomplete (missing " + member + ")");
    const Json& version = json["zelmo_i18n_version"];
    // The version may be a string or a number: both "1.5" and 1.5 give the text 1.5.
    i18nVersion_ = version.is_string() ? version.get<std::string>() : version.dump();
    for (const Json& entry : json["build_time_languages"]) {
      const std::string id = entry.get<std::string>();
      bool known = false;
      for (const LocalizationLanguage& language : LocalizationLanguage::KnownLanguages()) {
        if (!language.Matches(id)) continue;
        // A copy is needed because the known list is shared and constant. The copy takes the id
        // the build ships, so "pt-BR" becomes the Portuguese entry with the id "pt-BR".
        LocalizationLanguage copy = language;
        copy.SetLanguageId(id);
        buildTimeLanguages_.push_back(std::move(copy));
        known = true;
        break;
      }
      if (known) continue;
      // An id no known pattern accepts gets an entry of its own: "nl-BE" is shown as "nl-BE",
      // matches "^nl-BE" and uses the culture "nl". If that culture does not exist, the
      // constructor throws and the list ends here.
      const std::size_t dash = id.find('-');
      buildTimeLanguages_.emplace_back(id, Language::Unknown, id, "^" + id,
                                       dash == std::string::npos ? id : id.substr(0, dash));
    }
  } catch (const std::exception& e) {
    Warn(std::string("Failed to load ") + MetadataFileName + ": " + e.what());
    // A low version lets a downloaded file with a higher one still be merged over the packaged
    // strings.
    i18nVersion_ = "0.0";
  }
}

void LocalizationManager::StartLoadLanguageStrings(std::function<void()> onComplete) {
  StartRoutine(LoadLanguageStrings(std::move(onComplete)));
}

Routine LocalizationManager::LoadLanguageStrings(std::function<void()> onComplete) {
  Info(Format("Loading language strings for {0}", SelectedLanguage()));
  // Operands of co_await are named first (see routine.h).
  const std::string english = EnglishLangId;
  const std::function<void(LocalizationTable)> storeEnglish = [this](LocalizationTable table) {
    englishStrings_ = std::move(table);
  };
  // English is loaded whatever the selection is, because lookups fall back to it.
  co_await ReadLocalAndDownloadedLanguagesAsync(english, storeEnglish);
  // Read only after the English load, since the player may have changed the language during those
  // frames.
  const std::string selected = SelectedLanguage();
  if (selected != EnglishLangId) {
    const std::function<void(LocalizationTable)> storeOther = [this, selected](LocalizationTable table) {
      // If the selection changed during the read, this table belongs to the old language and is
      // dropped.
      if (SelectedLanguage() == selected) otherLanguageStrings_ = std::move(table);
    };
    co_await ReadLocalAndDownloadedLanguagesAsync(selected, storeOther);
  }
  if (onComplete) onComplete();
}

void LocalizationManager::StartSetPreferredLanguage(const std::string& langId, std::function<void()> onComplete) {
  StartRoutine(SetPreferredLanguage(langId, std::move(onComplete)));
}

// The id is taken by value because the routine outlives the call that started it. Each way out
// calls onComplete, including the refusal before Initialize and the case where nothing changes.
Routine LocalizationManager::SetPreferredLanguage(std::string langId, std::function<void()> onComplete) {
  if (!englishStrings_) {
    Fail("Cannot set language before initializing the lib.");
    if (onComplete) onComplete();
    co_return;
  }
  if (langId == SelectedLanguage()) {
    if (onComplete) onComplete();
    co_return;
  }
  Info(Format("Selecting language {0}", langId));
  // Selected and stored before the strings are read, so the choice holds even if the read fails.
  SetSelectedLanguage(langId);
  // Drops the old language's table at once. Until the new one arrives, lookups fall back to
  // English instead of mixing in the previous language.
  otherLanguageStrings_.reset();
  if (langId == EnglishLangId) {
    if (onComplete) onComplete();
    co_return;
  }
  const std::function<void(LocalizationTable)> store = [this, langId](LocalizationTable table) {
    // Guards against quick changes: when a second choice is made during this read, the first one's
    // late result must not overwrite it.
    if (SelectedLanguage() == langId) otherLanguageStrings_ = std::move(table);
  };
  co_await ReadLocalAndDownloadedLanguagesAsync(langId, store);
  if (onComplete) onComplete();
}

std::optional<std::filesystem::path> LocalizationManager::LanguageFile(const std::filesystem::path& folder,
                                                                       const std::string& langId) {
  if (IsPlainLanguageId(langId)) return folder / (langId + ".json");
  // The set remembers refused ids, so each is reported once even though several reads ask for the
  // same one.
  if (refusedIds_.insert(langId).second)
    Fail("Language id \"" + langId + "\" is not a plain language id; it names no string file");
  return std::nullopt;
}

// Reads the packaged file, then lays a newer downloaded file over it. The callback runs in each
// case, with an empty table when nothing could be read.
Routine LocalizationManager::ReadLocalAndDownloadedLanguagesAsync(std::string langId,
                                                                  std::function<void(LocalizationTable)> onComplete) {
  // Shared with the file handlers, which fill it while this routine is suspended.
  auto result = std::make_shared<LocalizationTable>();
  const std::optional<std::filesystem::path> packaged = LanguageFile(stringsPath_, langId);
  if (packaged) {
    const std::string path = packaged->string();
    const FileHandler read = [result, path](const std::string& text, const std::optional<std::string>& error) {
      // A packaged file that cannot be read leaves the table empty, and the downloaded file may
      // still fill it.
      if (error) return;
      try {
        if (auto table = ParseTable(text)) *result = std::move(*table);
      } catch (const std::exception& e) {
        Fail(Format("Failed to load local localization at {0}: {1}", path, e.what()));
      }
    };
    co_await FileUtils::LoadAsync(path, read);
  }
  const std::optional<std::filesystem::path> downloaded = LanguageFile(downloadedStringsPath_, langId);
  std::error_code exists;
  // Having no downloaded file is normal and is not reported. The error code form keeps a failing
  // file check from throwing.
  if (downloaded && std::filesystem::is_regular_file(*downloaded, exists)) {
    const std::string version = i18nVersion_;
    const std::string path = downloaded->string();
    const FileHandler merge = [result, version](const std::string& text, const std::optional<std::string>& error) {
      if (error) {
        Fail("Failed to load downloaded language json: " + *error);
        return;
      }
      try {
        std::optional<LocalizationTable> table = ParseTable(text);
        if (!table) return;
        const auto remote = table->find(VersionKey);
        // Without its version a downloaded file cannot be ranked against the packaged one, so it
        // is ignored as a whole.
        if (remote == table->end()) {
          Fail("Downloaded strings do not contain zelmo_i18n_version, ignoring");
          return;
        }
        // The downloaded file must be strictly newer: with 2.0 on both sides the packaged strings
        // stay.
        if (StringsVersion::Parse(version) >= StringsVersion::Parse(remote->second)) {
          Info(Format("No need to load remote strings (remote = {0}, local = {1})", remote->second, version));
          return;
        }
        // Merged key by key: a downloaded text replaces the packaged one, and keys found only in
        // the packaged file remain.
        for (auto& [key, value] : *table) (*result)[key] = std::move(value);
      } catch (const std::exception& e) {
        Fail(std::string("Failed to load downloaded language: ") + e.what());
      }
    };
    co_await FileUtils::LoadAsync(path, merge);
  }
  if (onComplete) onComplete(std::move(*result));
}

// Reads the downloaded file alone, with neither a version check nor packaged strings beneath it.
// Here a missing file is reported as a warning, and the callback then gets an empty table.
Routine LocalizationManager::ReadDownloadedLanguageAsync(std::string langId,
                                                         std::function<void(LocalizationTable)> onComplete) {
  auto result = std::make_shared<LocalizationTable>();
  if (const std::optional<std::filesystem::path> file = LanguageFile(downloadedStringsPath_, langId)) {
    const std::string path = file->string();
    const FileHandler read = [result, path](const std::string& text, const std::optional<std::string>& error) {
      if (error) {
        Warn("Failed to read downloaded JSON file " + path + ": " + *error);
        return;
      }
      try {
        if (auto table = ParseTable(text)) *result = std::move(*table);
        else Warn("Could not deserialize json, string is: " + text);
      } catch (const std::exception& e) {
        Warn("Failed to read downloaded JSON file " + path + ": " + e.what());
      }
    };
    co_await FileUtils::LoadAsync(path, read);
  }
  if (onComplete) onComplete(std::move(*result));
}

std::string LocalizationManager::SelectedLanguage() {
  // The preference is read on first use and kept in the member afterwards, so a later change made
  // directly in the store goes unnoticed.
  if (selectedLanguage_.empty())
    selectedLanguage_ = EnvPlayerPrefs::Store().GetString(KeyLocalizationSelectedLanguage, EnglishLangId);
  return selectedLanguage_;
}

void LocalizationManager::SetSelectedLanguage(const std::string& langId) {
  // Compares with the member, not the store: if nothing has been read yet, the id is written even
  // when the store already holds it.
  if (langId == selectedLanguage_) return;
  EnvPlayerPrefs::Store().SetString(KeyLocalizationSelectedLanguage, langId);
  selectedLanguage_ = langId;
}

const LocalizationLanguage* LocalizationManager::SelectedLocalizationLanguage() {
  // The pointer leads into buildTimeLanguages_ and becomes invalid when the metadata is read
  // again. It is null when no shipped pattern matches the selection.
  return FindLocalizationLanguageById(buildTimeLanguages_, SelectedLanguage());
}

bool LocalizationManager::IsLeftToRightLanguage() {
  const LocalizationLanguage* language = SelectedLocalizationLanguage();
  // A language the build does not list is treated as left to right.
  if (!language) return true;
  return std::find(rightToLeftLanguages_.begin(), rightToLeftLanguages_.end(), language->language()) ==
         rightToLeftLanguages_.end();
}

// Null means the table is not there yet. While the member is still empty, English is assumed
// without reading the stored preference.
const LocalizationTable* LocalizationManager::GetCurrentLanguageStrings() {
  if (selectedLanguage_.empty() || SelectedLanguage() == EnglishLangId)
    return englishStrings_ ? &*englishStrings_ : nullptr;
  return otherLanguageStrings_ ? &*otherLanguageStrings_ : nullptr;
}

const LocalizationLanguage* LocalizationManager::GetSystemLanguage() const {
  const std::string locale = Region::Locale();
  // Language and region are joined before matching: "pt" and "BR" give "pt-BR", which an entry
  // with the pattern "^pt" accepts.
  if (const auto* language = FindLocalizationLanguageById(buildTimeLanguages_, locale + "-" + Region::Id()))
    return language;
  // With no match, a Chinese locale falls back to the default Chinese variant and others to the
  // default language. If the build does not ship that one either, the result is null.
  const Language fallback = locale == ChineseLanguageLocale ? DefaultChineseLanguage : DefaultLanguage;
  for (const auto& language : buildTimeLanguages_)
    if (language.language() == fallback) return &language;
  return nullptr;
}

// A text whose placeholders do not fit the arguments gives no value instead of an exception, which
// lets the lookup move on to the next table.
std::optional<std::string> LocalizationManager::FormatText(const std::string& text, std::span<const FormatArg> args) {
  try {
    return FormatComposite(text, args);
  } catch (const FormatError& e) {
    Fail(Format("Format exception: {0}", e.what()));
    return std::nullopt;
  }
}

std::string LocalizationManager::GetLocalizedString(std::string_view key, std::span<const FormatArg> args) {
  return GetLocalizedStringWithPreprocessing(key, LocalizationPreprocess::None, args);
}

std::string LocalizationManager::GetLocalizedStringWithPreprocessing(std::string_view key,
                                                                     LocalizationPreprocess preprocess,
                                                                     std::span<const FormatArg> args) {
  // Before Initialize there are no tables, so the key is returned as it is.
  if (!englishStrings_) return std::string(key);
  const LocalizationLanguage* language = SelectedLocalizationLanguage();
  if (otherLanguageStrings_) {
    if (auto it = otherLanguageStrings_->find(key); it != otherLanguageStrings_->end()) {
      // A translation that cannot be formatted does not end the lookup: the English text is tried
      // next, and the key comes last, without any casing applied.
      if (auto text = FormatText(it->second, args)) return PreprocessString(*text, preprocess, language);
    }
  }
  if (auto it = englishStrings_->find(key); it != englishStrings_->end()) {
    if (auto text = FormatText(it->second, args)) return PreprocessString(*text, preprocess, language);
  }
  return std::string(key);
}

// Removes double quotes inside opening color tags only: <color="#ff0000">Say "hi" becomes
// <color=#ff0000>Say "hi", with the quotes in the visible text kept.
std::string LocalizationManager::RemoveUnnecessaryHtmlQuotes(std::string_view text) {
  constexpr std::string_view trigger = "color=\"#";
  constexpr std::string_view open = "<color=\"#";
  // Most work is skipped for a text without a quoted color value, which is copied unchanged.
  if (text.find(trigger) == std::string_view::npos) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = text.find(open, pos);
    if (start == std::string_view::npos) break;
    const std::size_t close = text.find('>', start);
    // A tag that is never closed runs to the end of the text, so the quotes after it go too.
    const std::size_t end = close == std::string_view::npos ? text.size() : close + 1;
    out.append(text.substr(pos, start - pos));
    for (char c : text.substr(start, end - start))
      if (c != '"') out.push_back(c);
    pos = end;
  }
  // Adds what follows the last tag, or the whole text when the trigger was found but no tag opens
  // with it.
  out.append(text.substr(std::min(pos, text.size())));
  return out;
}

std::string LocalizationManager::PreprocessString(std::string_view text, LocalizationPreprocess preprocess,
                                                  const LocalizationLanguage* language) {
  // Quotes go first, so the later steps see the tags in their final form. Casing comes last and
  // follows the culture of the selected language.
  std::string out = RemoveUnnecessaryHtmlQuotes(text);
  if (language && LocalizationSupportEnabled && LocalizationSupport::NeedsSupport(language->language()))
    out = LocalizationSupport::ApplyLanguageSupport(out, language->language());
  return CaseTransform(out, preprocess, language ? language->CultureInfo() : std::string());
}

void LocalizationManager::BroadcastStringsLoadedMessage() {
  // The texts are searched for at the time of the call, so they need not register with the
  // manager.
  for (LocalizedText* text : FindObjectsOfType<LocalizedText>()) text->OnLocalizationManagerStringsLoaded();
}

void LocalizationManager::BroadcastLanguageChangedMessage() {
  for (LocalizedText* text : FindObjectsOfType<LocalizedText>()) text->OnLocalizationManagerLanguageChanged();
}

}  // namespace cv

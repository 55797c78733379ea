/*
 * Keeps typed settings in one replaceable key-value store. The general getters and setters build
 * the full key with GetPrefsKey and reduce each type to what the store holds: a bool travels as an
 * int, a 64-bit number and an object as text. The named settings are thin pairs over these that
 * fix a key and a default. ParseLong and ConsumableLoadouts::FromJson turn stored text back into
 * values and answer none for bad text, so a damaged entry does not stop the caller.
 */
#include "shell/settings/env_player_prefs.h"

#include <charconv>

#include "shell/log/logger.h"
#include "platform/core/console.h"
#include "platform/files/json.h"

namespace cv {

namespace {

// The platform store is created on the first access, not at program start, and lives here until
// SetStore replaces it.
std::shared_ptr<IPrefsStore>& PrefsSlot() {
  static std::shared_ptr<IPrefsStore> store = std::make_shared<PlatformPrefsStore>();
  return store;
}

// Keys of the table; their texts are part of the stored format.
constexpr const char* kAutoCalibrateGyro = "settings.autoCalibrateGyro";
constexpr const char* kInvertYAxis = "settings.invertYAxis";
// The stored text differs from the constant's name. The constant may be renamed freely, but with
// another text a saved choice would no longer be found and the default would be read.
constexpr const char* kThurstLevel = "settings.springThrustLever";
constexpr const char* kDisplayMatchPing = "settings.displayMatchPing";
constexpr const char* kControlScheme = "settings.controlScheme";
constexpr const char* kGameplayRegion = "settings.gameplayRegion";
constexpr const char* kRadarType = "settings.radarType";
constexpr const char* kSoundsOn = "settings.soundsOn";
constexpr const char* kMusicOn = "settings.musicOn";
constexpr const char* kGraphicsLevel = "settings.graphicsLevel";
constexpr const char* kTargetFramerate = "settings.targetFramerate";
constexpr const char* kAppleConnected = "settings.appleConnected";
constexpr const char* kGoogleConnected = "settings.googleConnected";
constexpr const char* kFacebookConnected = "settings.fbConnected";
constexpr const char* kPlayerId = "playerId";
constexpr const char* kHasShownChangeName = "hasShownChangeName";
constexpr const char* kFinishedOfflineTutorial = "tutorial.finishedOfflineTutorial";
constexpr const char* kLastSeenChatMessageTimestamp = "chat.lastSeenChatMessageTimestamp";
constexpr const char* kChatDisclaimerSeen = "chat.chatDisclaimerSeenKey";
constexpr const char* kLastConsumablesReminder = "reminders.lastConsumablesReminder";
constexpr const char* kConsumableLoadouts = "consumablesLoadout";
// This key and the two below go to the store as they stand, without GetPrefsKey, so their values
// do not depend on the environment.
constexpr const char* kWonLastBattle = "wonLastBattle";
constexpr const char* kRatingViewDisplayedTimes = "ratingViewDisplayedTimes";
constexpr const char* kQuestsLastDate = "questsLastDate";

}  // namespace

std::optional<std::int64_t> ParseLong(std::string_view text) {
  std::int64_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars accepts a leading minus but no plus, so a plus is stepped over here. The first
  // test keeps empty text from being read.
  if (first != last && *first == '+') ++first;
  auto [ptr, ec] = std::from_chars(first, last, value);
  // The whole text must be used up: "12a" stops at the "a" and is refused. The error code covers
  // text without digits and numbers beyond 64 bits, such as 9223372036854775808.
  if (ec != std::errc() || ptr != last || first == last) return std::nullopt;
  return value;
}

// The keys written here are the ones FromJson looks up, so both must change together, and a
// renamed key would leave that list empty when older text is read.
std::string ConsumableLoadouts::ToJson() const {
  OrderedJson j;
  j["Missiles"] = Missiles;
  j["Countermeasures"] = Countermeasures;
  j["Enhancements"] = Enhancements;
  return j.dump();
}

std::optional<ConsumableLoadouts> ConsumableLoadouts::FromJson(std::string_view text) {
  // The last argument turns parse exceptions off; bad text yields a discarded value, which the
  // next test catches together with valid JSON that is not an object, such as "[]".
  auto j = Json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    // The stored text goes in as an argument because its own braces would be taken for
    // placeholders in a message.
    Logger::Error("[EnvPlayerPrefs] Stored loadouts are not a JSON object: {0}", std::string(text));
    return std::nullopt;
  }
  ConsumableLoadouts out;
  try {
    // A missing key leaves its list empty, so "{}" gives three empty lists. Without the contains
    // test, the index would insert a null and the conversion to a list would throw.
    if (j.contains("Missiles")) out.Missiles = j["Missiles"].get<std::vector<std::string>>();
    if (j.contains("Countermeasures")) out.Countermeasures = j["Countermeasures"].get<std::vector<std::string>>();
    if (j.contains("Enhancements")) out.Enhancements = j["Enhancements"].get<std::vector<std::string>>();
  } catch (const Json::exception& e) {
    // A value of the wrong type, such as a number in place of a list, refuses the whole object;
    // lists already read are dropped with it.
    Logger::Error("[EnvPlayerPrefs] Stored loadouts are malformed: {0}", e.what());
    return std::nullopt;
  }
  return out;
}

void EnvPlayerPrefs::SetStore(std::shared_ptr<IPrefsStore> store) {
  // The old store is not saved before it is let go, so raw-key writes still waiting there need a
  // Save first.
  PrefsSlot() = store ? std::move(store) : std::make_shared<PlatformPrefsStore>();
}

// The reference holds only as long as the store does, and SetStore may release it. The methods
// here fetch it anew for each call instead of keeping it.
IPrefsStore& EnvPlayerPrefs::Store() { return *PrefsSlot(); }

std::string EnvPlayerPrefs::EnvironmentName(EnvironmentType type) {
  switch (type) {
    case EnvironmentType::Production: return "Production";
    case EnvironmentType::Staging: return "Staging";
    case EnvironmentType::Local: return "Local";
  }
  // Reached only by a value outside the enumerators, for example one cast from a number.
  return "Production";
}

// The choice written under EnvKey is never read back: keys always live under
// Production.
std::string EnvPlayerPrefs::GetEnvironment() { return EnvironmentName(EnvironmentType::Production); }

// For example, "settings.soundsOn" becomes "CV.Production.settings.soundsOn".
std::string EnvPlayerPrefs::GetPrefsKey(std::string_view key) {
  std::string full = Prefix;
  full += ".";
  full += GetEnvironment();
  full += ".";
  full += key;
  return full;
}

std::int32_t EnvPlayerPrefs::GetInt(std::string_view key, std::int32_t defaultValue) {
  return Store().GetInt(GetPrefsKey(key), defaultValue);
}
void EnvPlayerPrefs::SetInt(std::string_view key, std::int32_t value) {
  Store().SetInt(GetPrefsKey(key), value);
  Store().Save();
}
float EnvPlayerPrefs::GetFloat(std::string_view key, float defaultValue) {
  return Store().GetFloat(GetPrefsKey(key), defaultValue);
}
void EnvPlayerPrefs::SetFloat(std::string_view key, float value) {
  Store().SetFloat(GetPrefsKey(key), value);
  Store().Save();
}
std::string EnvPlayerPrefs::GetString(std::string_view key, const std::string& defaultValue) {
  return Store().GetString(GetPrefsKey(key), defaultValue);
}
void EnvPlayerPrefs::SetString(std::string_view key, const std::string& value) {
  Store().SetString(GetPrefsKey(key), value);
  Store().Save();
}
std::int64_t EnvPlayerPrefs::GetLong(std::string_view key, std::int64_t defaultValue) {
  // The default is handed over as text too, so a missing key parses back to the same number.
  const std::string text = Store().GetString(GetPrefsKey(key), std::to_string(defaultValue));
  // Only decimal text is ever written; anything else reads as the default.
  return ParseLong(text).value_or(defaultValue);
}
// SetInt holds only 32 bits, so the number is kept as text; SetString also does the flush.
void EnvPlayerPrefs::SetLong(std::string_view key, std::int64_t value) { SetString(key, std::to_string(value)); }
bool EnvPlayerPrefs::GetBool(std::string_view key, bool defaultValue) {
  // Only a stored 1 is true. Any other stored number reads as false, even when the default is
  // true, because the default stands in only for a missing key.
  return GetInt(key, defaultValue ? 1 : 0) == 1;
}
void EnvPlayerPrefs::SetBool(std::string_view key, bool value) { SetInt(key, value ? 1 : 0); }
bool EnvPlayerPrefs::HasKey(std::string_view key) { return Store().HasKey(GetPrefsKey(key)); }
void EnvPlayerPrefs::DeleteKey(std::string_view key) {
  Store().DeleteKey(GetPrefsKey(key));
  Store().Save();
}
void EnvPlayerPrefs::Save() { Store().Save(); }
void EnvPlayerPrefs::ResetEnvironment() {
  Store().DeleteAll();
  Store().Save();
}
void EnvPlayerPrefs::SwitchEnvironment(EnvironmentType type) { SwitchEnvironment(EnvironmentName(type)); }
void EnvPlayerPrefs::SwitchEnvironment(const std::string& name) {
  // Written under the bare EnvKey, since SetString would put an environment name into the key
  // itself. The name is stored without a check against EnvironmentType.
  Store().SetString(EnvKey, name);
  Store().Save();
  Console::Log("Environment switched to: " + name);
}

// In the pairs from here on, the getter alone decides what an unset value means. Getter and setter
// must share the same key constant and type, or a written value would not be read back.
bool EnvPlayerPrefs::AutoCalibrateGyro() { return GetBool(kAutoCalibrateGyro, false); }
void EnvPlayerPrefs::SetAutoCalibrateGyro(bool v) { SetBool(kAutoCalibrateGyro, v); }
bool EnvPlayerPrefs::InvertYAxis() { return GetBool(kInvertYAxis, false); }
void EnvPlayerPrefs::SetInvertYAxis(bool v) { SetBool(kInvertYAxis, v); }
// A bool in spite of its name: the store holds 0 or 1, not a degree.
bool EnvPlayerPrefs::ThurstLevel() { return GetBool(kThurstLevel, false); }
void EnvPlayerPrefs::SetThurstLevel(bool v) { SetBool(kThurstLevel, v); }
bool EnvPlayerPrefs::DisplayMatchPing() { return GetBool(kDisplayMatchPing, false); }
void EnvPlayerPrefs::SetDisplayMatchPing(bool v) { SetBool(kDisplayMatchPing, v); }
std::int32_t EnvPlayerPrefs::ControlScheme() { return GetInt(kControlScheme, 0); }
void EnvPlayerPrefs::SetControlScheme(std::int32_t v) { SetInt(kControlScheme, v); }
// A missing key reads as 2, so a result of 0 means that 0 was stored.
std::int32_t EnvPlayerPrefs::GameplayRegion() { return GetInt(kGameplayRegion, 2); }
void EnvPlayerPrefs::SetGameplayRegion(std::int32_t v) { SetInt(kGameplayRegion, v); }
std::int32_t EnvPlayerPrefs::RadarType() { return GetInt(kRadarType, 0); }
void EnvPlayerPrefs::SetRadarType(std::int32_t v) { SetInt(kRadarType, v); }
bool EnvPlayerPrefs::SoundsOn() { return GetBool(kSoundsOn, true); }
void EnvPlayerPrefs::SetSoundsOn(bool v) { SetBool(kSoundsOn, v); }
bool EnvPlayerPrefs::MusicOn() { return GetBool(kMusicOn, true); }
void EnvPlayerPrefs::SetMusicOn(bool v) { SetBool(kMusicOn, v); }
// The default of -1 lets a caller tell a missing key from a stored 0, as long as -1 itself is not
// stored.
std::int32_t EnvPlayerPrefs::GraphicsLevel() { return GetInt(kGraphicsLevel, -1); }
void EnvPlayerPrefs::SetGraphicsLevel(std::int32_t v) { SetInt(kGraphicsLevel, v); }
std::int32_t EnvPlayerPrefs::TargetFramerate() { return GetInt(kTargetFramerate, 60); }
void EnvPlayerPrefs::SetTargetFramerate(std::int32_t v) { SetInt(kTargetFramerate, v); }
bool EnvPlayerPrefs::AppleConnected() { return GetBool(kAppleConnected, false); }
void EnvPlayerPrefs::SetAppleConnected(bool v) { SetBool(kAppleConnected, v); }
bool EnvPlayerPrefs::GoogleConnected() { return GetBool(kGoogleConnected, false); }
void EnvPlayerPrefs::SetGoogleConnected(bool v) { SetBool(kGoogleConnected, v); }
bool EnvPlayerPrefs::FacebookConnected() { return GetBool(kFacebookConnected, false); }
void EnvPlayerPrefs::SetFacebookConnected(bool v) { SetBool(kFacebookConnected, v); }
// An unset id and a stored empty one look the same here; HasKey can tell them apart.
std::string EnvPlayerPrefs::PlayerId() { return GetString(kPlayerId, ""); }
void EnvPlayerPrefs::SetPlayerId(const std::string& v) { SetString(kPlayerId, v); }
bool EnvPlayerPrefs::HasShownChangeName() { return GetBool(kHasShownChangeName, false); }
void EnvPlayerPrefs::SetHasShownChangeName(bool v) { SetBool(kHasShownChangeName, v); }
bool EnvPlayerPrefs::FinishedOfflineTutorial() { return GetBool(kFinishedOfflineTutorial, false); }
void EnvPlayerPrefs::SetFinishedOfflineTutorial(bool v) { SetBool(kFinishedOfflineTutorial, v); }
std::int64_t EnvPlayerPrefs::LastSeenChatMessageTimestamp() { return GetLong(kLastSeenChatMessageTimestamp, 0); }
void EnvPlayerPrefs::SetLastSeenChatMessageTimestamp(std::int64_t v) { SetLong(kLastSeenChatMessageTimestamp, v); }
bool EnvPlayerPrefs::ChatDisclaimerSeen() { return GetBool(kChatDisclaimerSeen, false); }
void EnvPlayerPrefs::SetChatDisclaimerSeen(bool v) { SetBool(kChatDisclaimerSeen, v); }
std::int64_t EnvPlayerPrefs::LastConsumablesReminderTimestamp() { return GetLong(kLastConsumablesReminder, 0); }
void EnvPlayerPrefs::SetLastConsumablesReminderTimestamp(std::int64_t v) { SetLong(kLastConsumablesReminder, v); }
// Inside the class this name means the method, so the struct has to be written with cv::. The
// result is none when the key is missing, the text is empty or FromJson refuses it.
std::optional<cv::ConsumableLoadouts> EnvPlayerPrefs::ConsumableLoadouts() {
  return GetObject<cv::ConsumableLoadouts>(kConsumableLoadouts);
}
void EnvPlayerPrefs::SetConsumableLoadouts(const cv::ConsumableLoadouts& v) { SetObject(kConsumableLoadouts, v); }

// Follows the rule of GetBool, where only 1 is true, but goes straight to the store to avoid the
// prefixed key.
bool EnvPlayerPrefs::WonLastBattle() { return Store().GetInt(kWonLastBattle, 0) == 1; }
void EnvPlayerPrefs::SetWonLastBattle(bool v) { Store().SetInt(kWonLastBattle, v ? 1 : 0); }
std::int32_t EnvPlayerPrefs::TimesDisplayedRatingView() { return Store().GetInt(kRatingViewDisplayedTimes, 0); }
void EnvPlayerPrefs::SetTimesDisplayedRatingView(std::int32_t v) { Store().SetInt(kRatingViewDisplayedTimes, v); }
std::int64_t EnvPlayerPrefs::QuestLastDateSeen() {
  // The fallback covers two cases: "0" stands in for a missing key, and value_or(0) for text that
  // is not a number. A caller cannot tell either from a stored 0.
  return ParseLong(Store().GetString(kQuestsLastDate, "0")).value_or(0);
}
void EnvPlayerPrefs::SetQuestLastDateSeen(std::int64_t v) { Store().SetString(kQuestsLastDate, std::to_string(v)); }

}  // namespace cv

#pragma once
// The client's only access to the persistent settings store. Every key of the
// game is "CV" + "." + environment + "." + key; a few keys are used raw.
// Schemed writes flush at once; raw writes reach storage at the next flush
// (any schemed write, or Save). Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/settings/prefs_store.h"

namespace cv {

// The consumables cache's loadouts: one consumable id per loadout slot.
struct ConsumableLoadouts {
  std::vector<std::string> Missiles;
  std::vector<std::string> Countermeasures;
  std::vector<std::string> Enhancements;

  std::string ToJson() const;
  // None for text that is not such an object.
  static std::optional<ConsumableLoadouts> FromJson(std::string_view text);
  friend bool operator==(const ConsumableLoadouts&, const ConsumableLoadouts&) = default;
};

class EnvPlayerPrefs {
 public:
  enum class EnvironmentType { Production = 0, Staging = 1, Local = 2 };
  static constexpr const char* Prefix = "CV";
  static constexpr const char* EnvKey = "CV.AppEnv";

  // The store behind the facade: the platform's settings file unless replaced;
  // none puts the platform's back.
  static void SetStore(std::shared_ptr<IPrefsStore> store);
  static IPrefsStore& Store();

  static std::string GetEnvironment();
  static std::string GetPrefsKey(std::string_view key);
  static std::string EnvironmentName(EnvironmentType type);

  static std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
  static void SetInt(std::string_view key, std::int32_t value);
  static float GetFloat(std::string_view key, float defaultValue = 0);
  static void SetFloat(std::string_view key, float value);
  static std::string GetString(std::string_view key, const std::string& defaultValue = "");
  static void SetString(std::string_view key, const std::string& value);
  static std::int64_t GetLong(std::string_view key, std::int64_t defaultValue = 0);
  static void SetLong(std::string_view key, std::int64_t value);
  static bool GetBool(std::string_view key, bool defaultValue);
  static void SetBool(std::string_view key, bool value);
  // T provides ToJson() and static FromJson(text) -> optional<T>.
  template <typename T>
  static std::optional<T> GetObject(std::string_view key);
  template <typename T>
  static void SetObject(std::string_view key, const T& object) {
    SetString(key, object.ToJson());
  }
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void Save();
  // Deletes every key of the store, schemed and raw, of every environment.
  static void ResetEnvironment();
  static void SwitchEnvironment(EnvironmentType type);
  static void SwitchEnvironment(const std::string& name);

  // Named settings.
  static bool AutoCalibrateGyro();
  static void SetAutoCalibrateGyro(bool value);
  static bool InvertYAxis();
  static void SetInvertYAxis(bool value);
  static bool ThurstLevel();
  static void SetThurstLevel(bool value);
  static bool DisplayMatchPing();
  static void SetDisplayMatchPing(bool value);
  static std::int32_t ControlScheme();
  static void SetControlScheme(std::int32_t value);
  static std::int32_t GameplayRegion();
  static void SetGameplayRegion(std::int32_t value);
  static std::int32_t RadarType();
  static void SetRadarType(std::int32_t value);
  static bool SoundsOn();
  static void SetSoundsOn(bool value);
  static bool MusicOn();
  static void SetMusicOn(bool value);
  static std::int32_t GraphicsLevel();
  static void SetGraphicsLevel(std::int32_t value);
  static std::int32_t TargetFramerate();
  static void SetTargetFramerate(std::int32_t value);
  static bool AppleConnected();
  static void SetAppleConnected(bool value);
  static bool GoogleConnected();
  static void SetGoogleConnected(bool value);
  static bool FacebookConnected();
  static void SetFacebookConnected(bool value);
  static std::string PlayerId();
  static void SetPlayerId(const std::string& value);
  static bool HasShownChangeName();
  static void SetHasShownChangeName(bool value);
  static bool FinishedOfflineTutorial();
  static void SetFinishedOfflineTutorial(bool value);
  static std::int64_t LastSeenChatMessageTimestamp();
  static void SetLastSeenChatMessageTimestamp(std::int64_t value);
  static bool ChatDisclaimerSeen();
  static void SetChatDisclaimerSeen(bool value);
  static std::int64_t LastConsumablesReminderTimestamp();
  static void SetLastConsumablesReminderTimestamp(std::int64_t value);
  static std::optional<cv::ConsumableLoadouts> ConsumableLoadouts();
  static void SetConsumableLoadouts(const cv::ConsumableLoadouts& value);
  // Raw keys: no prefix, no environment, no flush at the write.
  static bool WonLastBattle();
  static void SetWonLastBattle(bool value);
  static std::int32_t TimesDisplayedRatingView();
  static void SetTimesDisplayedRatingView(std::int32_t value);
  static std::int64_t QuestLastDateSeen();
  static void SetQuestLastDateSeen(std::int64_t value);
};

template <typename T>
std::optional<T> EnvPlayerPrefs::GetObject(std::string_view key) {
  const std::string text = GetString(key, "");
  if (text.empty()) return std::nullopt;
  return T::FromJson(text);
}

// Decimal text of a signed 64-bit number; none for anything else.
std::optional<std::int64_t> ParseLong(std::string_view text);

}  // namespace cv

#pragma once
// Inline icon tags of the text renderer's sprite set.
#include <string>
#include <string_view>

#include "shell/text/color_utils.h"

namespace cv {

class TextUtils {
 public:
  static constexpr const char* IconAim = "icon-aim";
  static constexpr const char* IconDeath = "icon-death";
  static constexpr const char* IconGas = "icon-gas";
  static constexpr const char* IconSoft = "icon-soft";
  static constexpr const char* IconHard = "icon-hard";
  static constexpr const char* IconMissile = "icon-missile";
  static constexpr const char* IconScore = "icon-score";
  static constexpr const char* IconLock = "icon-lock";
  static constexpr const char* IconObjective = "icon-objective";
  static constexpr const char* IconHeart = "icon-heart";
  static constexpr const char* IconRanking = "icon-ranking";
  static constexpr const char* IconAircraft = "icon-aircraft";
  static constexpr const char* IconUpgrade = "icon-upgrade";
  static constexpr const char* IconStore = "icon-store";
  static constexpr const char* IconMachineGun = "icon-machinegun";
  static constexpr const char* IconClock = "icon-clock";
  static constexpr const char* IconLootbox = "icon-chest";
  static constexpr const char* IconQuests = "icon-quests";
  static constexpr const char* IconClan = "icon-clan";
  static constexpr const char* IconCustomizations = "icon-custom";
  static constexpr const char* IconChat = "icon-chat";
  static constexpr const char* IconHonor = "icon-honor";
  static constexpr const char* IconMembers = "icon-members";

  // <sprite name="NAME"> or, tinted, <sprite name="NAME" tint=1>.
  static std::string GetIconMesh(std::string_view name, bool tint = false);
  // <sprite name="NAME" color=#RRGGBB>
  static std::string GetIconMeshWithColor(std::string_view name, const Color& color);
  // The text shown as typed inside rich-text markup: a name or description
  // from the backend can never restyle the label holding it. Each '<' is
  // wrapped in <noparse>, so text without one comes back unchanged.
  static std::string Literal(std::string_view text);
  // The hard-currency icon for exactly "hard", the soft one for anything else.
  static std::string GetCurrencyIcon(std::string_view type);
};

}  // namespace cv

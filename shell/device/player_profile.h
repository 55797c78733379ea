#pragma once
// The player id shared with the maker's modules, kept in the settings store
// under a raw key. An id can be replaced but not cleared.
#include <string>

#include "platform/core/event.h"

namespace cv {

class PlayerInfo {
 public:
  explicit PlayerInfo(std::string key) : Key(std::move(key)) {}
  const std::string Key;
  Event<const std::string&> Changed;

  const std::string& Info();
  // Ignores the empty text and the current value; otherwise stores, flushes
  // and raises Changed.
  void SetInfo(const std::string& value);
  // Forgets the cached text (tests; a store that was replaced).
  void Forget() { currentInfo_.clear(); }

 private:
  std::string currentInfo_;
};

class PlayerProfile {
 public:
  static constexpr const char* PlayerIdKey = "Zelmo.Core.PlayerProfile.PlayerId";
  static std::string PlayerId();
  static void SetPlayerId(const std::string& id);
  static Event<const std::string&>& PlayerIdChanged();
  static PlayerInfo& playerId();
};

}  // namespace cv

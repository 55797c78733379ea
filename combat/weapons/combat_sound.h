#pragma once
// The sound gate the weapons post through: effects ("play_sfx…") stay
// silent while the player's sound effects are off, music ("play_mx…") while
// music is off.
#include <string_view>

#include "app/settings/settings.h"
#include "platform/audio/sound_engine.h"

namespace cv {

inline void PlayCombatSound(std::string_view eventId, GameObject* source) {
  if (!Settings::SoundsOn && eventId.find("play_sfx") != std::string_view::npos) return;
  if (!Settings::MusicOn && eventId.find("play_mx") != std::string_view::npos) return;
  SoundEngine::PostEvent(eventId, source);
}

}  // namespace cv

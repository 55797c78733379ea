#pragma once
// The single entry for sound. Every sound is a named event of the sound
// engine; PlaySound drops the ones the player's options switch off:
// "play_sfx" events obey SoundsOn, "play_mx" events MusicOn. Stop and voice
// events always pass, so whatever started can always be stopped.
#include <string_view>

#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class AudioManager : public Component {
 public:
  static constexpr const char* MusicHangar = "play_mx_ph_menu";
  static constexpr const char* StopMusicHangar = "stop_mx_ph_menu";
  static constexpr const char* VoiceChangeName = "play_vo_ph_radio_yourname";
  static constexpr const char* SfxLockOn = "play_sfx_ph_ui_lock_on";
  static constexpr const char* SfxMissileClose = "play_sfx_ph_ui_missile_close";
  static constexpr const char* StopSfxMissileClose = "stop_sfx_ph_ui_missile_close";
  static constexpr const char* SfxMissileFar = "play_sfx_ph_ui_missile_far";
  static constexpr const char* StopSfxMissileFar = "stop_sfx_ph_ui_missile_far";
  static constexpr const char* SfxMachineGunLoop = "play_sfx_ph_machine_gun_loop";
  static constexpr const char* SfxMachineGunEnd = "play_sfx_ph_machine_gun_end";
  static constexpr const char* SfxMissileLoop = "play_sfx_ph_missile_loop";
  static constexpr const char* StopSfxMissileLoop = "stop_sfx_ph_missile_loop";
  static constexpr const char* SfxExplosion = "play_sfx_ph_explosion";
  static constexpr const char* SfxHit = "play_sfx_ph_hit";

  static bool CanPlaySfx();
  static bool CanPlayMusic();
  // Finds the sound manager among the loaded scenes and keeps it.
  static void Initialize();
  static AudioManager* instance() { return instance_.Get(); }
  // Posts the event on `source`, or on the sound manager's object when none
  // is given; with neither, or when the options switch it off, drops it.
  static void PlaySound(std::string_view eventId, GameObject* source = nullptr);

 private:
  static inline Ref<AudioManager> instance_;
};

}  // namespace cv

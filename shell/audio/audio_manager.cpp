#include "shell/audio/audio_manager.h"

#include "shell/settings/settings.h"
#include "platform/audio/sound_engine.h"
#include "platform/scene/scene.h"

namespace cv {

bool AudioManager::CanPlaySfx() { return Settings::SoundsOn; }

bool AudioManager::CanPlayMusic() { return Settings::MusicOn; }

void AudioManager::Initialize() { instance_ = FindObjectOfType<AudioManager>(); }

void AudioManager::PlaySound(std::string_view eventId, GameObject* source) {
  if (eventId.find("play_sfx") != std::string_view::npos && !CanPlaySfx()) return;
  if (eventId.find("play_mx") != std::string_view::npos && !CanPlayMusic()) return;
  // Only a sound without a source needs the manager: the server has none, and
  // searching the scene for it on every shot cost it dearly.
  if (!source && !instance_) Initialize();
  GameObject* target = source ? source : (instance_ ? instance_->gameObject() : nullptr);
  if (!target) return;
  SoundEngine::PostEvent(eventId, target);
}

}  // namespace cv

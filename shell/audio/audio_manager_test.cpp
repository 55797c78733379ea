/*
 * Checks which events PlaySound lets through under the sound and music options, and which object
 * it posts them on. A recording sink captures the events, and the scene Boot supplies the
 * AudioManager used when no source is given. Options, sink and scene registrations are static
 * state, so TearDown resets them between tests.
 */
#include "shell/audio/audio_manager.h"

#include <gtest/gtest.h>

#include "shell/settings/settings.h"
#include "platform/audio/sound_engine.h"
#include "platform/scene/engine.h"

namespace cv {
namespace {

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SoundEngine::SetSink(sink);
    SceneManager::RegisterScene("Boot", [](Scene& scene) {
      scene.CreateGameObject("Audio")->AddComponent<AudioManager>();
    });
    SceneManager::LoadScene("Boot");
  }
  void TearDown() override {
    SoundEngine::SetSink(nullptr);
    SceneManager::UnregisterAll();
    Settings::SoundsOn = true;
    Settings::MusicOn = true;
  }
  // Members are constructed before SetUp runs, so the runtime and the sink exist when the scene
  // loads.
  Runtime runtime;
  std::shared_ptr<RecordingSoundSink> sink = std::make_shared<RecordingSoundSink>();
};

TEST_F(AudioTest, GateTable) {
  struct Case {
    bool sounds, music;
    const char* event;
    bool posted;
  };
  // The hangar music follows the music option alone: the first row drops it with music off, the
  // seventh posts it with sounds off. Stop and voice names contain neither tested substring.
  const Case cases[] = {
      {true, false, AudioManager::MusicHangar, false},
      {true, false, AudioManager::StopMusicHangar, true},
      {true, false, AudioManager::SfxHit, true},
      {false, true, AudioManager::SfxLockOn, false},
      {false, true, AudioManager::StopSfxMissileLoop, true},
      {false, true, AudioManager::VoiceChangeName, true},
      {false, true, AudioManager::MusicHangar, true},
      {false, false, AudioManager::VoiceChangeName, true},
      {false, false, "custom_play_sfx_x", false},  // a plain substring test
      {true, true, AudioManager::SfxExplosion, true},
  };
  for (const auto& c : cases) {
    Settings::SoundsOn = c.sounds;
    Settings::MusicOn = c.music;
    // Events accumulate in the sink, so without this the count would include earlier rows.
    sink->Clear();
    AudioManager::PlaySound(c.event);
    EXPECT_EQ(sink->Events().size(), c.posted ? 1u : 0u) << c.event << " sounds=" << c.sounds << " music=" << c.music;
  }
}

TEST_F(AudioTest, EventPlaysOnTheSourceElseOnTheManagersObject) {
  auto* jet = GameObject::Create("Jet");
  AudioManager::PlaySound(AudioManager::SfxMissileLoop, jet);
  AudioManager::PlaySound(AudioManager::MusicHangar);
  auto events = sink->Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].source, jet);
  ASSERT_NE(AudioManager::instance(), nullptr);
  EXPECT_EQ(events[1].source, AudioManager::instance()->gameObject());
  EXPECT_EQ(events[1].name, "play_mx_ph_menu");
}

TEST_F(AudioTest, WithoutManagerOrSourceTheEventIsDropped) {
  SceneManager::RegisterScene("Empty", [](Scene&) {});
  SceneManager::LoadScene("Empty");
  runtime.Step(0.016);
  // A stop event passes both option checks, so only the lack of a target can drop it. The same
  // event with a source is then posted.
  AudioManager::PlaySound(AudioManager::StopMusicHangar);
  EXPECT_TRUE(sink->Events().empty());
  AudioManager::PlaySound(AudioManager::StopMusicHangar, GameObject::Create("Jet"));
  EXPECT_EQ(sink->Names(), (std::vector<std::string>{"stop_mx_ph_menu"}));
}

}  // namespace
}  // namespace cv

#pragma once
// Small game rules shared by the match side and the client: the bot
// nicknames, the pilot name for a new player, the thrust clamp of an
// aircraft's top speed and clearing a scene node.
#include <span>
#include <string>

namespace cv {

class Transform;

class GameUtils {
 public:
  static constexpr float KilometersHourToMetersSecond = 0.27f;  // not 1/3.6: the tuning is built on it
  static constexpr float GameSpeedSlowdownFactor = 0.46f;
  static constexpr float DefaultDrag = 0.05f;

  // The built-in nicknames; some repeat so that they are drawn more often.
  static std::span<const char* const> randomNames();
  // A uniform entry of randomNames by the runtime's global random generator.
  static std::string GetRandomBotName();
  // "Pilot" and a number from 1000000 to 9999998.
  static std::string GenerateRandomName();

  // Speed (km/h) x 0.27 x 0.46 x 0.05 / 0.95, left to right in single
  // precision: the device and the server compare the result bit for bit.
  static float MaxVelocityToJetThrustClamp(float value) {
    float r = value * KilometersHourToMetersSecond;
    r = r * GameSpeedSlowdownFactor;
    r = r * DefaultDrag;
    return r / (1.0f - DefaultDrag);
  }

  // Destroys every live direct child (at the end of the frame, as every destruction).
  static void DestroyAllChildren(Transform* parent);
};

}  // namespace cv

#pragma once
// An authored timeline: a few tracks laid out over a duration, played by the
// frame loop with the scaled frame time.
//
//   stopped --Play()--> playing --time reaches duration--> stopped (raises stopped)
//                          |                                 (wrap None)
//                          +--Stop()--> stopped (raises stopped)
//
// With wrap Loop the time starts over at the end and the timeline never stops
// by itself; with Hold it stays on its last frame, playing, until stopped.
// SetTime moves the play head; a timeline set to its duration reaches its end
// on the next frame. Tracks hold Refs, so a copied template animates its own
// objects.
#include <vector>

#include "platform/core/event.h"
#include "platform/math/animation_curve.h"
#include "platform/math/vector3.h"
#include "platform/scene/component.h"
#include "platform/scene/object.h"

namespace cv {

class CanvasGroup;
class GameObject;
class Transform;

class PlayableDirector final : public Component {
 public:
  enum class WrapMode { None, Hold, Loop };
  enum class TransformProperty { LocalPosition, LocalScale, LocalEulerAngles };

  // The object is active from `start` (inclusive) to `end` (exclusive) and
  // inactive outside, while the timeline is evaluated.
  struct ActivationTrack {
    Ref<GameObject> target;
    float start = 0.0f;
    float end = 0.0f;
  };
  // From `from` to `to` between `start` and `end`, eased by `curve` (progress
  // 0..1 to 0..1; linear without keys); held outside.
  struct TransformTrack {
    Ref<Transform> target;
    TransformProperty property = TransformProperty::LocalScale;
    float start = 0.0f;
    float end = 0.0f;
    Vector3 from;
    Vector3 to;
    AnimationCurve curve;
  };
  struct AlphaTrack {
    Ref<CanvasGroup> target;
    float start = 0.0f;
    float end = 0.0f;
    float from = 0.0f;
    float to = 1.0f;
  };

  WrapMode wrapMode = WrapMode::None;
  std::vector<ActivationTrack> activationTracks;
  std::vector<TransformTrack> transformTracks;
  std::vector<AlphaTrack> alphaTracks;

  // The authored length; without one, the latest end of a track.
  void SetDuration(double seconds) { duration_ = seconds; }
  double duration() const;
  double time() const { return time_; }
  void SetTime(double seconds) { time_ = seconds < 0.0 ? 0.0 : seconds; }
  bool IsPlaying() const { return playing_; }

  // From the current time (0 unless set), evaluated at once.
  void Play();
  // Back to time 0; raises stopped when it was playing.
  void Stop();
  // Applies the tracks at the current time.
  void Evaluate();

  Event<PlayableDirector&> stopped;

 protected:
  void Update() override;

 private:
  double duration_ = -1.0;
  double time_ = 0.0;
  bool playing_ = false;
};

}  // namespace cv

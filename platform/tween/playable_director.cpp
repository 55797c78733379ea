/*
 * Keeps a play head in time_ and writes the state the tracks have at that moment to their targets.
 * Update advances the head while playing and lets Evaluate apply it; Evaluate reads time_ without
 * changing it, so it can also be called on a stopped timeline. Once the head reaches the duration,
 * the wrap mode picks what follows.
 */
#include "platform/tween/playable_director.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/transform.h"
#include "platform/ui/canvas.h"

namespace cv {
namespace {

// 0 before start, 1 from end on; a track of no length jumps at its start.
float Progress(double time, float start, float end) {
  if (time < start) return 0.0f;
  // The length test also guards the division: a track with start and end both at 2 gives 1 from
  // time 2 on.
  if (end <= start || time >= end) return 1.0f;
  return static_cast<float>((time - start) / (end - start));
}

}  // namespace

double PlayableDirector::duration() const {
  // Negative means no authored length; a set length of 0 counts and ends on the first Update.
  if (duration_ >= 0.0) return duration_;
  double latest = 0.0;
  for (const auto& t : activationTracks) latest = std::max<double>(latest, t.end);
  for (const auto& t : transformTracks) latest = std::max<double>(latest, t.end);
  for (const auto& t : alphaTracks) latest = std::max<double>(latest, t.end);
  return latest;
}

void PlayableDirector::Play() {
  playing_ = true;
  Evaluate();
}

void PlayableDirector::Stop() {
  const bool wasPlaying = playing_;
  playing_ = false;
  time_ = 0.0;
  if (wasPlaying) stopped.Raise(*this);
}

void PlayableDirector::Evaluate() {
  for (const auto& track : activationTracks)
    if (track.target) track.target->SetActive(time_ >= track.start && time_ < track.end);
  for (const auto& track : transformTracks) {
    if (!track.target) continue;
    float p = Progress(time_, track.start, track.end);
    if (track.curve.length() > 0) p = track.curve.Evaluate(p);
    const Vector3 value = Vector3::LerpUnclamped(track.from, track.to, p);
    switch (track.property) {
      case TransformProperty::LocalPosition: track.target->SetLocalPosition(value); break;
      case TransformProperty::LocalScale: track.target->SetLocalScale(value); break;
      case TransformProperty::LocalEulerAngles: track.target->SetLocalEulerAngles(value); break;
    }
  }
  for (const auto& track : alphaTracks) {
    if (!track.target) continue;
    const float p = Progress(time_, track.start, track.end);
    track.target->SetAlpha(track.from + (track.to - track.from) * p);
  }
}

void PlayableDirector::Update() {
  if (!playing_) return;
  time_ += Time::deltaTime();
  const double length = duration();
  if (time_ < length) {
    Evaluate();
    return;
  }
  switch (wrapMode) {
    case WrapMode::Loop:
      // Keeps the overshoot: with length 1.5, a head at 1.6 resumes at 0.1.
      time_ = length > 0.0 ? std::fmod(time_, length) : 0.0;
      Evaluate();
      return;
    case WrapMode::Hold:
      time_ = length;
      Evaluate();
      return;
    case WrapMode::None:
      // The last frame stays applied; the play head goes back for the next Play.
      time_ = length;
      Evaluate();
      // State is settled before the event, so a handler may call Play without being overwritten
      // here.
      playing_ = false;
      time_ = 0.0;
      stopped.Raise(*this);
      return;
  }
}

}  // namespace cv

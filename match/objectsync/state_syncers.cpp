/*
 * Decides on a timer whether and how to send an object's state, and moves that state between the
 * object and a stream. A call serialises the object through the subclass's OnSerialize and
 * compares the bytes with those of the call before. The same OnSerialize also applies received
 * data, since a value is read from the object, passed through the scheme and stored back. On
 * receipt, OnSerialize must run before OnReceivedSync, because the pair brackets the jump for the
 * anti-flicker.
 */
#include "match/objectsync/state_syncers.h"

#include "match/objectsync/sync_manager.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/transform.h"

namespace cv {

// ---- AutoSyncer ----

void AutoSyncer::StartAutoSync() {
  // Forgets the last state, so the first call after a start has nothing to compare with and finds
  // no change.
  StopAutoSync();
  running_ = true;
  untilCall_ = _autoSyncInterval;
}

void AutoSyncer::StopAutoSync() {
  running_ = false;
  _lastState.reset();
}

void AutoSyncer::Update() {
  if (!running_) return;
  // The remainder carries over: with an interval of 0.1, a first frame of 0.25 makes two calls and
  // leaves 0.05 until the next.
  untilCall_ -= Time::deltaTime();
  // Several calls when a frame spans several intervals, as a repeating timer would.
  while (running_ && untilCall_ <= 0.0f) {
    // A zero or negative interval must still add something positive, or the loop would never end.
    untilCall_ += _autoSyncInterval > 0.0f ? _autoSyncInterval : Time::deltaTime() + 1.0f;
    AutoSyncCall();
  }
}

// Overwrites the remembered state, so asking twice in a row consumes the change. The comparison is
// on the written bytes; a movement too small to alter the compressed value is no change.
bool AutoSyncer::HasChanges() {
  SchemeWriter writer;
  std::optional<SyncFilter> none;
  OnSerialize(writer, false, SyncManager::LocalPeerId, none);
  std::vector<std::uint8_t> state = writer.ToBinary();
  const bool changed = _lastState && *_lastState != state;
  _lastState = std::move(state);
  return changed;
}

void AutoSyncer::AutoSyncCall() {
  if (!IsOwnedByLocalPeer()) {
    running_ = false;  // for good: someone else sends this object's states
    return;
  }
  const int skip = _autoSyncSkip;
  if (!HasChanges()) {
    if (_stableState) {
      // Moving and resting calls share this count. With a skip of 5, counts 25 and 50 send again;
      // with 0, the test before the modulo avoids dividing by zero and nothing more is sent at
      // rest.
      const int before = _autosyncCount++;
      if (skip * skip == 0 || before % (skip * skip) != 0) return;
    }
    // The last moving state may have gone out unreliably and been lost, so the resting state is
    // sent reliably once. This call doesn't advance the count.
    _stableState = true;
    Sync();
    return;
  }
  const int before = _autosyncCount++;
  if (skip != 0 && before % skip == 0) {
    Sync();
  } else {
    SyncFilter filter(SyncFilter::AllBits, transform()->position(), _autoSyncRadius, std::nullopt, std::nullopt);
    Sync(Unreliable, filter);
  }
  _stableState = false;
}

// ---- TransformSyncer ----

void TransformSyncer::OnStartOnline() {
  if (_periodicPositionSync || _periodicRotationSync || _periodicScaleSync) StartAutoSync();
}

// The stream carries no mark of which parts it holds, so both ends need the same periodic flags
// and compressions, or later values are read from the wrong place.
void TransformSyncer::OnSerialize(Scheme& scheme, bool isSpawning, std::uint64_t, std::optional<SyncFilter>&) {
  if (scheme.IsReading() && antiFlicker) antiFlicker->SuppressFlicker();
  Transform* t = transform();
  if (isSpawning || _periodicPositionSync) {
    // Starts from the current value because an axis without bits isn't transmitted and must keep
    // what the receiver has.
    Vector3 p = t->position();
    CustomVectorCompression::Process(positionCompression, scheme, p);
    t->SetPosition(p);
  }
  if (isSpawning || _periodicRotationSync) {
    Quaternion r = t->rotation();
    CustomVectorCompression::Process(rotationCompression, scheme, r);
    t->SetRotation(r);
  }
  if (isSpawning || _periodicScaleSync) {
    Vector3 s = t->localScale();
    CustomVectorCompression::Process(scaleCompression, scheme, s);
    t->SetLocalScale(s);
  }
}

void TransformSyncer::OnReceivedSync(float delay) {
  if (antiFlicker) antiFlicker->EncloseFlicker();
  // Loops over a copy, so a callback may add or remove entries in the list.
  for (auto& callback : std::vector<std::function<void(float)>>(onReceivedSync))
    if (callback) callback(delay);
}

// ---- RigidbodySyncer ----

void RigidbodySyncer::Awake() {
  if (!_rigidbody) _rigidbody = GetComponent<Rigidbody>();
}

void RigidbodySyncer::OnStartOnline() {
  if (_periodicPositionSync || _periodicRotationSync || _periodicVelocitySync || _periodicAngularVelocitySync)
    StartAutoSync();
}

void RigidbodySyncer::OnSerialize(Scheme& scheme, bool isSpawning, std::uint64_t, std::optional<SyncFilter>&) {
  if (scheme.IsReading() && antiFlicker) antiFlicker->SuppressFlicker();
  Rigidbody* body = _rigidbody.Get();
  if (body == nullptr) return;  // every peer's copy lacks it alike, so nothing travels
  if (isSpawning || _periodicPositionSync) {
    Vector3 p = body->position();
    CustomVectorCompression::Process(positionCompression, scheme, p);
    body->SetPosition(p);
    if (isSpawning) transform()->SetPosition(p);
  }
  if (isSpawning || _periodicRotationSync) {
    Quaternion r = body->rotation();
    CustomVectorCompression::Process(rotationCompression, scheme, r);
    body->SetRotation(r);
    if (isSpawning) transform()->SetRotation(r);
  }
  if (isSpawning || _periodicVelocitySync) {
    CustomVectorCompression::Process(velocityCompresion, scheme, body->velocity);
  }
  if (isSpawning || _periodicAngularVelocitySync) {
    CustomVectorCompression::Process(angularVelocityCompresion, scheme, body->angularVelocity);
    if (isSpawning) {
      // Mass travels with the spawn alone; a later change of it isn't part of the periodic states.
      float mass = body->mass();
      scheme.Set(mass);
      body->SetMass(mass);
    }
  }
}

void RigidbodySyncer::OnReceivedSync(float delay) {
  if (_extrapolatedPrediction && _rigidbody) {
    Rigidbody& body = *_rigidbody;
    const Vector3 v = body.velocity;
    const Vector3 dir = v.normalized();
    // Looks along the path the body would have covered during the delay. At speed 10 and 0.1 s
    // that is 1 unit; a hit after 0.6 moves it 0.3, short of the surface.
    if (auto hit = body.SweepTest(dir, v.magnitude() * delay)) {
      body.SetPosition(body.position() + dir * (hit->distance * 0.5f));
    } else {
      body.SetPosition(body.position() + v * delay);
    }
    // A change of spin about the body's own axes.
    if (_periodicAngularVelocitySync)
      body.angularVelocity = body.angularVelocity + body.rotation() * (body.angularVelocity * delay);
  }
  // Has to follow the extrapolation, so that the drawn pose is held against the final position and
  // not the received one.
  if (antiFlicker) antiFlicker->EncloseFlicker();
  for (auto& callback : std::vector<std::function<void(float)>>(onReceivedSync))
    if (callback) callback(delay);
}

}  // namespace cv

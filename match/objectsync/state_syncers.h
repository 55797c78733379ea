#pragma once
// Ready-made synchronised behaviours: an automatic sender that sends only
// changed state, throttled by distance and by rest, and syncers of a
// transform and of a physics body built on it.
//
// Automatic sending, every _autoSyncInterval seconds of scaled time once
// online: a changed state goes reliably to everyone on every
// _autoSyncSkip-th call and otherwise unreliably to the peers within
// _autoSyncRadius; at rest, the first call sends it reliably, then one call in
// _autoSyncSkip squared. A syncer of an object another peer owns stops.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "match/objectsync/anti_flicker.h"
#include "match/objectsync/sync_object.h"
#include "match/objectsync/vector_compression.h"
#include "platform/physics/collider_components.h"

namespace cv {

class AutoSyncer : public SyncBehaviour {
 public:
  float _autoSyncInterval = 0.1f;
  float _autoSyncRadius = 15.0f;
  int _autoSyncSkip = 5;

  void StartAutoSync();
  void StopAutoSync();
  void AutoSyncCall();
  // Whether the state differs from the one the last call saw.
  bool HasChanges();
  bool IsAutoSyncing() const { return running_; }

 protected:
  void Update() override;

 private:
  int _autosyncCount = 0;
  std::optional<std::vector<std::uint8_t>> _lastState;
  bool _stableState = false;
  bool running_ = false;
  float untilCall_ = 0.0f;
};

class TransformSyncer : public AutoSyncer {
 public:
  bool _periodicPositionSync = true;
  bool _periodicRotationSync = true;
  bool _periodicScaleSync = false;
  const CustomVectorCompression* positionCompression = nullptr;
  const CustomVectorCompression* rotationCompression = nullptr;
  const CustomVectorCompression* scaleCompression = nullptr;
  Ref<AntiFlicker> antiFlicker;
  std::vector<std::function<void(float)>> onReceivedSync;

  void OnStartOnline() override;
  void OnSerialize(Scheme& scheme, bool isSpawning, std::uint64_t syncerId,
                   std::optional<SyncFilter>& filter) override;
  void OnReceivedSync(float delay) override;
};

class RigidbodySyncer : public AutoSyncer {
 public:
  bool _periodicPositionSync = true;
  bool _periodicRotationSync = true;
  bool _periodicVelocitySync = true;
  bool _periodicAngularVelocitySync = true;
  const CustomVectorCompression* positionCompression = nullptr;
  const CustomVectorCompression* rotationCompression = nullptr;
  const CustomVectorCompression* velocityCompresion = nullptr;
  const CustomVectorCompression* angularVelocityCompresion = nullptr;
  // The body on this object when not set.
  Ref<Rigidbody> _rigidbody;
  // Moves a received state on by its delay.
  bool _extrapolatedPrediction = false;
  Ref<AntiFlicker> antiFlicker;
  std::vector<std::function<void(float)>> onReceivedSync;

  void OnStartOnline() override;
  void OnSerialize(Scheme& scheme, bool isSpawning, std::uint64_t syncerId,
                   std::optional<SyncFilter>& filter) override;
  void OnReceivedSync(float delay) override;

 protected:
  void Awake() override;
};

}  // namespace cv

#pragma once
// The debug view flags: written only by the console's options.
#include "platform/scene/component.h"
#include "platform/scene/data_asset.h"

namespace cv {

class CheatData final : public DataAsset {
 public:
  bool LoadTerrain = false;
  bool ShowTargetSphere = false;
  bool ShowJetDebugText = false;

  // The loaded asset; none until one is loaded.
  static inline CheatData* Instance = nullptr;
  // Makes this the static Instance.
  void Load() { Instance = this; }

  CV_DATA_FIELDS(LoadTerrain, ShowTargetSphere, ShowJetDebugText)
};

// Loads its asset with its scene; no behaviour of its own.
class CheatDataLoader final : public Component {
 public:
  CheatData* cheatData = nullptr;

 protected:
  void Awake() override {
    if (cheatData) cheatData->Load();
  }
};

}  // namespace cv

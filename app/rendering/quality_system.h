#pragma once
// The graphics tier (Low, Medium, High), chosen once per installation from
// the device's GPU name and hardware figures, and applied per context: each
// tier exists once for the game and once for the 3D hangar, which runs at
// 30 frames per second. The preset applied is context + level:
//   0 Game-Low  1 Game-Medium  2 Game-High  3 Hangar-Low  4 Hangar-Medium  5 Hangar-High
#include <string>
#include <vector>

#include "shell/settings/settings.h"
#include "platform/scene/component.h"
#include "platform/scene/data_asset.h"

namespace cv {

enum class QualityContext : int { Game = 0, Hangar = 3 };

// The device's graphics shader level: 35 OpenGL ES 3.0, 45 OpenGL ES 3.1 or Metal.
enum class ShaderLevel : int { None = 0, GLES3 = 35, GLES31_Metal = 45 };

struct GPUFamily {
  std::string familyName;
  std::string regex;  // searched for anywhere in the GPU's name
  QualityLevel level = QualityLevel::Unset;
  CV_JSON_RECORD(GPUFamily, familyName, regex, level)
};

// GPU families in priority order; the first whose pattern matches decides.
class AndroidGPUData : public DataAsset {
 public:
  std::vector<GPUFamily> items;
  // The family's ceiling; Medium for a GPU of no family, or of a family
  // whose level is Unset (which also ends the walk).
  QualityLevel LevelForDevice(const std::string& gpuName) const;
  CV_DATA_FIELDS(items)
};

struct QualityRequirement {
  ShaderLevel shaderLvl = ShaderLevel::None;
  int graphicsMemory = 0;      // MB
  int systemMemory = 0;        // MB
  int processorFrequency = 0;  // MHz
  int processorCount = 0;
  CV_JSON_RECORD(QualityRequirement, shaderLvl, graphicsMemory, systemMemory, processorFrequency, processorCount)
};

// What each tier needs, indexed by QualityLevel (0 Low, 1 Medium, 2 High).
class QualityRequirements : public DataAsset {
 public:
  std::vector<QualityRequirement> items;
  CV_DATA_FIELDS(items)
};

class QualitySystem {
 public:
  static constexpr const char* GPUDataName = "AndroidGPUData";
  static constexpr const char* RequirementsName = "QualityRequirements";

  // The highest tier both the GPU family and the hardware allow; Medium when
  // the device meets no tier. Never Unset.
  static QualityLevel GetQualityForSystem();
  static void SetLevel(QualityLevel level);
  // Also sets the target frame rate: 30 in the hangar, else the player's.
  static void SetContext(QualityContext context);
  static QualityContext GetContext() { return context_; }
  static QualityLevel GetLevel() { return level_; }
  static bool TestRequirement(int system, int requirement) { return system >= requirement; }

  // The packaged assets, registered when nothing else registered the names.
  static void RegisterPackagedData();
  // Back to (Game, High) (tests).
  static void Reset();

 private:
  static void ApplyQuality();
  static inline QualityContext context_ = QualityContext::Game;
  static inline QualityLevel level_ = QualityLevel::High;
};

// Switches the context while its scene is loaded: the hangar scene carries
// one with Hangar.
class ApplyQualityOnAwake : public Component {
 public:
  explicit ApplyQualityOnAwake(QualityContext ctx = QualityContext::Game) : context(ctx) {}
  QualityContext context;
  QualityContext oldContext = QualityContext::Game;

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace cv

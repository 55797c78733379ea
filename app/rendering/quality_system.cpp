/*
 * Picks a graphics tier for the device and applies tiers as presets. The choice has two limits:
 * the GPU family, found by name, gives a ceiling, and the device's figures are then tested against
 * the tiers from that ceiling down. Applying is separate: SetLevel and SetContext each store one
 * half of a static pair, and ApplyQuality adds the two into a preset index and sets the vertical
 * sync. GetQualityForSystem only returns its tier, so a caller has to pass it to SetLevel for it
 * to take effect.
 */
#include "app/rendering/quality_system.h"

#include <regex>

#include "shell/log/logger.h"
#include "platform/core/console.h"
#include "platform/device/device_info.h"
#include "platform/render/quality_settings.h"
#include "platform/scene/runtime.h"
#include "platform/text/format.h"

namespace cv {

namespace {

const char* LevelName(QualityLevel level) {
  switch (level) {
    case QualityLevel::Unset: return "Unset";
    case QualityLevel::Low: return "Low";
    case QualityLevel::Medium: return "Medium";
    case QualityLevel::High: return "High";
  }
  return "Unset";
}

// Authored with the application: mobile families by generation, then the
// desktop's, whose software renderers get the lowest tier.
constexpr const char* kPackagedGPUData = R"({"items": [
  {"familyName": "Adreno 7xx", "regex": "Adreno.*7[0-9]{2}", "level": 2},
  {"familyName": "Adreno 6xx", "regex": "Adreno.*6[0-9]{2}", "level": 2},
  {"familyName": "Adreno 5xx", "regex": "Adreno.*5[0-9]{2}", "level": 1},
  {"familyName": "Adreno 4xx and older", "regex": "Adreno", "level": 0},
  {"familyName": "Mali-G7x", "regex": "Mali-G7[0-9]", "level": 2},
  {"familyName": "Mali-G", "regex": "Mali-G", "level": 1},
  {"familyName": "Mali-T", "regex": "Mali-T", "level": 0},
  {"familyName": "Mali-4xx", "regex": "Mali-4", "level": 0},
  {"familyName": "PowerVR", "regex": "PowerVR", "level": 0},
  {"familyName": "Apple", "regex": "Apple", "level": 2},
  {"familyName": "Software", "regex": "llvmpipe|softpipe|SwiftShader", "level": 0},
  {"familyName": "NVIDIA", "regex": "NVIDIA|GeForce", "level": 2},
  {"familyName": "AMD", "regex": "AMD|Radeon", "level": 2},
  {"familyName": "Intel", "regex": "Intel", "level": 1}
]})";

// A row's position is its tier, so the order carries meaning. The zeros in the first row let a
// device that reports no figures still reach Low.
constexpr const char* kPackagedRequirements = R"({"items": [
  {"shaderLvl": 0, "graphicsMemory": 0, "systemMemory": 0, "processorFrequency": 0, "processorCount": 0},
  {"shaderLvl": 35, "graphicsMemory": 256, "systemMemory": 2000, "processorFrequency": 1400, "processorCount": 4},
  {"shaderLvl": 45, "graphicsMemory": 512, "systemMemory": 3500, "processorFrequency": 1800, "processorCount": 6}
]})";

// One short figure fails the whole tier; a figure equal to its requirement passes.
bool Meets(const DeviceInfoValues& device, const QualityRequirement& r) {
  return QualitySystem::TestRequirement(device.shaderLevel, static_cast<int>(r.shaderLvl)) &&
         QualitySystem::TestRequirement(device.graphicsMemoryMb, r.graphicsMemory) &&
         QualitySystem::TestRequirement(device.systemMemoryMb, r.systemMemory) &&
         QualitySystem::TestRequirement(device.processorCount, r.processorCount) &&
         QualitySystem::TestRequirement(device.processorFrequencyMhz, r.processorFrequency);
}

}  // namespace

// Order settles overlapping patterns: "Adreno (TM) 650" matches both the 6xx entry and the bare
// Adreno entry of the packaged table, and the 6xx one, standing first, gives High.
QualityLevel AndroidGPUData::LevelForDevice(const std::string& gpuName) const {
  for (const GPUFamily& family : items) {
    bool matches = false;
    try {
      // The pattern is compiled inside the try because the std::regex constructor throws on a
      // malformed one.
      matches = std::regex_search(gpuName, std::regex(family.regex));
    } catch (const std::regex_error& e) {
      // A bad pattern in the data skips its entry; the rest still decide.
      Logger::Error("[AndroidGPUData] Invalid pattern of {0}: {1}", family.familyName, e.what());
      continue;
    }
    if (!matches) continue;
    Console::Log(Format("Android GPU family is {0}, quality: {1}", family.familyName, LevelName(family.level)));
    if (family.level != QualityLevel::Unset) return family.level;
    // Leaves the loop for the Medium fallback, so a device of an Unset family logs both its family
    // and the unknown-GPU line.
    break;
  }
  Console::Log(Format("Unknown Android GPU {0}, quality: Medium", gpuName));
  return QualityLevel::Medium;
}

void QualitySystem::RegisterPackagedData() {
  // Each name is checked by itself, so one table can be supplied from elsewhere while the other
  // stays the packaged one.
  if (!DataAssets::IsRegistered(GPUDataName)) DataAssets::RegisterJson<AndroidGPUData>(GPUDataName, kPackagedGPUData);
  if (!DataAssets::IsRegistered(RequirementsName))
    DataAssets::RegisterJson<QualityRequirements>(RequirementsName, kPackagedRequirements);
}

QualityLevel QualitySystem::GetQualityForSystem() {
  RegisterPackagedData();
  const QualityRequirements* requirements = DataAssets::Get<QualityRequirements>(RequirementsName);
  const AndroidGPUData* gpuData = DataAssets::Get<AndroidGPUData>(GPUDataName);
  const DeviceInfoValues& device = DeviceInfo::Current();
  const int ceiling = static_cast<int>(gpuData ? gpuData->LevelForDevice(device.gpuName) : QualityLevel::Medium);
  if (!requirements) return QualityLevel::Medium;
  // The size is cast before the subtraction, so an empty table starts at -1 and skips the loop.
  // With a ceiling of 1, row 2 is passed over untested and row 1 is the first one measured.
  for (int i = static_cast<int>(requirements->items.size()) - 1; i >= 0; --i) {
    if (i > static_cast<int>(QualityLevel::High)) continue;  // no tier above High
    if (i <= ceiling && Meets(device, requirements->items[i])) return static_cast<QualityLevel>(i);
  }
  return QualityLevel::Medium;
}

void QualitySystem::ApplyQuality() {
  const int index = static_cast<int>(context_) + static_cast<int>(level_);
  static const std::vector<std::string> LevelNames = QualitySettings::names();
  // An index outside the names leaves the logged name empty instead of reading past the vector.
  const std::string name = index >= 0 && index < static_cast<int>(LevelNames.size()) ? LevelNames[index] : "";
  Console::Log(Format("Applying quality level: {0}({1})", name, index));
  QualitySettings::SetQualityLevel(index, true);
  // Waiting for every second blank halves the rate: on a 60 Hz display that gives 30 frames per
  // second.
  const bool everySecondBlank = context_ == QualityContext::Hangar || Settings::TargetFramerate == 30;
  Application::SetVSyncCount(everySecondBlank ? 2 : 1);
}

// Leaves the target frame rate as it is; that is set in SetContext.
void QualitySystem::SetLevel(QualityLevel level) {
  level_ = level;
  ApplyQuality();
}

void QualitySystem::SetContext(QualityContext context) {
  context_ = context;
  ApplyQuality();
  Application::SetTargetFrameRate(context == QualityContext::Hangar ? 30 : Settings::TargetFramerate);
}

// Restores the two fields without applying a preset.
void QualitySystem::Reset() {
  context_ = QualityContext::Game;
  level_ = QualityLevel::High;
}

void ApplyQualityOnAwake::Awake() {
  // Must be read before SetContext overwrites it, since OnDestroy puts this value back.
  oldContext = QualitySystem::GetContext();
  QualitySystem::SetContext(context);
}

void ApplyQualityOnAwake::OnDestroy() { QualitySystem::SetContext(oldContext); }

}  // namespace cv

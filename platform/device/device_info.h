#pragma once
// What the game asks of the device: model, system, hardware figures, region,
// language, time zone and boot time. Detected once on first use; tests set
// their own values.
#include <cstdint>
#include <functional>
#include <string>

namespace cv {

// What the drawing device says of itself once it is up (the GL strings and
// limits); empty before, and in a program that never draws.
struct GraphicsInfo {
  std::string deviceName;      // GL_RENDERER
  std::string deviceVendor;    // GL_VENDOR
  std::string deviceVersion;   // GL_VERSION
  std::string deviceType;      // the API: "OpenGLES3" or "OpenGLCore"
  int maxTextureSize = 0;
  int maxCubemapSize = 0;
  int renderTargetCount = 0;   // GL_MAX_DRAW_BUFFERS
};

struct DeviceInfoValues {
  std::string model;             // "Desktop" when the machine does not say
  std::string operatingSystem;   // "Linux 6.1.0-18-amd64"
  std::string gpuName;           // empty when unknown (no renderer yet)
  int shaderLevel = 0;           // 35 = GLES 3.0, 45 = GLES 3.1/Metal; 0 when unknown
  int graphicsMemoryMb = 0;
  int systemMemoryMb = 0;
  int processorCount = 0;
  int processorFrequencyMhz = 0;
  int platformVersion = 0;       // the mobile platform's API level; 0 on the desktop
  std::string regionCode;        // ISO 3166 country, "US"
  std::string languageCode;      // ISO 639 language, "en"
  std::string timeZone;          // IANA name, "Europe/Berlin"
  std::int64_t bootTimeUnixMs = 0;  // the instant the machine booted, by the wall clock, when detected
  std::string deviceId;          // a stable id of this installation's machine, when known
  GraphicsInfo graphics;
};

class DeviceInfo {
 public:
  static const DeviceInfoValues& Current();
  // Replaces the values (tests); Reset() detects them again.
  static void Set(DeviceInfoValues values);
  static void Reset();
  static DeviceInfoValues Detect();
  // The drawing device reports itself (the GPU's name too, when unknown).
  static void SetGraphics(GraphicsInfo graphics);

  // The boot instant as the wall clock sees it now. Read afresh on every
  // call: it moves when someone sets the clock, which is what the trusted
  // clock watches for. Values set by a test stand as set.
  static std::int64_t BootTimeUnixMs();
  // Where a detected device reads its boot instant (tests); none: the system.
  static void SetBootTimeReader(std::function<std::int64_t()> reader);
};

}  // namespace cv

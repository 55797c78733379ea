/*
 * Reads the machine's figures from /proc, /sys, uname, sysconf and ICU and keeps one process-wide
 * set of them. Current and SetGraphics fill the empty slot through Detect; Set replaces it, and
 * Reset empties it so that the next ask detects again. The boot instant goes its own way: unless
 * Set supplied the values, it is read anew at each ask. Detect must not take the mutex, since its
 * callers here already hold it and std::mutex is not recursive.
 */
#include "platform/device/device_info.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/utsname.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unistd.h>

namespace cv {

namespace {

// A file that cannot be opened gives an empty string, which the callers take as "unknown".
std::string ReadLine(const char* path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

int CpuMhz() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    // The first matching line decides: "cpu MHz : 2400.123" gives 2400, the fraction cut off.
    if (line.rfind("cpu MHz", 0) == 0) {
      auto colon = line.find(':');
      if (colon != std::string::npos) return static_cast<int>(std::atof(line.c_str() + colon + 1));
    }
  }
  // Without such a line, the cpufreq limit is used. It is in kHz, so 3600000 gives 3600; if that
  // is missing too, the result is 0.
  std::string khz = ReadLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq");
  return khz.empty() ? 0 : std::atoi(khz.c_str()) / 1000;
}

std::int64_t BootTimeMs() {
  std::ifstream in("/proc/stat");
  std::string word;
  while (in >> word) {
    // The kernel gives btime in whole seconds since the Unix epoch, hence the factor of 1000.
    if (word == "btime") {
      long long seconds = 0;
      in >> seconds;
      return seconds * 1000;
    }
  }
  return 0;
}

std::string TimeZoneName() {
  // POSIX allows a leading colon, so ":Europe/Berlin" gives "Europe/Berlin". An empty TZ counts as
  // unset.
  if (const char* tz = std::getenv("TZ"); tz && *tz) return *tz == ':' ? tz + 1 : tz;
  // ICU hands over ownership of the zone, so the unique_ptr must free it.
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
  std::string id;
  if (zone) {
    icu::UnicodeString u;
    zone->getID(u);
    u.toUTF8String(id);
  }
  return id.empty() ? "Etc/UTC" : id;
}

std::mutex& Mutex() {
  static std::mutex m;
  return m;
}

std::optional<DeviceInfoValues>& DeviceInfoSlot() {
  static std::optional<DeviceInfoValues> values;
  return values;
}

bool& SetByTest() {
  static bool set = false;
  return set;
}

std::function<std::int64_t()>& BootTimeReader() {
  static std::function<std::int64_t()> reader;
  return reader;
}

}  // namespace

DeviceInfoValues DeviceInfo::Detect() {
  DeviceInfoValues v;
  v.model = ReadLine("/sys/devices/virtual/dmi/id/product_name");
  if (v.model.empty()) v.model = "Desktop";
  utsname u{};
  if (::uname(&u) == 0) v.operatingSystem = std::string(u.sysname) + " " + u.release;
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGESIZE);
  // Widened before multiplying, so a 32-bit long cannot overflow: 4194304 pages of 4096 bytes give
  // 16384.
  if (pages > 0 && pageSize > 0) v.systemMemoryMb = static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
  v.processorCount = static_cast<int>(std::thread::hardware_concurrency());
  v.processorFrequencyMhz = CpuMhz();
  // The environment's locale (LANG, LC_ALL) as ICU reads it.
  icu::Locale locale = icu::Locale::getDefault();
  v.languageCode = locale.getLanguage();
  v.regionCode = locale.getCountry();
  if (v.languageCode.empty()) v.languageCode = "en";
  if (v.regionCode.empty()) v.regionCode = "US";
  v.timeZone = TimeZoneName();
  v.bootTimeUnixMs = BootTimeReader() ? BootTimeReader()() : BootTimeMs();
  v.deviceId = ReadLine("/etc/machine-id");
  return v;
}

const DeviceInfoValues& DeviceInfo::Current() {
  std::lock_guard lock(Mutex());
  if (!DeviceInfoSlot()) DeviceInfoSlot() = Detect();
  return *DeviceInfoSlot();
}

void DeviceInfo::Set(DeviceInfoValues values) {
  std::lock_guard lock(Mutex());
  DeviceInfoSlot() = std::move(values);
  SetByTest() = true;
}

void DeviceInfo::SetGraphics(GraphicsInfo graphics) {
  std::lock_guard lock(Mutex());
  if (!DeviceInfoSlot()) DeviceInfoSlot() = Detect();
  // A name already known wins. The copy must come before the move below, which empties graphics.
  if (DeviceInfoSlot()->gpuName.empty()) DeviceInfoSlot()->gpuName = graphics.deviceName;
  DeviceInfoSlot()->graphics = std::move(graphics);
}

void DeviceInfo::Reset() {
  std::lock_guard lock(Mutex());
  DeviceInfoSlot().reset();
  SetByTest() = false;
}

std::int64_t DeviceInfo::BootTimeUnixMs() {
  std::lock_guard lock(Mutex());
  // Detected values also fill the slot, so the flag is what tells a fixed boot instant from a
  // cached one.
  if (SetByTest() && DeviceInfoSlot()) return DeviceInfoSlot()->bootTimeUnixMs;
  return BootTimeReader() ? BootTimeReader()() : BootTimeMs();
}

void DeviceInfo::SetBootTimeReader(std::function<std::int64_t()> reader) {
  std::lock_guard lock(Mutex());
  BootTimeReader() = std::move(reader);
}

}  // namespace cv

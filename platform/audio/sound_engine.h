#pragma once
// The sound engine seam. Every sound is a named event posted for a scene
// object; how a name maps to sound is the sound designer's. Headless builds
// drop events; tests install a recording sink.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace cv {

class GameObject;

class ISoundSink {
 public:
  virtual ~ISoundSink() = default;
  virtual void Post(std::string_view eventName, GameObject* source) = 0;
};

class SoundEngine {
 public:
  static void PostEvent(std::string_view eventName, GameObject* source);
  // Replaces the sink; none restores the one that drops everything.
  static void SetSink(std::shared_ptr<ISoundSink> sink);
};

class RecordingSoundSink final : public ISoundSink {
 public:
  struct Posted {
    std::string name;
    GameObject* source;
  };
  void Post(std::string_view eventName, GameObject* source) override;
  std::vector<Posted> Events() const;
  std::vector<std::string> Names() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<Posted> events_;
};

}  // namespace cv

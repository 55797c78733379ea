/*
 * Passes posted sound events to one process-wide sink, which at first drops them; the recording
 * sink keeps them in order under its own lock.
 */
#include "platform/audio/sound_engine.h"

#include <atomic>

namespace cv {

namespace {

class DroppingSink final : public ISoundSink {
 public:
  void Post(std::string_view, GameObject*) override {}
};

// Posting and replacing may run on different threads: the pointer PostEvent loads keeps its sink
// alive until Post returns.
std::atomic<std::shared_ptr<ISoundSink>>& Slot() {
  static std::atomic<std::shared_ptr<ISoundSink>> slot{std::make_shared<DroppingSink>()};
  return slot;
}

}  // namespace

void SoundEngine::PostEvent(std::string_view eventName, GameObject* source) { Slot().load()->Post(eventName, source); }

void SoundEngine::SetSink(std::shared_ptr<ISoundSink> sink) {
  // The slot is never left null, so PostEvent can call through it unchecked.
  Slot().store(sink ? std::move(sink) : std::make_shared<DroppingSink>());
}

void RecordingSoundSink::Post(std::string_view eventName, GameObject* source) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(eventName), source});
}

std::vector<RecordingSoundSink::Posted> RecordingSoundSink::Events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<std::string> RecordingSoundSink::Names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& e : events_) names.push_back(e.name);
  return names;
}

void RecordingSoundSink::Clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

}  // namespace cv

#pragma once
// The per-frame dispatcher: a component kept across scene loads that runs,
// once per frame on the main thread, everything dispatched to it since the
// last frame. Created at application load; the lazy default dispatcher then
// hands it what it buffered.
#include "shell/core/dispatch_queue.h"
#include "shell/core/thread_dispatcher.h"
#include "platform/scene/component.h"

namespace cv {

class FrameThreadDispatcher final : public Component, public IThreadDispatcher {
 public:
  using IThreadDispatcher::Dispatch;

  static FrameThreadDispatcher* Instance();
  // Once, at application load before the first scene: creates the instance
  // and, when the default dispatcher is the lazy one, hands it over.
  static void Initialize();
  // A new object named after MainThreadDispatcher's full type name, kept
  // across scene loads, with this component.
  static FrameThreadDispatcher* Create();

  // Any thread; a missing action is ignored.
  void Dispatch(Action action) override;
  // The wait, in scaled game time, starts when the step runs on the main
  // thread: in the frame after the call at the earliest.
  void DispatchAfter(float seconds, Action action) override;

  std::size_t Pending() const { return queue_.Pending(); }

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  DispatchQueue queue_;
};

}  // namespace cv

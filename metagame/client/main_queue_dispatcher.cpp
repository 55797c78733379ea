/*
 * Collects actions under a lock and runs them in batches outside it, so an action may call
 * Dispatch without deadlock; what it adds waits for the next RunPending. An action must not call
 * RunPending itself, which would clear the list being iterated. Create hands out the registered
 * component while it lives, and OnDestroy clears that registration.
 */
#include "metagame/client/main_queue_dispatcher.h"

#include "shell/log/logger.h"
#include "platform/scene/game_object.h"

namespace cv {

namespace {
Ref<MainQueueDispatcher>& Instance() {
  static Ref<MainQueueDispatcher> instance;
  return instance;
}
}  // namespace

MainQueueDispatcher* MainQueueDispatcher::Create(bool dontDestroyOnLoad) {
  if (auto* existing = Instance().Get()) return existing;
  GameObject* object = GameObject::Create("MainQueueDispatcher");
  auto* dispatcher = object->AddComponent<MainQueueDispatcher>();
  if (dontDestroyOnLoad) DontDestroyOnLoad(object);
  Instance() = dispatcher;
  return dispatcher;
}

void MainQueueDispatcher::Dispatch(Action action) {
  if (!action) return;
  std::lock_guard lock(lock_);
  pending_.push_back(std::move(action));
}

std::size_t MainQueueDispatcher::RunPending() {
  {
    std::lock_guard lock(lock_);
    running_.clear();
    // The swap takes the whole batch without copying an action, which keeps the lock short for
    // dispatching threads.
    running_.swap(pending_);
  }
  for (const auto& action : running_) {
    try {
      action();
    } catch (const std::exception& e) {
      Logger::Error("Exception ocurred on dispatcher list: {0}", ExceptionText(e));
    } catch (...) {
      Logger::Error("Exception ocurred on dispatcher list: {0}", "unknown exception");
    }
  }
  std::size_t ran = running_.size();
  running_.clear();
  return ran;
}

void MainQueueDispatcher::OnDestroy() {
  if (Instance().Get() == this) Instance() = Ref<MainQueueDispatcher>();
}

}  // namespace cv

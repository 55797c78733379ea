/*
 * Hosts the root screen, the loading overlay and the chat overlay, and routes back key, focus and
 * pause to them. Loading requests are counted by a task barrier: PresentLoadingView adds a
 * requester, DismissLoading marks it done, and the last one removes the overlay and then runs the
 * stored completions. Controllers are moved or copied into locals before their hooks run, because
 * a hook may call back in and change the fields.
 */
#include "app/ui/wireframe/scene_wireframe.h"

#include "app/ui/view.h"
#include "platform/scene/game_object.h"
#include "platform/scene/scene.h"

namespace cv {

SceneWireframe::SceneWireframe(IBasicViewControllerFactory& basicViewControllerFactory)
    : basicViewControllerFactory_(basicViewControllerFactory),
      inputHandler_(std::make_shared<NullAndroidKeyInput>()) {}

SceneWireframe::~SceneWireframe() {
  // The subscribed handler captures this, so it must be gone before the object is.
  if (inputHandler_) inputHandler_->Unsubscribe();
}

std::shared_ptr<IViewController> SceneWireframe::CurrentViewController() const {
  if (loadingViewController_) return loadingViewController_;
  return currentViewController_;
}

void SceneWireframe::SetAndroidInputHandler(std::shared_ptr<IAndroidKeyInput> input) {
  // Unsubscribing comes first, so passing the same handler again leaves it subscribed. Null is
  // accepted and leaves no key source.
  if (inputHandler_) inputHandler_->Unsubscribe();
  inputHandler_ = std::move(input);
  if (inputHandler_) inputHandler_->Subscribe([this] { HandleBackKey(); }, [] {});
}

void SceneWireframe::HandleBackKey() {
  // The local copy keeps the chat alive even if its back handler dismisses it. A chat that exists
  // but is hidden lets the key through to the screen.
  if (auto chat = chatViewController_) {
    cv::View* view = chat->View();
    if (view && view->gameObject()->activeSelf()) {
      chat->OnApplicationBackKeyPressed();
      return;
    }
  }
  if (auto current = currentViewController_) current->OnApplicationBackKeyPressed();
}

void SceneWireframe::PresentViewController(std::shared_ptr<ViewController> viewController,
                                           std::function<void()> completion) {
  // A null controller leaves the current screen alone, and the completion does not run.
  if (!viewController) return;
  auto old = currentViewController_;
  if (old) old->DismissImplementation();
  viewController->PresentImplementation(false);
  if (old) old->Destroy();
  // Set last, so hooks that run during the exchange still find the old screen in this field.
  currentViewController_ = std::move(viewController);
  if (completion) completion();
}

void SceneWireframe::SetActiveScene(std::string_view sceneName) {
  if (Scene* scene = SceneManager::GetSceneByName(sceneName)) SetActiveScene(scene);
}

void SceneWireframe::SetActiveScene(Scene* scene) {
  if (!scene) return;
  Framework::SetRootScene(scene);
  SceneManager::SetActiveScene(scene);
  // Raised after both the root and the active scene are set, so a listener sees the new scene in
  // either place.
  OnSceneChanged.Raise(scene->name());
}

void SceneWireframe::Start(std::shared_ptr<cv::LoadProgressMap> progressMap) {
  loadProgressMap_ = std::move(progressMap);
  // The first call creates the overlay and the barrier; the second only adds its requester to that
  // barrier.
  PresentLoadingView("starting");
  PresentLoadingView("metagame");
}

void SceneWireframe::PresentLoadingView(const std::string& requesterId) {
  if (!loadingViewController_) {
    loadingViewController_ = basicViewControllerFactory_.CreateLoadingViewController();
    if (loadingViewController_) {
      loadingViewController_->PresentImplementation(false);
      presentedLoading_.Raise();
    }
  }
  // The requester is recorded even if the factory gave no overlay; DismissLoading then runs the
  // completions without one.
  if (taskBarrier_) {
    taskBarrier_->AddTask(requesterId);
  } else {
    taskBarrier_ = std::make_shared<TaskBarrier>();
    taskBarrier_->SetVerbose(false);
    taskBarrier_->AddTask(requesterId);
    taskBarrier_->DestroyCompletionAfterExecution();
    // The last TaskDone must not run the completions itself: the overlay has to be removed first.
    taskBarrier_->ExecuteCompletionManually();
  }
}

void SceneWireframe::DismissLoading(const std::string& requesterId, std::function<void()> completion) {
  if (!taskBarrier_ || !taskBarrier_->HasTask(requesterId)) {
    // Not a requester of the overlay shown: ignored. With no overlay there is
    // nothing to wait for.
    if (!loadingViewController_ && completion) completion();
    return;
  }
  taskBarrier_->TaskDone(requesterId);
  // Stored before the check below, so the last requester's own completion runs with the others.
  if (completion) taskBarrier_->AddCompletion(std::move(completion));
  if (!taskBarrier_->CompletedTasks()) return;
  if (loadingViewController_) {
    DismissLoadingInternal([this] {
      if (taskBarrier_) ExecuteTaskCompletion();
    });
  } else {
    ExecuteTaskCompletion();
  }
}

void SceneWireframe::DismissLoadingInternal(const std::function<void()>& completion) {
  // Emptied before the hooks and the completion run, so they already see the overlay as not shown.
  auto overlay = std::move(loadingViewController_);
  loadingViewController_ = nullptr;
  if (overlay) {
    overlay->DismissImplementation();
    overlay->Destroy();
  }
  if (completion) completion();
  dismissedLoading_.Raise();
}

// Needs a barrier; both call paths in DismissLoading have checked for one.
void SceneWireframe::ExecuteTaskCompletion() {
  // The completions run while the barrier and the progress map are still in
  // place; both go after them. Held here: a completion may drop the field.
  auto barrier = taskBarrier_;
  barrier->ExecuteCompletion();
  taskBarrier_ = nullptr;
  loadProgressMap_ = nullptr;
}

void SceneWireframe::ShowProgressMessage(const std::string& message) {
  if (loadingViewController_) loadingViewController_->SetupProgressMessage(message);
}

void SceneWireframe::AddLoadProgress(std::shared_ptr<ILoadProgress> loadProgress) {
  // Progress offered without an overlay is dropped, not kept for the next one.
  if (!loadingViewController_) return;
  if (loadProgressMap_) loadProgressMap_->AddLoadProgress(std::move(loadProgress));
  else loadProgressMap_ = std::make_shared<cv::LoadProgressMap>(std::vector<LoadProgressPtr>{std::move(loadProgress)});
  loadingViewController_->SetupLoadProgress(loadProgressMap_);
}

void SceneWireframe::PresentChatView() {
  if (!chatViewController_) {
    chatViewController_ = basicViewControllerFactory_.CreateChatViewController();
    if (chatViewController_) chatViewController_->PresentImplementation(false);
  }
  // Runs on every call, also for a chat that was created earlier.
  if (chatViewController_) chatViewController_->Show();
}

void SceneWireframe::ShowMessage(const std::string& message, std::function<void()> callback) {
  if (auto quickMessage = basicViewControllerFactory_.CreateQuickMessage())
    quickMessage->Setup(message, std::move(callback));
}

void SceneWireframe::OnApplicationFocus(bool focus) {
  if (auto current = currentViewController_) current->OnApplicationFocusInternal(focus);
  // Read from the field only now, so a chat dismissed by the screen's handler gets no call.
  if (auto chat = chatViewController_) chat->OnApplicationFocusInternal(focus);
}

void SceneWireframe::OnApplicationPause(bool pause) {
  if (auto current = currentViewController_) current->OnApplicationPauseInternal(pause);
  if (auto chat = chatViewController_) chat->OnApplicationPauseInternal(pause);
}

void SceneWireframe::DismissViewController() {
  auto current = std::move(currentViewController_);
  currentViewController_ = nullptr;
  if (!current) return;
  // Calls the Dismiss() hook directly, not DismissImplementation(), so AfterDismiss is not raised
  // on this path.
  current->Dismiss();
  current->Destroy();
}

void SceneWireframe::DismissChat() {
  auto chat = std::move(chatViewController_);
  chatViewController_ = nullptr;
  if (!chat) return;
  chat->Dismiss();
  chat->Destroy();
}

void SceneWireframe::Destroy() {
  DismissChat();
  DismissViewController();
  if (loadingViewController_ && taskBarrier_) {
    // Every requester is released and removed, finished or not. The emptied barrier stays and
    // takes the requesters of the next PresentLoadingView.
    for (const std::string& requester : taskBarrier_->GetTasks()) {
      taskBarrier_->TaskDone(requester);
      taskBarrier_->RemoveTask(requester);
    }
    // Cleared before the overlay goes: the callers' completions must not run during teardown,
    // though DismissedLoading is still raised.
    taskBarrier_->ClearCompletionCallbacks();
    DismissLoadingInternal([] {});
  } else if (loadingViewController_) {
    DismissLoadingInternal([] {});
  }
  if (inputHandler_) inputHandler_->Unsubscribe();
}

}  // namespace cv

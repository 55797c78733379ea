#pragma once
// The host of a session's root screens. It keeps the current root screen and
// replaces it as a whole; shows the loading overlay for named requesters and
// hides it only when every requester let go; keeps the chat overlay once
// opened; makes a loaded scene the active one; and passes focus, pause and
// the back key to the screens. Three root-level controllers may exist at
// once, each without a parent: the current screen, the loading overlay and
// the chat overlay; their templates' canvases order them.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/core/task_barrier.h"
#include "app/ui/load_progress.h"
#include "app/ui/overlays.h"
#include "app/ui/view_controller.h"
#include "platform/core/event.h"

namespace cv {

class IGenericPopupViewController;
class Scene;

// What the wireframe needs of the screen factory.
class IBasicViewControllerFactory {
 public:
  virtual ~IBasicViewControllerFactory() = default;
  virtual std::shared_ptr<IChatViewController> CreateChatViewController() = 0;
  virtual std::shared_ptr<ILoadingViewController> CreateLoadingViewController() = 0;
  virtual std::shared_ptr<IGenericPopupViewController> CreateGenericPopupViewController() = 0;
  virtual std::shared_ptr<IQuickMessageViewController> CreateQuickMessage() = 0;
};

// The device's hardware keys.
class IAndroidKeyInput {
 public:
  virtual ~IAndroidKeyInput() = default;
  virtual void Subscribe(std::function<void()> onBackKeyPress, std::function<void()> onMenuKeyPress) = 0;
  virtual void Unsubscribe() = 0;
};

// Never reports a key: the only key source of this system.
class NullAndroidKeyInput final : public IAndroidKeyInput {
 public:
  void Subscribe(std::function<void()>, std::function<void()>) override {}
  void Unsubscribe() override {}
};

class IOverlayMessageDisplayer {
 public:
  virtual ~IOverlayMessageDisplayer() = default;
  virtual void ShowMessage(const std::string& message, std::function<void()> callback) = 0;
};

class ISceneWireframe {
 public:
  virtual ~ISceneWireframe() = default;
  virtual Event<>& PresentedLoading() = 0;
  virtual Event<>& DismissedLoading() = 0;
  // The loading overlay while it is shown, else the current screen.
  virtual std::shared_ptr<IViewController> CurrentViewController() const = 0;
  virtual std::shared_ptr<IChatViewController> ChatViewController() const = 0;
  virtual std::shared_ptr<cv::LoadProgressMap> LoadProgressMap() const = 0;
  // True while there is no current screen.
  virtual bool isStarting() const = 0;
  virtual void SetAndroidInputHandler(std::shared_ptr<IAndroidKeyInput> input) = 0;
  virtual void PresentViewController(std::shared_ptr<ViewController> viewController,
                                     std::function<void()> completion = {}) = 0;
  virtual void SetActiveScene(std::string_view sceneName) = 0;
  virtual void SetActiveScene(Scene* scene) = 0;
  virtual void Start(std::shared_ptr<cv::LoadProgressMap> progressMap) = 0;
  virtual void Destroy() = 0;
  virtual void ShowMessage(const std::string& message, std::function<void()> callback) = 0;
  virtual void PresentLoadingView(const std::string& requesterId) = 0;
  virtual void ShowProgressMessage(const std::string& message) = 0;
  virtual void PresentChatView() = 0;
  virtual void DismissLoading(const std::string& requesterId, std::function<void()> completion = {}) = 0;
  virtual void AddLoadProgress(std::shared_ptr<ILoadProgress> loadProgress) = 0;
  virtual void OnApplicationFocus(bool focus) = 0;
  virtual void OnApplicationPause(bool pause) = 0;
};

class SceneWireframe final : public ISceneWireframe, public IOverlayMessageDisplayer {
 public:
  // The factory is not owned; it outlives every session.
  explicit SceneWireframe(IBasicViewControllerFactory& basicViewControllerFactory);
  ~SceneWireframe() override;
  SceneWireframe(const SceneWireframe&) = delete;
  SceneWireframe& operator=(const SceneWireframe&) = delete;

  Event<>& PresentedLoading() override { return presentedLoading_; }
  Event<>& DismissedLoading() override { return dismissedLoading_; }
  // Raised with the scene's name after a scene was made active.
  Event<const std::string&> OnSceneChanged;

  std::shared_ptr<IViewController> CurrentViewController() const override;
  std::shared_ptr<IChatViewController> ChatViewController() const override { return chatViewController_; }
  std::shared_ptr<cv::LoadProgressMap> LoadProgressMap() const override { return loadProgressMap_; }
  bool isStarting() const override { return currentViewController_ == nullptr; }
  void SetAndroidInputHandler(std::shared_ptr<IAndroidKeyInput> input) override;

  // The old screen is fully dismissed, the new one presented, then the old
  // one destroyed: the new screen is active (and reported) before the old
  // view goes.
  void PresentViewController(std::shared_ptr<ViewController> viewController,
                             std::function<void()> completion = {}) override;
  // Nothing when no loaded scene has that name.
  void SetActiveScene(std::string_view sceneName) override;
  void SetActiveScene(Scene* scene) override;
  // Holds the map and shows the overlay for "starting" and "metagame".
  void Start(std::shared_ptr<cv::LoadProgressMap> progressMap) override;
  // Removes both overlays and the current screen without running the
  // requesters' completions; the wireframe stays usable.
  void Destroy() override;
  void ShowMessage(const std::string& message, std::function<void()> callback) override;
  // Requesters form a set: the same id twice is released by one dismissal.
  void PresentLoadingView(const std::string& requesterId) override;
  void ShowProgressMessage(const std::string& message) override;
  void PresentChatView() override;
  // When the last registered requester lets go: the overlay is dismissed and
  // destroyed, the stored completions run in the order the requesters
  // dismissed, then DismissedLoading. A requester that is not registered
  // while the overlay is shown is ignored, with its completion.
  void DismissLoading(const std::string& requesterId, std::function<void()> completion = {}) override;
  void AddLoadProgress(std::shared_ptr<ILoadProgress> loadProgress) override;
  void OnApplicationFocus(bool focus) override;
  void OnApplicationPause(bool pause) override;

  // The current screen's Dismiss() hook, then its Destroy(); none is current after.
  void DismissViewController();
  void DismissChat();

  bool IsLoadingShown() const { return loadingViewController_ != nullptr; }

 private:
  void DismissLoadingInternal(const std::function<void()>& completion);
  void ExecuteTaskCompletion();
  void HandleBackKey();

  IBasicViewControllerFactory& basicViewControllerFactory_;
  std::shared_ptr<ViewController> currentViewController_;
  std::shared_ptr<ILoadingViewController> loadingViewController_;
  std::shared_ptr<IChatViewController> chatViewController_;
  std::shared_ptr<ITaskBarrier> taskBarrier_;
  std::shared_ptr<cv::LoadProgressMap> loadProgressMap_;
  std::shared_ptr<IAndroidKeyInput> inputHandler_;
  Event<> presentedLoading_;
  Event<> dismissedLoading_;
};

// A stack of scene states; nothing in the app shell makes one.
class SceneContext {
 public:
  enum class State { None = 0, MainMenu = 1, Gameplay = 2 };
  using Predicate = bool (*)(State);

  static bool ContextIsPlaying(State state) { return state == State::Gameplay; }
  static bool ContextNotPlaying(State state) { return state != State::Gameplay; }

  State Top() const { return states.empty() ? State::None : states.back(); }
  int StatesCount() const { return static_cast<int>(states.size()); }
  void Push(State state) { states.push_back(state); }
  State Pop() {
    const State top = Top();
    if (!states.empty()) states.pop_back();
    return top;
  }
  void Clear() { states.clear(); }
  bool Matches(Predicate predicate) const { return Top() != State::None && predicate(Top()); }
  // The caller makes sure MainMenu is on the stack; an empty stack stops it.
  void PopUntilMainMenu() {
    while (!states.empty() && Top() != State::MainMenu) states.pop_back();
  }

  std::vector<State> states;
};

}  // namespace cv

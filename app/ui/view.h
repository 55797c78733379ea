#pragma once
// Views: the visible half of a screen, a component on the root object of a
// copy of a view template, owned by exactly one screen controller.
//
// RegularView is the base of nearly every view: it lives inside its parent
// view's object and, when it has a canvas group, is invisible from the moment
// it is made and fades in over 0.45 s from the third frame after each
// activation. CanvasView draws with its own camera one depth step above its
// parent. Framework::RootScene() names the scene new views are moved into.
#include <string>
#include <vector>

#include "platform/core/routine.h"
#include "platform/render/camera.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/object.h"
#include "platform/ui/canvas.h"

namespace cv {

class Scene;
class Transform;
class View;

class IView {
 public:
  virtual ~IView() = default;
  virtual View* parent() const = 0;
  // Once, right after the view was copied from its template.
  virtual void OnInstantiate() = 0;
  // Places this view inside `parentView`; null takes it out of any parent.
  virtual void AddAsSubview(View* parentView) = 0;
  virtual float GetDepth() const = 0;
};

class IOnboardingView {
 public:
  virtual ~IOnboardingView() = default;
  virtual std::vector<std::string> OnboardingSteps() const = 0;
};

class View : public Component, public IView, public IOnboardingView {
 public:
  // The onboarding steps this screen's presentations and dismissals run;
  // none unless a view names some.
  std::vector<std::string> OnboardingSteps() const override { return {}; }
  // Destroys the view's object (at the end of the frame).
  void Destroy();
};

class RegularView : public View {
 public:
  // Opacity of the view's tree, authored with the template; may be absent.
  Ref<CanvasGroup> group;

  static constexpr float kFadeInSeconds = 0.45f;

  View* parent() const override { return parentView_.Get(); }
  void OnInstantiate() override;
  void AddAsSubview(View* parentView) override;
  // The parent's depth; a regular view cannot be a root: throws std::logic_error.
  float GetDepth() const override;

 protected:
  // Views that extend these run the base first.
  void OnEnable() override;
  void OnDisable() override;

 private:
  Routine FadeIn();
  Ref<View> parentView_;
};

// A regular view with a part that a tab host moves into its own container.
class AttachableView : public RegularView {
 public:
  Ref<GameObject> baseObject;
  GameObject* BaseObject() const { return baseObject.Get(); }
};

class CanvasView : public View {
 public:
  View* parent() const override { return parentView_.Get(); }
  void OnInstantiate() override {}
  // Draws one camera-depth step above `parentView`; the object is not moved.
  void AddAsSubview(View* parentView) override;
  float GetDepth() const override;

 protected:
  Canvas* canvas() const { return canvas_.Get(); }
  void SetCanvas(Canvas* c) { canvas_ = c; }
  Camera* camera() const { return camera_.Get(); }
  void SetCamera(Camera* c) { camera_ = c; }

 private:
  Ref<Canvas> canvas_;
  Ref<Camera> camera_;
  Ref<View> parentView_;
};

class Framework {
 public:
  // The scene every new view is moved into: the scene that was active when
  // first asked, then whatever SetRootScene made it. When that scene has
  // been unloaded since, the active scene takes its place.
  static Scene* RootScene();
  static void SetRootScene(Scene* scene);
};

}  // namespace cv

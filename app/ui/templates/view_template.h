#pragma once
// Helpers for the builders of view templates. A screen needs a controller, a
// view and one builder registered under the view's template name:
//
//   RegisterViewTemplate<SampleView>("SampleView", [](GameObject& root, SampleView& view) {
//     view.title = ViewTemplate::AddText("Title", root.transform(), "Sample", {0, 200}, {600, 80});
//     view.openButton = ViewTemplate::AddButton("OpenButton", root.transform(), "Open", {0, 0}, {300, 90});
//   });
//   auto screen = std::make_shared<SampleViewController>(Templates::Get<SampleView>("SampleView"));
//
// The root of a view template is a full-screen UI node with its own canvas
// (sorted by its controller's stack order, also when nested in a parent's
// view), a raycaster and, for views that fade in, a canvas group. Templates
// are stored inactive: a copy shows only once its controller presents it.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/math/vector2.h"
#include "platform/math/vector3.h"
#include "platform/scene/game_object.h"
#include "platform/scene/templates.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

enum class BadgeType : std::int32_t;
class BadgeView;
class OptionsWidget;
class PlayerNameView;
class TimeLeftSection;
class FuelTankView;
class PlayerLeagueView;
class PlayerRankView;
class SettingsTab;
class HexagonPatternAnimation;
class SimpleRotator;

class ViewTemplate {
 public:
  struct RootOptions {
    int sortingOrder = 0;
    bool fades = true;  // a canvas group for the regular view's fade-in
  };

  // Makes `root` a view root (its canvas scaled from 1280 x 720 to the
  // screen); returns its canvas group, or null without one.
  static CanvasGroup* MakeRoot(GameObject& root, const RootOptions& options);

  // A node at `position` from its parent's centre.
  static RectTransform* Node(const std::string& name, Transform* parent, Vector2 position, Vector2 size);
  // A node filling its parent.
  static RectTransform* Stretch(const std::string& name, Transform* parent);
  // A dark page over the whole screen, first under `parent`: a full-screen
  // screen hides the hangar's stage behind its words.
  static Image* AddPageBackdrop(Transform* parent);
  // A label that lets touches through.
  static Text* AddText(const std::string& name, Transform* parent, const std::string& text, Vector2 position,
                       Vector2 size);
  static Image* AddImage(const std::string& name, Transform* parent, Vector2 position, Vector2 size);
  // The game's panel art, sliced so that 16 of its 64 units a side keep
  // their shape however far the panel stretches.
  static SpritePtr SlicedArt(const std::string& art);
  // A soft glow of our art behind a picture, in `tint`; touches pass it.
  static Image* AddGlow(const std::string& name, Transform* parent, Vector2 position, Vector2 size,
                        Color tint = Color(1.0f, 1.0f, 1.0f, 1.0f));
  // A button with an image background and a centred label named "Text".
  static Button* AddButton(const std::string& name, Transform* parent, const std::string& label, Vector2 position,
                           Vector2 size, Text** labelOut = nullptr);
  // A full-screen button behind everything else of `parent`.
  static Button* AddBackdrop(const std::string& name, Transform* parent);
  static Toggle* AddToggle(const std::string& name, Transform* parent, const std::string& label, Vector2 position,
                           Vector2 size, Text** labelOut = nullptr);

  // The shared widgets (app/widgets), each on a node of its own name.
  // A badge with its "Label"; active, so that it registers when a copy starts.
  static BadgeView* AddBadge(const std::string& name, Transform* parent, BadgeType type, Vector2 position,
                             Vector2 size);
  // "Title" between the "Previous" and "Next" buttons.
  static OptionsWidget* AddOptionsWidget(const std::string& name, Transform* parent, Vector2 position, Vector2 size);
  // "Name", "Flag" (an image holding the flag) and "Rank".
  static PlayerNameView* AddPlayerNameView(const std::string& name, Transform* parent, Vector2 position,
                                           Vector2 size);
  // "TimeLeft" holding "Text", and "WaitingForResult".
  static TimeLeftSection* AddTimeLeftSection(const std::string& name, Transform* parent, Vector2 position,
                                             Vector2 size);
  // "Blinking", "Glow" and "Fill" images, stacked.
  static FuelTankView* AddFuelTank(const std::string& name, Transform* parent, Vector2 position, Vector2 size);
  // "LeagueIcon", "DivisionIcon", "LeagueName" and "TimeLeft".
  static PlayerLeagueView* AddPlayerLeagueView(const std::string& name, Transform* parent, Vector2 position,
                                               Vector2 size);
  // "Icon", "Text" and the "XpFill" bar.
  static PlayerRankView* AddPlayerRankView(const std::string& name, Transform* parent, Vector2 position,
                                           Vector2 size);
  // A button with "Selected" and "Unselected" backgrounds and a "Title".
  static SettingsTab* AddSettingsTab(const std::string& name, Transform* parent, const std::string& tabId,
                                     const std::string& title, Vector2 position, Vector2 size);
  static HexagonPatternAnimation* AddHexagonPattern(const std::string& name, Transform* parent, Vector2 position,
                                                    Vector2 size);
  static SimpleRotator* AddSimpleRotator(const std::string& name, Transform* parent, Vector2 position, Vector2 size,
                                         Vector3 axis, float rotationSpeed);
};

// Registers a view template: the root is made a view root, the view V is
// added to it (with the root's canvas group as its fade group), then `build`
// authors the rest.
template <typename V>
void RegisterViewTemplate(std::string name, std::function<void(GameObject& root, V& view)> build,
                          ViewTemplate::RootOptions options = {}) {
  Templates::Register(std::move(name), [build = std::move(build), options](GameObject& root) {
    CanvasGroup* group = ViewTemplate::MakeRoot(root, options);
    V* view = root.AddComponent<V>();
    if constexpr (requires { view->group; }) view->group = group;
    if (build) build(root, *view);
    root.SetActive(false);
  });
}

}  // namespace cv

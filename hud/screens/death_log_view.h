#pragma once
// The kill feed: a column of lines "killer [weapon] victim", coloured by
// whether each side is the local player's. At most MaxElementCount lines
// show at once, each for Duration seconds from the start of its half-second
// fade-in, then it fades out; the rest wait in order. A line is as wide as
// its names and icon.
#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/ui/view.h"
#include "app/ui/view_controller_implementation.h"
#include "combat/match/match_client_views.h"
#include "platform/math/color.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace cv {

class DeathLogElement : public Component {
 public:
  Ref<Text> agentText, targetText;
  Ref<Image> image;
  Ref<CanvasGroup> group;
  // The icon's sprite name; empty for none.
  std::string icon;

  void SetAgent(const std::string& name, const Color& color);
  void SetTarget(const std::string& name, const Color& color);
  void ShowAgent();
  void HideAgent();
  void SetImage(const std::string& sprite);
  // Fade in or out over FadeSeconds.
  void Show();
  void Hide();

  static constexpr float FadeSeconds = 0.5f;

  // Found on the line's own object when it is made.
  Ref<HorizontalLayoutGroup> layout;
  Ref<RectTransform> rect, agentRect, targetRect;
  // Set by a text, the icon or a label shown or hidden; the line then fits
  // its labels to their texts every late step until a fit changes nothing.
  bool _dirty = false;

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  // What the fit reads and writes: the line's rects, what is shown, the
  // labels' texts and the icon. A settled line is fitted again once any of
  // it differs from what the last fit left.
  struct Fitted {
    std::vector<std::array<float, 10>> rects;
    std::vector<bool> shown;
    std::string agent, target;
    int agentSize = 0, targetSize = 0;
    const void* sprite = nullptr;
    bool operator==(const Fitted&) const = default;
  };
  // Into `out`, reusing its room: a settled line allocates nothing a frame.
  void Capture(Fitted& out) const;
  Fitted fitted_, scratch_;
  bool fittedOnce_ = false;
};

class DeathLogView : public RegularView {
 public:
  struct Element {
    std::optional<DeathLogPlayer> Cause;  // none: the jet destroyed itself
    DeathLogPlayer Target;
    cv::DamageType DamageType = cv::DamageType::None;
  };

  Ref<Transform> deathLogElementsContainer;
  Ref<DeathLogElement> lineTemplate;
  // From the feed's configuration.
  std::int32_t MaxElementCount = 3;
  float Duration = 3.0f;
  Color allyColor = Color(0.35f, 0.75f, 1.0f);
  Color enemyColor = Color(1.0f, 0.35f, 0.3f);
  std::string missileImage = "hud_missile", rifleImage = "hud_gun", suicideImage = "hud_suicide";
  Ref<TeamComponent> teamComponent;

  std::deque<Element> queue;
  std::int32_t elementCount = 0;
  // Lines shown since the view was made.
  std::int64_t shownCount = 0;

  void Setup(TeamComponent* team) { teamComponent = team; }
  void AppendLog(std::optional<DeathLogPlayer> cause, DeathLogPlayer target, cv::DamageType damageType);
  Color GetColor(Team team) const;
  std::string GetImage(cv::DamageType damageType) const;
  // The lines on screen, newest first.
  std::vector<DeathLogElement*> Lines() const;

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  struct Shown {
    Ref<DeathLogElement> line;
    float waited = 0.0f;  // since shown
    bool hiding = false;
  };
  std::vector<Shown> shown_;
};

class DeathLogViewController : public ViewControllerImplementation<DeathLogView> {
 public:
  DeathLogViewController(const DeathLogView* viewTemplate, TeamComponent* team)
      : ViewControllerImplementation(viewTemplate) {
    if (DeathLogView* view = TView()) view->teamComponent = team;
  }

 protected:
  void Present() override {}
  void Dismiss() override {}
};

}  // namespace cv

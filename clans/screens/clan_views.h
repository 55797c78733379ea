#pragma once
// The views of the four clan screens. Each is a top-bar view; the three
// hosts place their tab in `viewTransform`.
#include <string>
#include <vector>

#include "app/ui/topbar/top_bar.h"
#include "app/widgets/settings_tab.h"
#include "platform/core/event.h"
#include "platform/scene/object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"

namespace cv {

struct Rank;

// The player's own clan: the tab buttons "InfoTab", "SearchTab" and "WarsTab".
class PlayerClanView final : public TopBarView {
 public:
  static constexpr const char* TemplateName = "PlayerClanView";

  Ref<RectTransform> viewTransform;
  Ref<RectTransform> tabsRegion;
  Ref<SettingsTab> infoTab, warsTab, searchTab;
  std::vector<Ref<SettingsTab>> tabs;

  // Raised once for every tab of the strip, each time with the clicked tab's id.
  Event<const std::string&> OnTabSelected;

  Transform* ViewTransform() const { return viewTransform ? viewTransform->transform() : nullptr; }

  void Setup() { SubscribeToTabsSelection(); }
  void SetupTabs() { SubscribeToTabsSelection(); }
  // Collects the active tab buttons, listens to them and selects the first.
  void SubscribeToTabsSelection();
  void SelectTab(SettingsTab* clicked);
  void UnsubscribeTabsSelection();

 protected:
  void OnDisable() override;

 private:
  std::vector<std::pair<Ref<SettingsTab>, EventToken>> tabTokens_;
};

// Another clan, through the clan information tab.
class ClanView final : public TopBarView {
 public:
  static constexpr const char* TemplateName = "ClanView";
  Ref<RectTransform> viewTransform;
  Transform* ViewTransform() const { return viewTransform ? viewTransform->transform() : nullptr; }
};

// The clan search tab on a screen of its own.
class SearchClanView final : public TopBarView {
 public:
  static constexpr const char* TemplateName = "SearchClanView";
  Ref<RectTransform> viewTransform;
  Transform* ViewTransform() const { return viewTransform ? viewTransform->transform() : nullptr; }
};

// Join or create, each locked below its minimum rank.
class JoinClanView final : public TopBarView {
 public:
  static constexpr const char* TemplateName = "JoinClanView";

  Ref<Button> joinButton, joinLockedButton;
  Ref<Text> joinLockedMinRankText;
  Ref<Button> createButton, createLockedButton;
  Ref<Text> createLockedMinRankText;
  Ref<Text> clanBenefitsText;
  // The template's own labels by key, looked up at each set-up.
  std::vector<std::pair<Ref<Text>, std::string>> fixedLabels;

  Event<> OnJoinButtonClicked, OnCreateButtonClicked;

  void Setup(bool canJoin, bool canCreate, const Rank* joinMinRank, const Rank* createMinRank);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  EventToken joinToken_ = 0, createToken_ = 0;
};

void RegisterClanScreenViewTemplates();

}  // namespace cv

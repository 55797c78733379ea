#pragma once
// The four clan screens. Which one opens:
//   hub's clan button      clan: player clan screen as root; none: join-or-create as root
//   top bar's join action  join-or-create over the top-most presented screen
//   search row             own clan: player clan screen; other: fetched, clan screen (children)
//   info tab               join approved: player clan screen root; leave: hangar root
// The player clan screen leaves for the hangar once the player has no clan;
// the join-or-create screen leaves for the player clan screen once there is one.
#include <map>
#include <memory>
#include <string>

#include "app/ui/topbar/top_bar_view_controller.h"
#include "clans/screens/clan_navigation.h"
#include "clans/screens/clan_views.h"

namespace cv {

class PlayerClanViewController final : public TopBarViewControllerImplementation<PlayerClanView> {
 public:
  PlayerClanViewController(const PlayerClanView* viewTemplate, ISceneWireframe& wireframe,
                           ViewControllerFactory& vcFactory, MetagameCacheCollection cacheCollection,
                           MetagameConfigCollection& configCollection, FlagCollection& flags, LeagueCollection& leagues,
                           ClanInfoTabSetup infoTabSetup);

  void HandleTabSelection(const std::string& tabId);
  void ChangeTitle(const std::string& tabId);
  void OnClanChanged(const IMetagameClanCache& clanCache);
  // The view of the tab made for that id; none before it was first chosen.
  GameObject* TabView(const std::string& tabId) const;
  std::size_t TabCount() const { return attachedViews_.size(); }

 protected:
  void Present() override;
  void Dismiss() override;
  void HandleBackClick() override;

 private:
  ClanInfoTabSetup infoTabSetup_;
  std::map<std::string, Ref<GameObject>> attachedViews_;
  EventToken clanToken_ = 0, tabToken_ = 0;
  bool presenting_ = false;
};

class ClanViewController final : public TopBarViewControllerImplementation<ClanView> {
 public:
  ClanViewController(const ClanView* viewTemplate, ISceneWireframe& wireframe, ViewControllerFactory& vcFactory,
                     MetagameCacheCollection cacheCollection, MetagameConfigCollection& configCollection,
                     FlagCollection& flags, const MetagameClan& clan, LeagueCollection& leagues,
                     ClanInfoTabSetup infoTabSetup);

  const MetagameClan& Clan() const { return clan_; }

 protected:
  void Present() override;
  void Dismiss() override;
  void SetupView() override;
  void HandleBackClick() override;

 private:
  MetagameClan clan_;
  ClanInfoTabSetup infoTabSetup_;
};

class SearchClanViewController final : public TopBarViewControllerImplementation<SearchClanView> {
 public:
  SearchClanViewController(const SearchClanView* viewTemplate, ISceneWireframe& wireframe,
                           ViewControllerFactory& vcFactory, MetagameCacheCollection cacheCollection,
                           MetagameConfigCollection& configCollection, FlagCollection& flags,
                           LeagueCollection& leagues);

 protected:
  void Present() override;
  void Dismiss() override;
  void SetupView() override;
  void HandleBackClick() override;
};

class JoinClanViewController final : public TopBarViewControllerImplementation<JoinClanView> {
 public:
  JoinClanViewController(const JoinClanView* viewTemplate, ISceneWireframe& wireframe, ViewControllerFactory& vcFactory,
                         MetagameCacheCollection cacheCollection, MetagameConfigCollection& configCollection,
                         FlagCollection& flags, LeagueCollection& leagues);

  void Setup(const IMetagamePlayerCache& playerCache);
  void OnClanChanged(const IMetagameClanCache& clanCache);
  void HandleJoinClicked();
  void HandleCreateClicked();

 protected:
  void Present() override;
  void Dismiss() override;
  void HandleBackClick() override;

 private:
  EventToken playerToken_ = 0, clanToken_ = 0, joinToken_ = 0, createToken_ = 0;
  bool presenting_ = false;
};

}  // namespace cv

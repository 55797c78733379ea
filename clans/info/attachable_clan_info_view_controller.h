#pragma once
// The clan information tab: one clan, either the player's own (kept in step
// with the clan cache) or another clan the host fetched (join, cancel an
// application, full and locked marks). A member row opens the options its
// viewer's role allows (profile, promote, demote, kick); an applicant row
// approves or rejects. Changes go through the clan requestor, which edits
// the cache first; only joining and approving wait for the answer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/model/metagame_caches.h"
#include "app/model/metagame_requestors.h"
#include "app/ui/view_controller_implementation.h"
#include "clans/info/attachable_clan_info_view.h"
#include "platform/core/routine.h"

namespace cv {

class ClanBadgeCollection;
class ClanData;
class FlagCollection;
class ISceneWireframe;
class RankData;
class RemoteConfigCollection;
class ViewControllerFactory;

class AttachableClanInfoViewController final : public AttachableViewControllerImplementation<AttachableClanInfoView> {
 public:
  AttachableClanInfoViewController(const AttachableClanInfoView* viewPrefab, ViewControllerFactory& vcFactory,
                                   MetagameCacheCollection cacheCollection, const RemoteConfigCollection& configCollection,
                                   const ClanBadgeCollection* clanBadgeCollection, FlagCollection* flagCollection,
                                   MetagameRequestorCollection requestorCollection,
                                   ViewControllerFactory& viewControllerFactory, ISceneWireframe& wireframe);

  // The player's own clan from the cache; nothing without a clan.
  void SetupPlayerClan();
  // Another clan, as a visitor.
  void SetupForeignClan(const MetagameClan& clan);

  void ShowMetagameErrorPopup(const std::string& text);
  void ShowWaitForApprovalPopup();

  bool IsPlayerClan() const { return isPlayerClan_; }
  const MetagameClan& Clan() const { return clan_; }

  // Row handling.
  void HandleProfile(const std::string& playerId);
  void HandleProfileForMember(const MetagameClanMember& selectedPlayerMember);
  void HandleProfileForApplicant(const MetagameClanMemberApplication& application);
  void ShowPlayerProfile(const std::string& playerId);
  void PromoteMember(const std::string& playerId);
  void DemoteMember(const std::string& playerId);
  void HandleAcceptPlayerApplication(const ClanMemberItemView::AcceptPlayerInfo& info);
  void HandleRejectPlayerApplication(const std::string& playerId);

 protected:
  void Present() override;
  void Dismiss() override;

 private:
  const ClanData* Clans() const;
  const RankData* Ranks() const;
  const std::string& LocalPlayerId() const;
  IMetagameClanRequestor* Requestor() const { return requestors_.Clan.get(); }

  void OnClanUpdated();
  void OnJoinButtonClicked();
  void OnCancelJoinButtonClicked();
  void OnLeaveButtonClicked();
  void OnEditButtonClicked();
  // Makes `screen` the root; this tab and `popup` (the screen whose callback
  // asks) stay alive until the caller returns.
  void ReplaceRoot(const std::shared_ptr<IViewController>& screen);

  Routine ShowProfileRoutine(std::string playerId);
  Routine BanMember(std::string playerId);
  // Waits, once a frame, until this tab presents nothing.
  bool PresentsNothing() const { return !IsPresentingViewController(); }

  ViewControllerFactory& vcFactory_;
  MetagameCacheCollection caches_;
  const RemoteConfigCollection& configs_;
  const ClanBadgeCollection* badges_;
  FlagCollection* flags_;
  MetagameRequestorCollection requestors_;
  ViewControllerFactory& viewControllerFactory_;
  ISceneWireframe& wireframe_;

  bool isPlayerClan_ = false;
  std::string clanId_;
  MetagameClan clan_;
  std::vector<EventToken> viewTokens_;
  EventToken clanToken_ = 0;
};

}  // namespace cv

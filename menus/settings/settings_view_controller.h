#pragma once
// The settings screen: every change of a toggle is written to the settings
// store at once; music and quality changes also take effect at once; a new
// language restarts the game once it is set. Its account-sync buttons link
// the game account to a sign-in provider, or switch this device to the
// account the provider account already belongs to (after a confirmation),
// through the login controller of the account side.
//
// Account sync, one flow at a time (a tap while one runs is ignored):
//   provider sign-in ─error─> "errorAccountSyncLoginMessage"
//   recovery         ─error─> "errorAccountSyncRecoveryMessage"
//   a player found   ───────> confirmation: "no" changes nothing; "yes"
//                             replaces the credentials (the old file kept as
//                             backup), then stores the player id, marks the
//                             button linked, saves and restarts; a failed
//                             write shows the error and changes nothing
//   none found       ───────> association: button linked, or not linked and
//                             "errorAccountSyncAssociationMessage"
// An unexpected error is logged and shown too. Popups attach to this screen
// while it is presented, else to the current root screen.
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/factory/app_delegate.h"
#include "app/model/metagame_requestors.h"
#include "app/ui/topbar/top_bar_view_controller.h"
#include "menus/settings/settings_view.h"
#include "metagame/account/login_controller.h"
#include "platform/core/task.h"

namespace cv {

class SettingsViewController : public TopBarViewControllerImplementation<SettingsView> {
 public:
  static constexpr const char* TitleKey = "settingsTitle";
  using LoginResult = std::pair<std::optional<PlayerInfoFromProvider>, std::optional<MetagameError>>;

  SettingsViewController(const SettingsView* viewTemplate, ISceneWireframe& wireframe,
                         ViewControllerFactory& factory, MetagameRequestorCollection requestorCollection,
                         MetagameCacheCollection cacheCollection, MetagameConfigCollection& configCollection,
                         FlagCollection& flags, LeagueCollection& leagueCollection, IAppDelegate* appDelegate);

  void LoadSettingsValues();
  void SaveSettingsValues();
  void HandleSettingChange() { SaveSettingsValues(); }
  void HandleMusicSetting(bool isOn);
  void HandleLanguageChange(const std::string& languageName);
  void HandleQualityLevelChange(QualityLevel level);

  void HandleAccountLogin(ProviderType provider);
  void HandleAccountLogout(ProviderType provider) { LogoutWithProvider(provider); }
  Task<void> LoginWithProvider(ProviderType provider);
  Task<LoginResult> Login(ProviderType provider);
  void LogoutWithProvider(ProviderType provider);
  void UpdateAccountButton(ProviderType provider, bool isConnected);
  void ShowDataSyncConfirmation(const protos::PlayerInfoResponse& response, ProviderType provider);
  void AuthenticateWithLoadedAccount(const protos::PlayerInfoResponse& response, ProviderType provider);
  void ShowAccountSyncError(const std::string& message);
  bool IsAccountSyncRunning() const { return syncRunning_; }

 protected:
  void Present() override;
  void Dismiss() override;
  // This screen is the settings button's target.
  void HandleSettingsClick() override {}

 private:
  // This screen while presented, else the current root screen.
  ViewController* PopupParent();
  std::shared_ptr<SettingsViewController> Self();

  MetagameRequestorCollection requestors_;
  IAppDelegate* appDelegate_;
  bool syncRunning_ = false;
  std::vector<EventToken> tokens_;
};

}  // namespace cv

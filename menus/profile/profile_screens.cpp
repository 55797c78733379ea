/*
 * Registers the view templates of the profile family and fills the matching makers, which build a
 * screen when the factory asks for one. Each maker looks up its template and its dependencies at
 * the time of the call, not at registration, and returns null when a required one is missing.
 */
#include "menus/profile/profile_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "menus/profile/change_flag_view_controller.h"
#include "menus/profile/change_name_view_controller.h"
#include "menus/profile/player_profile_view_controller.h"

namespace cv {

void RegisterProfileScreens(ScreenMakers& makers) {
  RegisterChangeNameViewTemplate();
  RegisterChangeFlagViewTemplate();
  RegisterPlayerProfileViewTemplate();
  makers.ChangeName = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<ChangeNameView>("CreateChangeNameViewController", "ChangeNameView");
    if (!view) return nullptr;
    return std::make_shared<ChangeNameViewController>(view, factory.cacheCollection(), factory.requestorCollection(),
                                                      factory.configCollection(), factory.appDelegate(), &factory);
  };
  makers.ChangeFlag = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<ChangeFlagView>("CreateChangeFlagViewController", "ChangeFlagView");
    // The flags are passed on by reference, so the pointer has to be tested before it is
    // dereferenced.
    if (!view || !factory.catalogues().flags) return nullptr;
    return std::make_shared<ChangeFlagViewController>(view, factory.cacheCollection(), factory.requestorCollection(),
                                                      *factory.catalogues().flags);
  };
  makers.PlayerProfile = [](ViewControllerFactory& factory,
                            const std::string& playerId) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<PlayerProfileView>("CreatePlayerProfileViewController", "PlayerProfileView");
    const FactoryCatalogues& c = factory.catalogues();
    // These are the dependencies the constructor takes by reference, so each must exist. Aircraft,
    // badges, paint jobs and decals go through as pointers and are not required here: a factory
    // with no badges still gets its profile screen.
    if (!view || !factory.wireframe() || !factory.configCollection() || !c.flags || !c.leagues) {
      Logger::Error("[PlayerProfileViewController] The factory lacks the session or the catalogues for the profile");
      return nullptr;
    }
    return std::make_shared<PlayerProfileViewController>(
        playerId, view, *factory.wireframe(), factory, factory.cacheCollection(), *factory.configCollection(),
        *c.flags, c.aircraft, factory.requestorCollection(), *c.leagues, c.badges, c.paintJobs, c.decals);
  };
}

}  // namespace cv

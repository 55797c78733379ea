/*
 * Connects the battle screen to the screen factory: the maker stored in the battle slot looks up
 * the view template and builds a controller over it from the factory's wireframe, caches, configs
 * and catalogues.
 */
#include "hangar/battle/battle_screen.h"

#include "app/factory/view_controller_factory.h"
#include "hangar/battle/battle_view_controller.h"

namespace cv {

void RegisterBattleViewTemplates() { RegisterBattleViewTemplate(); }

void RegisterBattleScreen(ScreenMakers& makers) {
  makers.Battle = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<BattleView>("CreateBattleViewController", "BattleView");
    // Without its template there is no screen, and the caller gets null.
    if (!view) return nullptr;
    return std::make_shared<BattleViewController>(view, factory.wireframe(), &factory, factory.cacheCollection(),
                                                  factory.configCollection(), factory.catalogues().consumables,
                                                  factory.catalogues().match);
  };
}

}  // namespace cv

/*
 * Hooks the clan search tab into the app: its templates are registered at once, while the
 * controller is built when the factory calls the stored maker.
 */
#include "clans/search/clan_search_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "clans/search/attachable_search_clan_view_controller.h"
#include "shell/log/logger.h"

namespace cv {

void RegisterClanSearchTab(ScreenMakers& makers) {
  RegisterAttachableSearchClanViewTemplates();
  makers.AttachableSearchClan = [](ViewControllerFactory& factory) -> std::shared_ptr<ViewController> {
    const auto* view = factory.Template<AttachableSearchClanView>("CreateAttachableSearchClanViewController",
                                                                  AttachableSearchClanView::TemplateName);
    // The configs are dereferenced below, so a missing collection has to end here; the caller gets
    // null and must check for it.
    if (!view || !factory.configCollection()) {
      Logger::Error("[AttachableSearchClanViewController] The factory lacks the session");
      return nullptr;
    }
    // The controller keeps the factory and configs as references, so both must outlive it.
    return std::make_shared<AttachableSearchClanViewController>(view, factory, *factory.configCollection(),
                                                                 factory.cacheCollection(),
                                                                 factory.requestorCollection(),
                                                                 factory.catalogues().badges);
  };
}

}  // namespace cv

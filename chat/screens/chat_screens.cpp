/*
 * Wires the two chat screens into the factory: it registers their view templates, then stores two
 * lambdas in ScreenMakers that build a controller around a view when they are called. No screen is
 * built at registration. Both makers return a null pointer when their view cannot be had, so a
 * caller has to test the result.
 */
#include "chat/screens/chat_screens.h"

#include <memory>

#include "app/factory/screen_makers.h"
#include "app/factory/view_controller_factory.h"
#include "app/ui/templates/view_template.h"
#include "chat/screens/chat_view_controller.h"
#include "chat/screens/quick_message_view_controller.h"
#include "shell/log/logger.h"

namespace cv {

void RegisterQuickMessageViewTemplate() {
  RegisterViewTemplate<QuickMessageView>(QuickMessageView::TemplateName, nullptr, {.fades = false});
}

void RegisterChatScreens(ScreenMakers& makers) {
  RegisterChatViewTemplate();
  RegisterQuickMessageViewTemplate();
  makers.Chat = [](ViewControllerFactory& factory) -> std::shared_ptr<IChatViewController> {
    const auto* view = factory.Template<ChatView>("CreateChatViewController", ChatView::TemplateName);
    if (!view) return nullptr;
    FlagCollection* flags = factory.catalogues().flags;
    // The catalogues are dereferenced for the constructor further down, so a null one has to end
    // the call here.
    if (!factory.chatClient() || !factory.configCollection() || !flags) {
      Logger::Error("[ChatViewController] The factory lacks the chat client or the catalogues");
      return nullptr;
    }
    return std::make_shared<ChatViewController>(view, factory.cacheCollection(), factory.chatClient(), *flags,
                                                *factory.configCollection(), factory, factory.appDelegate());
  };
  makers.QuickMessage = [](ViewControllerFactory& factory) -> std::shared_ptr<IQuickMessageViewController> {
    const auto* view = factory.Template<QuickMessageView>("CreateQuickMessage", QuickMessageView::TemplateName);
    if (!view) return nullptr;
    return std::make_shared<QuickMessageViewController>(view);
  };
}

}  // namespace cv

#pragma once
// The chat screens of the factory: the chat overlay and the quick message.
namespace cv {

struct ScreenMakers;

// Registers the templates "ChatView" and "QuickMessageView" and fills the
// Chat and QuickMessage slots.
void RegisterChatScreens(ScreenMakers& makers);

}  // namespace cv

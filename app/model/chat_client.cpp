#include "app/model/chat_client.h"

#include "app/environment/environment.h"

namespace cv {

std::string ChatUtils::ParseTopicToString(ChatTopic topic, const std::string& clanId) {
  if (topic != ChatTopic::Clan) return {};
  return "chat/" + EnvironmentChooser::ChatPrefix() + "/room/clan/" + clanId;
}

}  // namespace cv

#pragma once
// The test "metagame" responder scripted with the messages of the match
// server's three remote methods.
#include <functional>
#include <string>

#include "end_match.pb.h"
#include "get_match_info.pb.h"
#include "instant_respawn.pb.h"
#include "platform/testing/metagame_responder.h"
#include "protocol/wire/message_io.h"

namespace cv::testing {

inline constexpr const char* kGetMatchInfoRoute = "metagame.matchRemote.getMatchInfo";
inline constexpr const char* kEndMatchRoute = "metagame.matchRemote.endMatch";
inline constexpr const char* kInstantRespawnRoute = "metagame.matchRemote.instantRespawn";

inline velmora::Bytes MessageBytes(const google::protobuf::MessageLite& message) {
  std::string text = message.SerializeAsString();
  return velmora::Bytes(text.begin(), text.end());
}

template <typename Responder>
void ReplyWith(Responder& responder, const std::string& route, const google::protobuf::MessageLite& message) {
  responder.Reply(route, MessageBytes(message));
}

// Answers "getMatchInfo" from the arguments it receives; arguments that do
// not parse get a BAD_REQUEST error.
inline void AnswerGetMatchInfo(
    cluster_testing::MetagameResponder& responder,
    std::function<protos::GetMatchInfoResponse(const protos::GetMatchInfoArgs&)> answer) {
  responder.Handle(kGetMatchInfoRoute, [answer](std::span<const std::uint8_t> payload) {
    protos::GetMatchInfoArgs args;
    if (!args.ParseFromArray(payload.data(), static_cast<int>(payload.size())))
      return velmora::ReplyError("BAD_REQUEST", "unreadable GetMatchInfoArgs");
    return velmora::ReplyWith(MessageBytes(answer(args)));
  });
}

}  // namespace cv::testing

/*
 * Drives the typed request, subscribe and status calls of the client through a
 * ScriptedMetagameClient. A test first scripts what a route answers, or registers its handlers,
 * then makes the call and reads the effects on the next lines, so callbacks are expected to have
 * run by the time the call returns. TextMessage stands for the message type, and its one
 * unparsable text leads into the error paths. Where a fault should also be logged, a LoggedConsole
 * is created before the client and searched afterwards. The last test leaves the client aside and
 * raises one status event from a thread while others change its subscribers.
 */
#include "app/model/metagame_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/model/metagame_client_status_event_handler.h"
#include "app/testing/scripted_metagame_client.h"
#include "app/testing/logged_console.h"

namespace cv {
namespace {

// A message in the shape the seam expects of a protobuf message: the text
// "bad" refuses to parse.
struct TextMessage {
  std::string text;
  std::string SerializeAsString() const { return text; }
  // A refusal returns before the assignment, so text keeps its former value.
  bool ParseFromString(const std::string& bytes) {
    if (bytes == "bad") return false;
    text = bytes;
    return true;
  }
};

// A default error has no code but holds an empty map, while the two-argument constructor leaves
// the metadata absent. Equality must keep these two states apart.
TEST(MetagameErrorTest, AbsentMetadataDiffersFromEmpty) {
  MetagameError defaulted;
  EXPECT_FALSE(defaulted.Code.has_value());
  ASSERT_TRUE(defaulted.Metadata.has_value());
  EXPECT_TRUE(defaulted.Metadata->empty());

  MetagameError none("CV-503", "maintenance");
  MetagameError empty("CV-503", "maintenance", MetagameMetadata{});
  EXPECT_FALSE(none.Metadata.has_value());
  EXPECT_NE(none, empty);
  EXPECT_EQ(empty, MetagameError("CV-503", "maintenance", MetagameMetadata{}));
  // Same code and message, but minSize 3 against 4: the metadata values take part in the
  // comparison, not just the keys.
  EXPECT_NE(MetagameError("CV-NAME-001", "", MetagameMetadata{{"minSize", std::int64_t{3}}}),
            MetagameError("CV-NAME-001", "", MetagameMetadata{{"minSize", std::int64_t{4}}}));
}

TEST(MetagameClientTest, TypedRequestEncodesAndParsesTheReply) {
  ScriptedMetagameClient client;
  client.Reply("metagame.echo", "pong");
  std::string got;
  // FAIL returns from the lambda alone, so the checks below still run if the wrong callback is
  // called.
  client.Request<TextMessage>("metagame.echo", TextMessage{"ping"}, [&](TextMessage m) { got = m.text; },
                              [](const MetagameError&) { FAIL(); });
  EXPECT_EQ(got, "pong");
  ASSERT_EQ(client.Sent().size(), 1u);
  EXPECT_EQ(client.Sent()[0].body, "ping");
}

// The route answers, yet the caller must get the failure callback, because a reply that cannot be
// parsed counts as an error of its own.
TEST(MetagameClientTest, ReplyThatDoesNotParseFailsAndIsLogged) {
  LoggedConsole logger;
  ScriptedMetagameClient client;
  client.Reply("metagame.echo", "bad");
  std::optional<MetagameError> error;
  client.Request<TextMessage>("metagame.echo", [](TextMessage) { FAIL(); },
                              [&](const MetagameError& e) { error = e; });
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Code, IMetagameClient::kReplyParseErrorCode);
  EXPECT_TRUE(logger.Contains("[MetagameClient] Reply on metagame.echo does not parse"));
}

TEST(MetagameClientTest, TaskFormCompletesWithExactlyOneSide) {
  ScriptedMetagameClient client;
  client.Reply("ok", "yes");
  client.Fail("no", MetagameError("CV-426", "update"));
  auto ok = client.Request<TextMessage>("ok");
  auto no = client.Request<TextMessage>("no", TextMessage{"x"});
  ASSERT_TRUE(ok.IsCompletedSuccessfully());
  // The task of a refused request also completes successfully: the error travels as the second
  // half of the result and not as a task failure.
  ASSERT_TRUE(no.IsCompletedSuccessfully());
  EXPECT_EQ(ok.Result().first->text, "yes");
  EXPECT_FALSE(ok.Result().second);
  EXPECT_FALSE(no.Result().first);
  EXPECT_EQ(no.Result().second->Code, "CV-426");
}

TEST(MetagameClientTest, PushesReachEverySubscriberUntilUnsubscribed) {
  LoggedConsole logger;
  ScriptedMetagameClient client;
  std::vector<std::string> got;
  client.Subscribe<TextMessage>("push", [&](TextMessage m) { got.push_back("a" + m.text); });
  client.Subscribe<TextMessage>("push", [&](TextMessage m) { got.push_back("b" + m.text); });
  client.Push("push", "1");
  // Neither subscriber may see this push, so got gains nothing between "b1" and the end.
  client.Push("push", "bad");
  // Takes the route alone, so one call removes both subscribers.
  client.Unsubscribe("push");
  client.Push("push", "2");
  EXPECT_EQ(got, (std::vector<std::string>{"a1", "b1"}));
  EXPECT_TRUE(logger.Contains("does not parse; dropped"));
}

TEST(MetagameClientTest, StatusEventHandlerReraisesEachCallback) {
  ScriptedMetagameClient client;
  auto handler = std::make_shared<MetagameClientStatusEventHandler>();
  client.SetStatusHandler(handler);
  std::vector<std::string> seen;
  handler->OnConnectedEvent.Add([&](IMetagameClient&) { seen.push_back("connected"); });
  handler->OnFailedToConnectEvent.Add([&](IMetagameClient&, const NetworkError& e) { seen.push_back("failed " + e.Error); });
  handler->OnReconnectedEvent.Add([&](IMetagameClient&) { seen.push_back("reconnected"); });
  handler->OnDisconnectedEvent.Add([&](IMetagameClient&, const NetworkError& e) { seen.push_back("lost " + e.Description); });
  handler->OnKickedEvent.Add([&](IMetagameClient& c) { seen.push_back(&c == &client ? "kicked" : "?"); });
  client.RaiseConnected();
  // The two errors fill different fields, and each handler prints the one that is filled, which
  // shows that the error reaches the subscriber with its contents.
  client.RaiseFailedToConnect({"refused", ""});
  client.RaiseReconnected();
  client.RaiseDisconnected({"", "reset"});
  client.RaiseKicked();
  client.Destroy();
  client.RaiseConnected();  // the handler was dropped
  EXPECT_EQ(seen, (std::vector<std::string>{"connected", "failed refused", "reconnected", "lost reset", "kicked"}));
}


TEST(MetagameClientTest, StatusEventsTakeSubscribersFromAnyThreadWhileRaised) {
  ScriptedMetagameClient client;
  MetagameClientStatusEventHandler handler;
  std::atomic<int> calls{0};
  std::atomic<bool> stop{false};
  // Raises without pause, so that Add and Remove replace the list while a raise is walking its
  // snapshot.
  std::thread raiser([&] {
    while (!stop) handler.OnConnected(client);
  });
  std::vector<std::thread> subscribers;
  for (int t = 0; t < 4; ++t) {
    subscribers.emplace_back([&] {
      for (int i = 0; i < 500; ++i) {
        auto kept = handler.OnConnectedEvent.Add([&](IMetagameClient&) { ++calls; });
        auto dropped = handler.OnConnectedEvent.Add([](IMetagameClient&) {});
        // Tokens are unique within an event, so each thread finds its own entry whatever the
        // others added or removed meanwhile.
        EXPECT_TRUE(handler.OnConnectedEvent.Remove(dropped));
        (void)kept;
      }
    });
  }
  // The subscribers are joined before stop is set, which keeps the raiser running for as long as
  // the list changes.
  for (auto& s : subscribers) s.join();
  stop = true;
  raiser.join();
  // 4 threads keep 500 subscribers each, 2000 in all; a lost update would change the count.
  EXPECT_EQ(handler.OnConnectedEvent.Count(), 2000u);
  // The raiser has already added an unpredictable number of calls, so the counter restarts before
  // the one raise that is measured.
  calls = 0;
  handler.OnConnected(client);
  EXPECT_EQ(calls.load(), 2000);
}

}  // namespace
}  // namespace cv

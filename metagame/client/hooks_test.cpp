/*
 * Checks how hooks bind to methods registered by name and how pools call them. A hook takes an
 * owner and a method name and checks the parameters on construction. A pool runs its hooks,
 * filling parameters from the caller's arguments and from serialized values in an Intermediate
 * envelope, and returns one serialized envelope, or an empty string when no method returned a
 * value. Owner's calls list records, in order, which of the methods without a result ran.
 */
#include "metagame/client/hooks.h"

#include <gtest/gtest.h>

#include "create_account.pb.h"
#include "intermediate.pb.h"
#include "platform/core/console.h"
#include "platform/files/json.h"
#include "select_decal.pb.h"

namespace cv {
namespace {

// Arguments are matched by C++ type. ForPlayer takes a Player; HookPlayerCreated has no such
// parameter, so a Player passed to it goes unused.
struct Player {
  std::string id;
};

protos::SelectDecalArgs Decal(const std::string& id) {
  protos::SelectDecalArgs m;
  m.set_decalid(id);
  return m;
}

std::string Envelope(const std::vector<std::string>& values) {
  protos::Intermediate envelope;
  for (const auto& v : values) envelope.add_values(v);
  return envelope.SerializeAsString();
}

// Stands in for the owners of hook methods (cache collection, loaders).
class Owner final : public IHookTarget {
 public:
  Owner() {
    // Hooks find a method by this string, so a name not added here fails when the hook is
    // constructed, as NoSuchMethod does below.
    methods_.Add("HookPlayerCreated", this, &Owner::HookPlayerCreated);
    methods_.Add("HookArgCreate", this, &Owner::HookArgCreate);
    methods_.Add("Nothing", this, &Owner::Nothing);
    methods_.Add("TwoDecoded", this, &Owner::TwoDecoded);
    methods_.Add("NeedsTime", this, &Owner::NeedsTime);
    methods_.Add("ForPlayer", this, &Owner::ForPlayer);
    methods_.Add("LoadConfigs", this, &Owner::LoadConfigs);
    // Of the cached documents, the first that is a JSON object.
    methods_.SetAccepts("LoadConfigs", 0, [](const HookArg& arg) {
      // The pointer form of any_cast gives null for another type instead of throwing, so an
      // argument that is not Json is simply refused.
      const auto* json = std::any_cast<Json>(&arg.value);
      return json && json->is_object();
    });
  }
  const HookMethods& GetHookMethods() const override { return methods_; }

  void HookPlayerCreated(std::int64_t timestamp, const protos::CreateAccountResponse& res) {
    calls.push_back("created " + std::to_string(timestamp) + " " + res.playerid());
  }
  protos::SelectDecalArgs HookArgCreate() { return Decal("args"); }
  void Nothing() { calls.push_back("nothing"); }
  void TwoDecoded(const protos::SelectDecalArgs& a, const protos::SelectDecalArgs& b) {
    calls.push_back(a.decalid() + "," + b.decalid());
  }
  void NeedsTime(std::int64_t) { calls.push_back("time"); }
  protos::SelectDecalArgs ForPlayer(Player player) { return Decal(player.id); }
  void LoadConfigs(Json documents) { calls.push_back(documents.dump()); }

  std::vector<std::string> calls;

 private:
  HookMethods methods_;
};

class HooksTest : public ::testing::Test {
 protected:
  Owner owner;
  std::shared_ptr<IHookSerializer> serializer = std::make_shared<HookProtobufSerializer>();
};

TEST_F(HooksTest, MethodsThatReturnNothingAddNoValue) {
  NoArgsHookPool silent({std::make_shared<NoArgsHook>(owner, "Nothing"), std::make_shared<NoArgsHook>(owner, "Nothing")},
                        serializer);
  EXPECT_EQ(silent.CallHooks(), "");
  EXPECT_EQ(owner.calls.size(), 2u);

  NoArgsHookPool mixed({std::make_shared<NoArgsHook>(owner, "Nothing"), std::make_shared<NoArgsHook>(owner, "HookArgCreate")},
                       serializer);
  protos::Intermediate envelope;
  ASSERT_TRUE(envelope.ParseFromString(mixed.CallHooks()));
  // Two hooks ran but one value came back: a position in values is not the position of a hook in
  // the pool.
  ASSERT_EQ(envelope.values_size(), 1);
  EXPECT_EQ(envelope.values(0), Decal("args").SerializeAsString());

  SingleArgHookPool<Player> single({std::make_shared<SingleArgHook<Player>>(owner, "ForPlayer")}, serializer);
  // ParseFromString clears the message first, so the value left from the mixed pool does not add
  // to this one.
  ASSERT_TRUE(envelope.ParseFromString(single.CallHooks(Player{"p-9"})));
  EXPECT_EQ(envelope.values(0), Decal("p-9").SerializeAsString());
}

TEST_F(HooksTest, EveryDecodedParameterTakesTheFirstValueOfTheEnvelope) {
  HookPool pool({std::make_shared<Hook>(owner, "TwoDecoded")}, serializer);
  // Decoding a value for one parameter does not use it up: a and b both get "first", and "second"
  // reaches neither.
  EXPECT_EQ(pool.CallHooks(Envelope({Decal("first").SerializeAsString(), Decal("second").SerializeAsString()})), "");
  EXPECT_EQ(owner.calls, std::vector<std::string>{"first,first"});
}

TEST_F(HooksTest, PredefinedTimeFillsTheFirstParameterAndThePlayerMatchesNothing) {
  protos::CreateAccountResponse response;
  response.set_playerid("player-1");
  HookPool2<Player, std::int64_t> pool({std::make_shared<TypedHook<std::int64_t>>(owner, "HookPlayerCreated")},
                                       serializer);
  // The int64 argument 1700000000 goes to timestamp by its type, and res is decoded from the
  // envelope's one value.
  EXPECT_EQ(pool.CallHooks(Player{"ignored"}, 1700000000, Envelope({response.SerializeAsString()})), "");
  EXPECT_EQ(owner.calls, std::vector<std::string>{"created 1700000000 player-1"});
}

TEST_F(HooksTest, APredicateLetsAParameterPickItsArgument) {
  ArgsHookPool pool({std::make_shared<TypedHook<Json>>(owner, "LoadConfigs")}, serializer);
  // The array [1] comes first but fails is_object, so the parameter takes the object after it.
  EXPECT_EQ(pool.CallHooks({HookArg::Of(Json::array({1})), HookArg::Of(Json{{"corvantis", 1}})}),
            "");
  EXPECT_EQ(owner.calls, std::vector<std::string>{R"({"corvantis":1})"});
}

TEST_F(HooksTest, ParametersNothingCanFillFailTheCall) {
  struct Case {
    const char* name;
    const char* method;
    std::string envelope;
  };
  // In the first case the one value is a message, which cannot fill an int64. In the second, empty
  // bytes parse as an envelope with no values.
  const Case cases[] = {
      {"time neither predefined nor decodable", "NeedsTime", Envelope({Decal("x").SerializeAsString()})},
      {"message from an empty envelope", "TwoDecoded", ""},
  };
  for (const auto& c : cases) {
    HookPool pool({std::make_shared<Hook>(owner, c.method)}, serializer);
    try {
      pool.CallHooks(c.envelope);
      ADD_FAILURE() << c.name;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "Message does not contain all hook arguments") << c.name;
    }
  }
  // Arguments are complete before a method is invoked, so a failed call leaves no entry.
  EXPECT_TRUE(owner.calls.empty());
}

TEST_F(HooksTest, AValueThatDoesNotParseIsLoggedAndPassedOn) {
  ScopedConsoleCapture console;
  HookPool pool({std::make_shared<Hook>(owner, "TwoDecoded")}, serializer);
  // The value does not become a SelectDecalArgs, so neither parameter can be filled; the console
  // line is what tells a bad value from an absent one.
  EXPECT_THROW(pool.CallHooks(Envelope({"\xFF\xFF\xFF"})), std::invalid_argument);
  EXPECT_TRUE(console.Contains("[HookProtobufSerializer]"));
}

TEST_F(HooksTest, RegistrationChecksTheMethodsShape) {
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* error;
  };
  // The lambdas put off construction until the try block, where the shape check throws; no pool
  // and no call is needed.
  const Case cases[] = {
      {"missing method", [&] { Hook(owner, "NoSuchMethod"); }, "Provided hook method doesn't exist"},
      {"wrong first parameter", [&] { TypedHook<std::int64_t>(owner, "TwoDecoded"); },
       "First method argument must be of type Int64"},
      {"no parameters at all", [&] { TypedHook<std::int64_t>(owner, "Nothing"); },
       "First method argument must be of type Int64"},
      {"arguments on a no-argument hook", [&] { NoArgsHook(owner, "NeedsTime"); },
       "This hook only accepts methods without arguments"},
      {"two parameters on a single-argument hook", [&] { SingleArgHook<std::int64_t>(owner, "HookPlayerCreated"); },
       "This hook only accepts a single, predefined argument"},
  };
  for (const auto& c : cases) {
    try {
      c.make();
      ADD_FAILURE() << c.name;
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), c.error) << c.name;
    }
  }
}

}  // namespace
}  // namespace cv

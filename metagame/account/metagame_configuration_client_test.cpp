/*
 * Drives the configuration client through whole fetches against a scripted backend. A test scripts
 * the getConfigs answer, runs one fetch, and then compares the name and hash pairs that were sent,
 * the copies in a temporary folder and the documents the hooks received. The fixture prepares the
 * session and the request handler, while each test builds the client itself, because the hook and
 * the registered names differ. Build has to come before Get, and Answer before the Get it serves.
 * Recorded hook calls add up across fetches, so a check after a second fetch also sees the first
 * one's documents.
 */
#include "metagame/account/metagame_configuration_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "shell/log/logger.h"
#include "metagame/client/backend_routes.h"
#include "metagame/testing/backend_test_fixture.h"
#include "platform/core/console.h"
#include "platform/net/url.h"
#include "platform/testing/temp_folder.h"
#include "protos/get_configs_args.pb.h"
#include "protos/get_configs_response.pb.h"

namespace cv {
namespace {

namespace fs = std::filesystem;
using testing::BackendReply;

std::string ReadTextFile(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The loader test sends the key "Lives" and expects this lower-case member to receive it, so the
// record's mapping has to bridge the difference in case.
struct ConfigTuning {
  int lives = 3;
  CV_JSON_RECORD(ConfigTuning, lives)
};

// Every call of the configuration hook, as the documents' text.
class RecordingHooks final : public IHookTarget {
 public:
  // Build passes one of these strings to Hook to choose the method, so they must match the names
  // the tests use.
  RecordingHooks() {
    methods_.Add("Record", this, &RecordingHooks::Record);
    methods_.Add("Throwing", this, &RecordingHooks::Throwing);
  }
  const HookMethods& GetHookMethods() const override { return methods_; }
  // The dump is compact and keeps the document's key order, so it equals the source text only for
  // documents written without spaces. An absent document is recorded as "null".
  void Record(const OrderedJson& document) { calls.push_back(document.dump()); }
  // Records nothing before it throws, which lets the failure test demand an empty call list.
  void Throwing(const OrderedJson&) { throw std::runtime_error("catalogue refused"); }
  std::vector<std::string> calls;

 private:
  HookMethods methods_;
};

class ConfigurationClientTest : public testing::BackendTestFixture {
 protected:
  void SetUp() override {
    BackendTestFixture::SetUp();
    Logger::Install(std::make_shared<ConsoleLogger>());
    StartProtobufSession();
    factory = std::make_unique<MetagameRequestFactory>();
    // Built on the base fixture's client and on the factory, so both must exist by now.
    handler = std::make_unique<MetagameRequestHandler>(*client, *factory);
    persistency = std::make_shared<FilePersistency>(folder.Path().string());
  }
  void TearDown() override {
    // The client keeps a reference to the handler, and the handler was made from the base
    // fixture's client, so they are released in that order before the base tears down.
    configuration.reset();
    handler.reset();
    BackendTestFixture::TearDown();
    ThreadDispatcher::ResetDefaultDispatcher();
    Logger::Install(nullptr);
  }

  // Calling this again replaces the client but leaves the folder as it is, so the new client finds
  // the copies the previous one stored.
  void Build(const char* hook = "Record", std::vector<ConfigInfo> configs = {{"corvantis"}}) {
    ConfigurationHooksBuilder builder(std::make_shared<HookProtobufSerializer>());
    builder.AddGetConfigurationHook(std::make_shared<Hook>(hooks, hook));
    configuration = std::make_unique<MetagameConfigurationClient>(std::move(configs), *handler, persistency, builder);
  }
  // Answers getConfigs with these (name, data) documents.
  void Answer(const std::vector<std::pair<std::string, std::string>>& documents) {
    protos::v1::GetConfigsResponse response;
    for (const auto& [name, data] : documents) {
      protos::v1::Config* config = response.add_updated_configs();
      config->set_name(name);
      config->set_data(data);
    }
    server->On(BackendRoutes::ConfigurationGetConfigs, BackendReply::Answer(response.SerializeAsString()));
  }
  // Runs one fetch to its end; an absent result means success.
  std::optional<MetagameError> Get() {
    auto task = configuration->GetConfigs("p-1", "tok-1");
    EXPECT_TRUE(Pump([&] { return task.IsCompleted(); }));
    return task.Result();
  }
  // The configurations of the last request, as "name=hash".
  std::vector<std::string> SentSpecs() const {
    // Looks at the newest request only, so after two fetches the first one's hashes are no longer
    // visible. A name sent without a hash reads "corvantis=".
    auto arrived = server->Arrived();
    if (arrived.empty()) return {};
    protos::v1::GetConfigsArgs args;
    EXPECT_TRUE(args.ParseFromString(arrived.back().body));
    std::vector<std::string> out;
    for (const auto& entry : args.configs()) out.push_back(entry.name() + "=" + entry.hash());
    return out;
  }
  void StoreCopy(const std::string& name, const std::string& bytes) {
    // Writes the client's own cache format. The temporary stream is destroyed at the end of the
    // statement, which closes the file before the client can read it.
    std::ofstream(folder / name) << Json(Base64Encode(bytes)).dump();
  }

  // Declared first and therefore destroyed last, after the objects that work in the folder.
  cv::testing::TempFolder folder;
  RecordingHooks hooks;
  std::shared_ptr<FilePersistency> persistency;
  std::unique_ptr<MetagameRequestFactory> factory;
  std::unique_ptr<MetagameRequestHandler> handler;
  std::unique_ptr<MetagameConfigurationClient> configuration;
};

TEST(ConfigurationHash, IsTheLowerCaseSha1OfTheBytesAndEmptyWithoutThem) {
  EXPECT_EQ(MetagameConfigurationClient::GenerateHash(std::string("abc")),
            "a9993e364706816aba3e25717850c26c9cd0d89d");
  // Zero bytes do have a SHA-1, but "" is used instead, so an empty copy and a missing one look
  // the same in a request.
  EXPECT_EQ(MetagameConfigurationClient::GenerateHash(std::string()), "");
  EXPECT_EQ(MetagameConfigurationClient::GenerateHash(std::nullopt), "");
}

TEST_F(ConfigurationClientTest, WithoutACopyTheNameGoesWithAnEmptyHashAndTheAnswerIsStoredThenHashed) {
  Build();
  // The keys are deliberately out of alphabetical order at both levels: a JSON type that sorts its
  // keys would turn b,a into a,b and fail the comparison with the hook's text.
  const std::string document = R"({"b":1,"a":{"z":2,"y":3}})";
  Answer({{"corvantis", document}});
  EXPECT_FALSE(Get().has_value());
  EXPECT_EQ(SentSpecs(), std::vector<std::string>{"corvantis="});
  EXPECT_EQ(server->Arrived().back().route, BackendRoutes::ConfigurationGetConfigs);
  // The copy is the Base64 of the bytes in one JSON string; the hook sees them in document order.
  EXPECT_EQ(Json::parse(ReadTextFile(folder / "corvantis")), Json(Base64Encode(document)));
  EXPECT_EQ(hooks.calls, std::vector<std::string>{document});

  Answer({});
  EXPECT_FALSE(Get().has_value());
  // The hash covers the decoded bytes of the copy, not the Base64 text in the file.
  EXPECT_EQ(SentSpecs(), std::vector<std::string>{"corvantis=" + MetagameConfigurationClient::GenerateHash(document)});
  // No updated documents: the cached copy is loaded again.
  EXPECT_EQ(hooks.calls, (std::vector<std::string>{document, document}));
}

TEST_F(ConfigurationClientTest, ARegisteredDocumentAnsweredEmptyIsStoredEmptyAndReadAsAbsent) {
  // An older copy with content is in place, so the test shows that an empty answer overwrites it
  // instead of leaving it to be loaded.
  StoreCopy("corvantis", R"({"old":true})");
  Build();
  Answer({{"corvantis", ""}});
  EXPECT_FALSE(Get().has_value());
  // Base64 of zero bytes is the empty string, so the file holds just a pair of quotation marks.
  EXPECT_EQ(Json::parse(ReadTextFile(folder / "corvantis")), Json(""));
  EXPECT_EQ(hooks.calls, std::vector<std::string>{"null"});
  Answer({});
  EXPECT_FALSE(Get().has_value());
  EXPECT_EQ(SentSpecs(), std::vector<std::string>{"corvantis="});
}

TEST_F(ConfigurationClientTest, OtherNamesAreStoredOnlyWithContentNeverHandedOnAndBadNamesAreSkipped) {
  ScopedConsoleCapture console;
  Build();
  // Only "corvantis" is registered. "other" is stored but not handed on, "empty" leaves no file,
  // unlike a registered document answered empty, and the last two names contain a path separator.
  Answer({{"corvantis", R"({"k":1})"}, {"other", R"({"x":1})"}, {"empty", ""}, {"../escape", R"({"x":2})"},
          {"a/b", R"({"x":3})"}});
  EXPECT_FALSE(Get().has_value());
  EXPECT_EQ(Json::parse(ReadTextFile(folder / "other")), Json(Base64Encode(R"({"x":1})")));
  EXPECT_FALSE(fs::exists(folder / "empty"));
  // Joined to the folder, "../escape" would land in its parent, so that is where the test looks.
  EXPECT_FALSE(fs::exists(folder.Path().parent_path() / "escape"));
  EXPECT_FALSE(fs::exists(folder / "a"));
  EXPECT_TRUE(console.Contains("invalid name: ../escape"));
  EXPECT_EQ(hooks.calls, std::vector<std::string>{R"({"k":1})"});
}

TEST_F(ConfigurationClientTest, AnUnaskedDocumentNamedLikeTheCredentialsOrSettingsIsNotStored) {
  ScopedConsoleCapture console;
  const std::string credentials = R"({"Id":"p-1","SecurityToken":"kept"})";
  std::ofstream(folder / "auth.json") << credentials;
  Build();
  Answer({{"corvantis", R"({"k":1})"}, {"auth.json", R"({"Id":"x","SecurityToken":"y"})"},
          {"authStag.json", R"({"x":1})"}, {"settings.json", R"({"x":1})"}});
  EXPECT_FALSE(Get().has_value());
  // The existing file must keep its exact text; the two names below had no file before and must
  // still have none.
  EXPECT_EQ(ReadTextFile(folder / "auth.json"), credentials);
  EXPECT_FALSE(fs::exists(folder / "authStag.json"));
  EXPECT_FALSE(fs::exists(folder / "settings.json"));
  EXPECT_TRUE(console.Contains("named like a file of the app: auth.json"));
  EXPECT_EQ(hooks.calls, std::vector<std::string>{R"({"k":1})"});
}

TEST_F(ConfigurationClientTest, AnUnreadableCopyCountsAsAbsent) {
  // Each text fails at a different stage of reading: it does not parse, it parses but is not a
  // string, or it is a string that is not Base64.
  for (const char* text : {"not json", "42", R"("%%%")"}) {
    SCOPED_TRACE(text);
    std::ofstream(folder / "corvantis", std::ios::trunc) << text;
    hooks.calls.clear();
    Build();
    Answer({});
    EXPECT_FALSE(Get().has_value());
    EXPECT_EQ(SentSpecs(), std::vector<std::string>{"corvantis="});
    EXPECT_EQ(hooks.calls, std::vector<std::string>{"null"});
  }
}

TEST_F(ConfigurationClientTest, FailuresBecomeTheErrorOfTheTask) {
  ScopedConsoleCapture console;
  struct Case {
    const char* name;
    const char* hook;
    std::string document;
    bool unwritable;
  };
  for (const Case& c : {Case{"not JSON", "Record", "{broken", false}, Case{"not an object", "Record", "[1]", false},
                        Case{"throwing hook", "Throwing", R"({"k":1})", false},
                        Case{"failed write", "Record", R"({"k":1})", true}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder / "corvantis");
    // A directory of that name makes opening the copy for writing fail.
    if (c.unwritable) fs::create_directory(folder / "corvantis");  // a folder where the copy goes
    Build(c.hook);
    Answer({{"corvantis", c.document}});
    auto failed = Get();
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->Code, MetagameConfigurationClient::kConfigurationErrorCode);
    // Clears the copy or the directory, since the check after the loop expects nothing at that
    // path.
    fs::remove_all(folder / "corvantis");
  }
  EXPECT_TRUE(hooks.calls.empty());

  // The backend's error comes back unchanged and nothing is stored or loaded.
  Build();
  // A backend error keeps its own code, whereas the local failures above share
  // kConfigurationErrorCode.
  server->On(BackendRoutes::ConfigurationGetConfigs, BackendReply::Error("CV-500", "down"));
  auto error = Get();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Code, "CV-500");
  EXPECT_TRUE(hooks.calls.empty());
  EXPECT_FALSE(fs::exists(folder / "corvantis"));
}

TEST_F(ConfigurationClientTest, TwoSpecsOfOneNameFailConstruction) {
  // No answer is scripted, because the constructor itself must refuse: two entries of one name
  // would share one cache file.
  EXPECT_THROW(Build("Record", {{"corvantis"}, {"corvantis"}}), std::invalid_argument);
}

TEST_F(ConfigurationClientTest, TheLoaderHookLoadsTheFetchedDocumentIntoTheCatalogues) {
  // The default of 7 differs from the 1 in the document, so reading 1 proves that the value came
  // from the fetch.
  RemoteConfigurableData<ConfigTuning> health{"PlayerHealth", ConfigTuning{7}};
  RemoteConfigCollection collection;
  collection.Add(&health);
  RemoteConfigLoader loader(collection, *persistency);
  RemoteConfigLoaderHooks loaderHooks(loader);
  ConfigurationHooksBuilder builder(std::make_shared<HookProtobufSerializer>());
  builder.AddGetConfigurationHook(std::make_shared<Hook>(loaderHooks, "LoadConfigs"));
  // The registered names come from the loader here, and the answer's "corvantis" has to be among
  // them for its document to reach the hook.
  configuration = std::make_unique<MetagameConfigurationClient>(loader.ConfigInfos(), *handler, persistency, builder);
  Answer({{"corvantis", R"({"PlayerHealth":{"Lives":1}})"}});
  EXPECT_FALSE(Get().has_value());
  EXPECT_TRUE(health.Fetched());
  EXPECT_EQ(health.RemoteConfig().lives, 1);
}

}  // namespace
}  // namespace cv

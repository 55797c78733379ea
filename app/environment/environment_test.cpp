/*
 * Checks which endpoints the environments report and what the setters leave in the settings store.
 * The fixture puts an in-memory store in place of the process-wide one; calls to
 * EnvironmentChooser write to it, and the assertions read either the store or the environments.
 * Both the store and the hosts are global state, so TearDown resets them and no test depends on
 * the order of the others.
 */
#include "app/environment/environment.h"

#include <gtest/gtest.h>

#include "shell/settings/env_player_prefs.h"

namespace cv {
namespace {

class EnvironmentTest : public ::testing::Test {
 protected:
  void SetUp() override { EnvPlayerPrefs::SetStore(store); }
  void TearDown() override {
    EnvPlayerPrefs::SetStore(nullptr);
    // The braces make a default EnvironmentHosts, which undoes the loopback address set by the
    // production test.
    EnvironmentChooser::SetHosts({});
  }
  // Each test runs on a new fixture object and so begins with a new store.
  std::shared_ptr<MemoryPrefsStore> store = std::make_shared<MemoryPrefsStore>();
};

// Writes the stack as raw text, past SetCurrentStack, to reach values its number format cannot
// produce, such as "ab". "-1" makes "40-1", which is not all digits, and the eleven nines overflow
// int, so both end at 4000.
TEST_F(EnvironmentTest, StagingPortIsFortyFollowedByTheStack) {
  const struct {
    const char* stack;
    int port;
  } cases[] = {{"00", 4000}, {"07", 4007}, {"12", 4012}, {"123", 40123}, {"ab", 4000}, {"", 40}, {"-1", 4000},
               {"99999999999", 4000}};
  for (const auto& c : cases) {
    store->SetString(StagEnvironment::CurrentStackKey, c.stack);
    EXPECT_EQ(EnvironmentChooser::Staging().VelmoraServerPort(), c.port) << "stack \"" << c.stack << "\"";
  }
  // With the key gone the stack is "00", and its port, 4000, equals DefaultPort.
  store->DeleteKey(StagEnvironment::CurrentStackKey);
  EXPECT_EQ(EnvironmentChooser::CurrentStack(), "00");
  EXPECT_EQ(EnvironmentChooser::Staging().VelmoraServerPort(), 4000);
}

TEST_F(EnvironmentTest, WritesStoreRawKeysAndFlushAtOnce) {
  EnvironmentChooser::SetCurrentStack(5);
  EXPECT_EQ(store->Saves(), 1);
  // The keys are spelled out here instead of taken from the constants, so a changed key, which
  // would orphan settings already stored, fails the test.
  EXPECT_EQ(std::get<std::string>(store->Saved().at("stagenvironment::currentstackkey")), "05");
  EnvironmentChooser::SetCurrentStack(123);
  EXPECT_EQ(EnvironmentChooser::CurrentStack(), "123");

  EnvironmentChooser::SetCurrentEnvironment(EnvironmentMode::Local);
  EnvironmentChooser::SetLocalServerURL("10.0.0.7");
  EnvironmentChooser::SetLocalServerPort(3300);
  // Two stack writes and three other setters, with one save each, make 5.
  EXPECT_EQ(store->Saves(), 5);
  EXPECT_EQ(std::get<std::int32_t>(store->Saved().at("environmenthooser::currentenvironmentkey")), 1);
  EXPECT_EQ(std::get<std::string>(store->Saved().at("localenvironment::serverurlkey")), "10.0.0.7");
  EXPECT_EQ(std::get<std::int32_t>(store->Saved().at("localenvironment::serverportkey")), 3300);
  EXPECT_EQ(EnvironmentChooser::Local().VelmoraServerURL(), "10.0.0.7");
  EXPECT_EQ(EnvironmentChooser::Local().VelmoraServerPort(), 3300);
}

// Stores a staging mode, a stack and a local address first, then expects the answers to come from
// the production fields all the same.
TEST_F(EnvironmentTest, ChooserAnswersProductionWhateverIsStored) {
  EnvironmentHosts hosts;
  hosts.prodServerUrl = "127.0.0.1";
  hosts.prodServerPort = 41234;  // a test moves production to loopback
  hosts.prodChatHost = "chat.test";
  hosts.prodChatHistoryUrl = "https://127.0.0.1:5000";
  EnvironmentChooser::SetHosts(hosts);
  EnvironmentChooser::SetCurrentEnvironment(EnvironmentMode::Stag);
  EnvironmentChooser::SetCurrentStack(7);
  EnvironmentChooser::SetLocalServerURL("10.0.0.7");
  EnvironmentChooser::SetLocalServerPort(1);

  EXPECT_EQ(EnvironmentChooser::CurrentEnvironmentMode(), EnvironmentMode::Prod);
  // Compares addresses, so it must be the very same object and not just one with equal answers.
  EXPECT_EQ(&EnvironmentChooser::CurrentEnvironment(), &EnvironmentChooser::Production());
  EXPECT_EQ(EnvironmentChooser::GetCurrentEnvironmentIdentifier(), "Prod");
  EXPECT_EQ(EnvironmentChooser::VelmoraServerURL(), "127.0.0.1");
  EXPECT_EQ(EnvironmentChooser::VelmoraServerPort(), 41234);
  EXPECT_EQ(EnvironmentChooser::ChatServerHost(), "chat.test");
  EXPECT_EQ(EnvironmentChooser::ChatServerPort(), 8883);
  EXPECT_EQ(EnvironmentChooser::ChatHistoryServerHost(), "https://127.0.0.1:5000");
  EXPECT_EQ(EnvironmentChooser::ChatPrefix(), "corvantis");
  EXPECT_TRUE(EnvironmentChooser::ChatUseSSL());
  // SetHosts changed the installed record, not the defaults of the type.
  EXPECT_EQ(EnvironmentHosts{}.prodServerPort, 3250);
}

TEST_F(EnvironmentTest, LocalWithNothingStoredIsLocalhostWithoutTls) {
  const LocalEnvironment& local = EnvironmentChooser::Local();
  EXPECT_EQ(local.VelmoraServerURL(), "localhost");
  EXPECT_EQ(local.VelmoraServerPort(), 3250);
  EXPECT_FALSE(local.ChatUseSSL());
  // Chat has no local default: even with nothing stored, it points at the staging hosts.
  EXPECT_EQ(local.ChatServerHost(), EnvironmentChooser::Hosts().stagChatHost);
  EXPECT_EQ(local.ChatHistoryServerHost(), EnvironmentChooser::Hosts().stagChatHistoryUrl);
  EXPECT_EQ(EnvironmentChooser::Staging().ChatHistoryServerHost(), EnvironmentChooser::Hosts().stagChatHistoryUrl);
}

}  // namespace
}  // namespace cv

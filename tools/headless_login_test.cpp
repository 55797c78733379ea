// The headless device against the scripted backend program, both as
// processes: first run, second run, a damaged credentials file, and a
// document that changed on the backend.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/testing/cluster_process.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_certificates.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a test that needs the file to exist
// has to check that separately.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
int Count(const std::string& text, const std::string& fragment) {
  int n = 0;
  for (auto at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
  return n;
}

struct DeviceRun {
  // Stays -1 when the process could not be started or did not exit normally, which keeps those
  // cases apart from the client's own exit codes.
  int exitCode = -1;
  std::string output;  // stdout only
};

// Each test gets its own temporary folder and backend process. The device folder is kept between
// RunDevice calls within a test, so a second run finds what the first one stored. SetUp only names
// that folder and does not create it.
class HeadlessLoginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    document = folder.Path() / "corvantis.json";
    WriteDocument(R"({"version":1})");
    ca = folder.Path() / "ca.pem";
    data = folder.Path() / "device";
    std::string error;
    ASSERT_TRUE(backend.Start({CORVANTIS_SCRIPTED_BACKEND_BINARY, "--players", "p-1,p-2", "--ca-out", ca.string(),
                               "--config", document.string()},
                              (folder.Path() / "backend.log").string(), &error))
        << error;
    // The backend's port is learned from its log, so the log is polled for up to 20 seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (port.empty() && std::chrono::steady_clock::now() < deadline) {
      const std::string log = backend.Log();
      const auto at = log.find("listening 127.0.0.1:");
      if (at != std::string::npos && log.find('\n', at) != std::string::npos)
        port = log.substr(at + 20, log.find('\n', at) - at - 20);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(port.empty()) << backend.Log();
    ASSERT_TRUE(fs::exists(ca));
  }
  void TearDown() override { backend.Stop(); }

  // The temporary stream closes at the end of the statement, so the text is written out before a
  // following device run starts.
  void WriteDocument(const std::string& text) { std::ofstream(document, std::ios::trunc) << text; }

  DeviceRun RunDevice() { return RunDevice(ca); }
  DeviceRun RunDevice(const fs::path& caFile) {
    // Paths are quoted for the shell so that spaces survive. Standard error is appended to
    // device.log, which leaves only standard output in the pipe and gathers the logs of all runs
    // in a test.
    const std::string command = std::string("'") + CORVANTIS_CLIENT_BINARY + "' --login --backend 127.0.0.1:" +
                                port + " --ca '" + caFile.string() + "' --data '" + data.string() + "' 2>>'" +
                                (folder.Path() / "device.log").string() + "'";
    DeviceRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) run.output += buffer;
    // pclose waits for the process and returns a wait status, not the exit code; a process ended
    // by a signal gives -1.
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
  }
  std::string DeviceLog() const { return ReadText(folder.Path() / "device.log"); }

  cv::testing::TempFolder folder;
  fs::path document, ca, data;
  cv::cluster_testing::ChildProcess backend;
  std::string port;
};

TEST_F(HeadlessLoginTest, TheFirstRunCreatesTheAccountAndTheSecondLogsInAsTheSamePlayer) {
  DeviceRun first = RunDevice();
  EXPECT_EQ(first.exitCode, 0) << DeviceLog();
  EXPECT_EQ(first.output, "created p-1 hard=25 soft=500\n") << DeviceLog();
  ASSERT_TRUE(fs::exists(data / "auth.json"));
  EXPECT_NE(ReadText(data / "auth.json").find("\"p-1\""), std::string::npos);
  // Masking with perms::all leaves only the permission bits, and the equality demands exactly
  // owner read and write (0600), with nothing for group or others.
  EXPECT_EQ((fs::status(data / "auth.json").permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write);
  const std::string cached = ReadText(data / "corvantis");
  ASSERT_FALSE(cached.empty());

  DeviceRun second = RunDevice();
  EXPECT_EQ(second.exitCode, 0) << DeviceLog();
  EXPECT_EQ(second.output, "logged in p-1 hard=25 soft=500\n") << DeviceLog();
  EXPECT_EQ(ReadText(data / "corvantis"), cached);
  // The backend log spans both runs, so these are totals: one account creation from the first run,
  // one authentication from the second, and the document sent once and then reported unchanged.
  const std::string log = backend.Log();
  EXPECT_EQ(Count(log, "createAccount "), 1) << log;
  EXPECT_EQ(Count(log, "authenticate p-1"), 1) << log;
  EXPECT_EQ(Count(log, "getConfigs p-1 sent corvantis"), 1) << log;
  EXPECT_EQ(Count(log, "getConfigs p-1 unchanged corvantis"), 1) << log;
}

TEST_F(HeadlessLoginTest, ADamagedCredentialsFileEndsInTheFailureAndMakesNoNewAccount) {
  fs::create_directories(data);
  // The JSON breaks off after the comma, so it cannot be parsed. The same text is compared after
  // the run to show that the file was not overwritten.
  std::ofstream(data / "auth.json") << "{\"Id\": \"p-1\", ";
  DeviceRun run = RunDevice();
  EXPECT_EQ(run.exitCode, 1);
  // rfind with position 0 can match only at the start, which makes this a prefix check that leaves
  // the message text open.
  EXPECT_EQ(run.output.rfind("failed CV-AUTH-000: ", 0), 0u) << run.output;
  EXPECT_EQ(ReadText(data / "auth.json"), "{\"Id\": \"p-1\", ");
  EXPECT_EQ(Count(backend.Log(), "createAccount"), 0) << backend.Log();
}

TEST_F(HeadlessLoginTest, ABackendWhoseCertificateAnotherAuthoritySignedIsNeverLoggedInto) {
  const fs::path otherFolder = folder.Path() / "other";
  fs::create_directories(otherFolder);
  // The other authority covers the same host names, so the device's trust in the signer is what
  // differs from a normal run.
  const auto other = cv::testing::TestCertificates::Generate({"localhost", "127.0.0.1"}, "Someone Else's CA");
  other.WriteTo(otherFolder);
  DeviceRun run = RunDevice(other.CaFile(otherFolder));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output.rfind("failed connection: ", 0), 0u) << run.output;
  EXPECT_FALSE(fs::exists(data / "auth.json"));
  EXPECT_EQ(Count(backend.Log(), "createAccount"), 0) << backend.Log();
}

TEST_F(HeadlessLoginTest, ADocumentThatChangedOnTheBackendIsFetchedAgain) {
  ASSERT_EQ(RunDevice().exitCode, 0) << DeviceLog();
  // The backend keeps running while its document is replaced, so the second "sent" entry shows
  // that it compares against the file's new content.
  WriteDocument(R"({"version":2})");
  DeviceRun second = RunDevice();
  EXPECT_EQ(second.output, "logged in p-1 hard=25 soft=500\n") << DeviceLog();
  EXPECT_EQ(Count(backend.Log(), "getConfigs p-1 sent corvantis"), 2) << backend.Log();
  // The copy is the Base64 form of the document's bytes, in one JSON string.
  EXPECT_EQ(ReadText(data / "corvantis"), "\"eyJ2ZXJzaW9uIjoyfQ==\"");
}

}  // namespace

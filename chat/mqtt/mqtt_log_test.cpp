/*
 * Tests the log sinks and the connection string parser. The file sink runs against a temporary
 * folder, with stdout captured where lines would be echoed. The parser tests compare the split
 * parameters and the exact error texts, and the last one opens a real TCP stream to a scripted
 * broker.
 */
#include "chat/mqtt/mqtt_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "chat/mqtt/mqtt_errors.h"
#include "chat/mqtt/stream_factory.h"
#include "chat/mqtt/testing/scripted_broker.h"
#include "platform/net/tcp_client.h"
#include "platform/testing/temp_folder.h"

namespace cv::mqtt {
namespace {

// Opens the file anew at each call, so it sees what the log has flushed so far; a file that cannot
// be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(MqttLog, TheDefaultSinkDiscardsEveryLine) {
  // The sink is shared by the whole process, so it is saved here and put back at the end for the
  // tests that follow.
  auto previous = Log::Installed();
  Log::Install(nullptr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Log::Write(LogLevel::ERROR, "nobody sees this");
  Log::Write("nor this");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  auto installed = Log::CreateLog("any", "name");
  ASSERT_TRUE(std::dynamic_pointer_cast<ConsoleLog>(installed));
  // A different name still yields the same object, since the arguments select nothing.
  EXPECT_EQ(installed, Log::CreateLog("other"));
  EXPECT_THROW(installed->LoggingLevel(), NotImplementedException);
  Log::Install(previous);
}

TEST(MqttFileLog, WritesDatedLinesAtOrAboveItsLevelIntoTheFolder) {
  cv::testing::TempFolder folder;
  FileLog log(folder.Path(), "chat");
  EXPECT_EQ(log.Filename(), folder / "chat.log");
  EXPECT_EQ(log.Mode(), LogFileModes::ROTATE);
  // Set after construction, and the three banner lines bypass the level anyway, which is why they
  // are expected below.
  log.SetLoggingLevel(LogLevel::INFO);
  ::testing::internal::CaptureStdout();
  log.Write(LogLevel::DEBUG, "hidden");
  log.Write(LogLevel::ERROR, "shown");
  ::testing::internal::GetCapturedStdout();
  std::string text = ReadAll(log.Filename());
  // The search starts at the separator after the time stamp, so the result does not depend on the
  // clock.
  EXPECT_NE(text.find(" - #\n"), std::string::npos);
  EXPECT_NE(text.find(" - # Creating new log\n"), std::string::npos);
  EXPECT_NE(text.find(" - [ERROR]shown\n"), std::string::npos);
  EXPECT_EQ(text.find("hidden"), std::string::npos);
}

TEST(MqttFileLog, AFullFileStartsAfreshMovesOnOrGrowsByItsMode) {
  cv::testing::TempFolder folder;
  ::testing::internal::CaptureStdout();
  // Grows the file to exactly 1024 kilobytes, the default limit. The limit is inclusive, so the
  // very next write finds the file full.
  auto fill = [](const std::filesystem::path& file) { std::filesystem::resize_file(file, 1024 * 1024); };

  FileLog rotate(folder.Path(), "rotate", LogFileModes::ROTATE);
  fill(rotate.Filename());
  rotate.Write("after");
  // Only the one new line is left after truncation, far below a kilobyte.
  EXPECT_LT(std::filesystem::file_size(rotate.Filename()), 1024u);
  EXPECT_NE(ReadAll(rotate.Filename()).find("after"), std::string::npos);

  FileLog separate(folder.Path(), "sep", LogFileModes::SEPARATE);
  auto first = separate.Filename();
  // Searching backwards from position 0 makes rfind a prefix test.
  EXPECT_EQ(first.filename().string().rfind("sep_", 0), 0u);
  fill(first);
  separate.Write("next");
  EXPECT_NE(separate.Filename(), first);
  EXPECT_EQ(separate.Filename().parent_path(), folder.Path());
  // An unchanged size shows that the line went to the new file alone.
  EXPECT_EQ(std::filesystem::file_size(first), 1024u * 1024u);
  EXPECT_NE(ReadAll(separate.Filename()).find("next"), std::string::npos);

  FileLog normal(folder.Path(), "normal", LogFileModes::NORMAL);
  fill(normal.Filename());
  normal.Write("more");
  EXPECT_GT(std::filesystem::file_size(normal.Filename()), 1024u * 1024u);
  ::testing::internal::GetCapturedStdout();
}

TEST(MqttConnectionString, SplitsSchemeHostPortAndParameters) {
  auto parsed = StreamFactory::Parse("tcp://broker:1883;KEEPALIVE=30");
  // Scheme and keys come back in upper case, and host and port share the map with the extra
  // parameters.
  EXPECT_EQ(parsed.scheme, "TCP");
  EXPECT_EQ(parsed.params, (std::map<std::string, std::string>{{"HOST", "broker"}, {"PORT", "1883"}, {"KEEPALIVE", "30"}}));
  // An empty item, one without an equals sign and one without a key are skipped instead of
  // refused.
  EXPECT_EQ(StreamFactory::GetParameters("a=1;;noequals;=x;b=2"),
            (std::map<std::string, std::string>{{"A", "1"}, {"B", "2"}}));
}

TEST(MqttConnectionString, RefusesWhatItCannotOpen) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The port=1 case collides with the PORT entry taken from the address, and a=1 with A=2 because
  // keys are compared in upper case.
  const Case cases[] = {
      {"broker:1883", "Could not find :// in the connection string"},
      {"ssl://broker:8883", "SSL is not supported at this time."},
      {"tcp://broker:1883;port=1", "An item with the same key has already been added: PORT"},
      {"tcp://broker:1883;a=1;A=2", "An item with the same key has already been added: A"},
      {"tcp://broker:port", "Not a port: port"},
  };
  for (const auto& c : cases) {
    try {
      StreamFactory::CreateStream(c.text);
      ADD_FAILURE() << c.text << " was opened";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.message) << c.text;
    }
  }
}

TEST(MqttConnectionString, OpensATcpStreamToTheNamedBroker) {
  // Declared before the stream, so the stream is destroyed first.
  testing::ScriptedBroker broker;
  auto stream = StreamFactory::CreateStream("tcp://127.0.0.1:" + std::to_string(broker.Port()));
  ASSERT_TRUE(stream);
  EXPECT_TRUE(stream->IsConnected());
}

}  // namespace
}  // namespace cv::mqtt

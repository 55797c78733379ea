#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/console.h"
#include "services/sessionlog/console_log_sender.h"
#include "services/sessionlog/drov_logger_wrapper.h"
#include "services/sessionlog/logger_config.h"
#include "services/sessionlog/tagged_logger.h"

namespace cv::drovlogger {
namespace {

// Every record a logger raises, in order.
struct Recorder {
  std::vector<DevLog> records;
  LogHandler Handler() {
    return [this](const DevLog& record) { records.push_back(record); };
  }
  std::vector<std::int32_t> Numbers() const {
    std::vector<std::int32_t> numbers;
    for (const DevLog& r : records) numbers.push_back(r.Log.Number);
    return numbers;
  }
};

class SessionLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override { DrovLogger::Dispose(); }
  void TearDown() override { DrovLogger::Dispose(); }
};

TEST_F(SessionLoggerTest, AFreshSessionNumbersItsRecordsOneTwoThreeAcrossEveryDerivedLogger) {
  Recorder recorder;
  auto main = DrovLogger::GetMainLogger();
  main->AddLog(recorder.Handler());
  auto hud = DrovLogger::GetLoggerWithTags("Hud");
  auto chat = hud->WithTags({"Chat"});
  hud->LogInfo("first");
  main->LogWarning("second");
  chat->LogError("third");
  EXPECT_EQ(recorder.Numbers(), (std::vector<std::int32_t>{1, 2, 3}));
  for (const DevLog& record : recorder.records) EXPECT_EQ(record.SessionInfo.Id.ToString(), DrovLogger::SessionId());
  // Every record has an id of its own.
  EXPECT_NE(recorder.records[0].Id, recorder.records[1].Id);
}

TEST_F(SessionLoggerTest, TagsAreTheBaseTagThenTheExtraTagsThenEachDerivationsOwn) {
  auto abc = DrovLogger::GetLoggerWithTags("A", {"B", "C"});
  auto abcd = abc->WithTags({"D"});
  Recorder fromAbc, fromAbcd;
  abc->AddLog(fromAbc.Handler());
  abcd->AddLog(fromAbcd.Handler());
  abc->LogInfo("x");
  abcd->LogInfo("y");
  ASSERT_EQ(fromAbc.records.size(), 1u);
  ASSERT_EQ(fromAbcd.records.size(), 1u);
  EXPECT_EQ(fromAbc.records[0].Log.Tags, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(fromAbcd.records[0].Log.Tags, (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST_F(SessionLoggerTest, ADerivedLoggerKeepsTheHandlersOfTheMomentItWasMade) {
  auto main = DrovLogger::GetMainLogger();
  Recorder before, after;
  main->AddLog(before.Handler());
  auto derived = main->WithTags({"Match"});
  const LogHandlerToken late = main->AddLog(after.Handler());
  derived->LogInfo("from the derived logger");
  EXPECT_EQ(before.records.size(), 1u);
  EXPECT_TRUE(after.records.empty());

  main->LogInfo("from the main logger");
  EXPECT_EQ(after.records.size(), 1u);
  main->RemoveLog(late);
  main->LogInfo("again");
  EXPECT_EQ(after.records.size(), 1u);
  EXPECT_EQ(before.records.size(), 3u);
}

TEST_F(SessionLoggerTest, TheSessionIdStaysUntilDisposeAndANewSessionCountsFromOne) {
  const std::string first = DrovLogger::SessionId();
  EXPECT_EQ(DrovLogger::SessionId(), first);
  EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
      << first;
  EXPECT_EQ(DrovLoggerCheats::Instance().SessionId(), first);
  auto old = DrovLogger::GetLoggerWithTags("Old");
  old->LogInfo("one");

  DrovLogger::Dispose();
  EXPECT_FALSE(DrovLogger::IsInitialized());
  const std::string second = DrovLogger::SessionId();
  EXPECT_NE(second, first);
  Recorder fresh, kept;
  DrovLogger::GetMainLogger()->AddLog(fresh.Handler());
  DrovLogger::GetMainLogger()->LogInfo("new session");
  EXPECT_EQ(fresh.Numbers(), std::vector<std::int32_t>{1});
  // A logger of the ended session goes on with its own session and counter.
  old->AddLog(kept.Handler());
  old->LogInfo("two");
  ASSERT_EQ(kept.records.size(), 1u);
  EXPECT_EQ(kept.records[0].SessionInfo.Id.ToString(), first);
  EXPECT_EQ(kept.records[0].Log.Number, 2);
}

TEST_F(SessionLoggerTest, EachOperationRaisesOneRecordOfItsVerbosityWithTheFormattedText) {
  auto logger = DrovLogger::GetLoggerWithTags("Ops");
  Recorder recorder;
  logger->AddLog(recorder.Handler());
  logger->LogError("e");
  logger->LogException("x");
  logger->LogWarning("w");
  logger->LogInfo("i");
  logger->LogErrorFormat("{0}!", {"boom"});
  logger->LogExceptionFormat("{0}/{1}", {1, 2});
  logger->LogWarningFormat("{1}-{0}", {"a", "b"});
  logger->LogInfoFormat("{0} of {1}", {3, 4});
  const std::vector<std::pair<LogVerbosity, std::string>> expected = {
      {LogVerbosity::ERROR, "e"},       {LogVerbosity::EXCEPTION, "x"},   {LogVerbosity::WARNING, "w"},
      {LogVerbosity::INFO, "i"},        {LogVerbosity::ERROR, "boom!"},   {LogVerbosity::EXCEPTION, "1/2"},
      {LogVerbosity::WARNING, "b-a"},   {LogVerbosity::INFO, "3 of 4"}};
  ASSERT_EQ(recorder.records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(recorder.records[i].Log.Verbosity, expected[i].first) << i;
    EXPECT_EQ(recorder.records[i].Log.Message, expected[i].second) << i;
  }
  EXPECT_FALSE(recorder.records[0].Log.StackTrace.empty());
}

TEST_F(SessionLoggerTest, ARecordTakesTheTimeOfItsClock) {
  struct FixedClock : ITimeProvider {
    DateTime Now() override { return DateTime(2026, 12, 27, 10, 30, 0, 250, DateTimeKind::Utc); }
  };
  TaggedLogger logger(SessionInfo{}, std::make_shared<FixedClock>(), std::make_shared<CountProvider>(),
                      std::make_shared<StackTraceProvider>());
  Recorder recorder;
  logger.AddLog(recorder.Handler());
  logger.LogInfo("tick");
  ASSERT_EQ(recorder.records.size(), 1u);
  EXPECT_EQ(recorder.records[0].Log.Timestamp, DateTime(2026, 12, 27, 10, 30, 0, 250, DateTimeKind::Utc));
}

TEST_F(SessionLoggerTest, TheConsoleSinkWritesOneInformationLinePerRecord) {
  ScopedConsoleCapture console;
  ConsoleLogSender sender;
  auto untagged = DrovLogger::GetMainLogger();
  auto tagged = DrovLogger::GetLoggerWithTags("A", {"B"});
  untagged->AddLog([&](const DevLog& r) { sender.Log(r); });
  tagged->AddLog([&](const DevLog& r) { sender.Log(r); });
  untagged->LogInfo("hello");
  tagged->LogWarning("careful");
  InitializeSessionLog start;
  EndSessionLog end;
  sender.LogInitial(start);
  sender.LogDispose(end);

  ASSERT_EQ(console.Lines().size(), 4u);
  for (const auto& line : console.Lines()) EXPECT_EQ(line.channel, ConsoleChannel::Information);
  EXPECT_EQ(console.Lines()[0].text, "[INFO] Tags:  - hello");
  EXPECT_EQ(console.Lines()[1].text, "[WARNING] Tags: A, B - careful");
  EXPECT_EQ(console.Lines()[2].text, "[SESSION-START] SessionId: " + start.SessionInfo.Id.ToString());
  EXPECT_EQ(console.Lines()[3].text, "[SESSION-END] SessionId: " + end.SessionInfo.Id.ToString());
}

TEST_F(SessionLoggerTest, TheWrapperAddsOneTagPerFieldAfterItsOwnAndLogsNothingItself) {
  DrovLoggerWrapper wrapper;
  Recorder recorder;
  wrapper.Logger()->AddLog(recorder.Handler());
  wrapper.SetLogLevel(LogLevel::Warning);
  EXPECT_EQ(wrapper.GetLogLevel(), LogLevel::Warning);
  wrapper.Error("ignored {0}", 1);
  wrapper.LogInfo("ignored", {});
  EXPECT_TRUE(recorder.records.empty());

  auto withFields = std::dynamic_pointer_cast<DrovLoggerWrapper>(
      wrapper.WithFields({{"level", FormatArg(3)}, {"mode", std::nullopt}}));
  ASSERT_NE(withFields, nullptr);
  Recorder fielded;
  withFields->Logger()->AddLog(fielded.Handler());
  withFields->Logger()->LogInfo("x");
  ASSERT_EQ(fielded.records.size(), 1u);
  EXPECT_EQ(fielded.records[0].Log.Tags, (std::vector<std::string>{"Corvantis", "level:3", "mode:"}));
}

TEST_F(SessionLoggerTest, EightThreadsOfAThousandRecordsGetEightThousandDistinctNumbers) {
  // The platform's stack rendering is slow and beside the point here.
  struct NoStack : IStackTraceProvider {
    std::string GetStackTrace() override { return {}; }
  };
  auto main = std::make_shared<TaggedLogger>(SessionInfo{}, std::make_shared<SystemTimeProvider>(),
                                             std::make_shared<CountProvider>(), std::make_shared<NoStack>());
  std::mutex lock;
  std::set<std::int32_t> numbers;
  main->AddLog([&](const DevLog& r) {
    std::lock_guard guard(lock);
    numbers.insert(r.Log.Number);
  });
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([logger = main->WithTags({"T" + std::to_string(t)})] {
      for (int i = 0; i < 1000; ++i) logger->LogInfo("record");
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(numbers.size(), 8000u);
  EXPECT_EQ(*numbers.begin(), 1);
  EXPECT_EQ(*numbers.rbegin(), 8000);
}

TEST_F(SessionLoggerTest, TheSettingsAssetIsLoadedOnceTheResourcesHaveIt) {
  DrovLoggerDataLoader::Forget();
  EXPECT_EQ(DrovLoggerDataLoader::Load(), nullptr);
  DataAssets::Register<DrovLoggerData>("DrovLoggerData", [](DrovLoggerData& d) {
    d.Config.WebServerUrl = "https://logs.corvantis.example";
  });
  DrovLoggerData* data = DrovLoggerDataLoader::Load();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Config.WebServerUrl, "https://logs.corvantis.example");
  EXPECT_TRUE(data->Config.UseConsoleDebugLog);
  EXPECT_EQ(DrovLoggerDataLoader::Load(), data);
  DrovLoggerDataLoader::Forget();
  DataAssets::UnregisterAll();
}

}  // namespace
}  // namespace cv::drovlogger

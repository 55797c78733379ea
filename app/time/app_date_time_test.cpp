/*
 * Runs the clock against local SNTP and HTTPS servers while the device time, boot instant and
 * settings store are faked. The first call to UtcNow, Validated or Initialize creates the clock,
 * so each test prepares the store and the servers before it. Frames are stepped by hand, which
 * lets a test decide when the clock may notice an answer, and AppDateTime::Reset inside a test
 * stands for a restart of the game with the same store.
 */
#include "app/time/app_date_time.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "shell/settings/env_player_prefs.h"
#include "app/time/date_time_extensions.h"
#include "app/time/device_clock.h"
#include "platform/core/console.h"
#include "platform/device/device_info.h"
#include "platform/scene/engine.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_http_server.h"
#include "platform/testing/test_sntp_server.h"
#include "platform/text/culture.h"

namespace cv {
namespace {

using testing::SntpReply;

// That is 25,567 days, 70 years with 17 leap days, of 86,400 seconds each.
constexpr std::uint32_t kNtpUnixDelta = 2'208'988'800u;  // 1900-01-01 to 1970-01-01 in seconds
// A power of two, so adding up frame times does not round.
constexpr double kFrame = 1.0 / 32;

// Console lines written from any thread, read safely from the test.
class ConsoleLines {
 public:
  ConsoleLines() {
    previous_ = Console::SetSink([this](ConsoleChannel, std::string_view text) {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(text);
    });
  }
  // The sink captures this object, so the previous one must be back before the lines and the mutex
  // are destroyed.
  ~ConsoleLines() { Console::SetSink(std::move(previous_)); }
  // Counts lines, not occurrences: a fragment found twice in one line adds one.
  int Count(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& l : lines_) n += l.find(fragment) != std::string::npos ? 1 : 0;
    return n;
  }
  bool Contains(std::string_view fragment) const { return Count(fragment) > 0; }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  Console::Sink previous_;
};

// The time service: answers "/" with the scripted status and body, once the
// test opens its gate.
class TimeService {
 public:
  explicit TimeService(const testing::TestCertificates& certificates) : server_(certificates) {
    server_.Routes().Get("/", [this](const httplib::Request&, httplib::Response& res) {
      // The wait releases the mutex, so a test can still call Answer, Open or Requests while a
      // request is held. The request is counted before the wait, and status and body are read
      // after it, so an Answer given in the meantime is the one sent. After ten seconds the reply
      // goes out even with the gate closed.
      std::unique_lock lock(mutex_);
      ++requests_;
      open_.wait_for(lock, std::chrono::seconds(10), [this] { return gateOpen_; });
      res.status = status_;
      res.set_content(body_, "text/plain");
    });
    // One request per connection: stopping then never waits for an idle keep-alive.
    server_.Routes().set_keep_alive_max_count(1);
    server_.Start();
  }
  ~TimeService() {
    // Lets a held handler finish first, so that stopping need not wait out its ten seconds.
    Open();
    server_.Stop();
  }
  void Answer(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
  }
  void Close() {
    std::lock_guard lock(mutex_);
    gateOpen_ = false;
  }
  void Open() {
    {
      // The lock ends with this inner scope, before the notification, so a woken handler does not
      // run straight into a locked mutex.
      std::lock_guard lock(mutex_);
      gateOpen_ = true;
    }
    open_.notify_all();
  }
  int Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::string BaseUrl() const { return server_.BaseUrl(); }

 private:
  testing::TestHttpServer server_;
  std::mutex mutex_;
  std::condition_variable open_;
  bool gateOpen_ = true;
  int status_ = 200;
  std::string body_;
  int requests_ = 0;
};

// The certificates and their folder are shared by the whole suite; servers, store and runtime are
// new for each test. The installed device readers look up deviceNow and bootMs at each call, so a
// test moves the device clock by assigning to these members, and time on it passes only when a
// test says so.
class AppDateTimeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder();
    certificates_ = new testing::TestCertificates(testing::TestCertificates::Generate());
    certificates_->WriteTo(folder_->Path());
  }
  static void TearDownTestSuite() {
    delete certificates_;
    delete folder_;
  }

  void SetUp() override {
    EnvPlayerPrefs::SetStore(store);
    DeviceClock::Set([this] { return deviceNow; });
    DeviceInfo::Reset();
    DeviceInfo::SetBootTimeReader([this] { return bootMs.load(); });
    SetBoot(bootInstant);
    TimeSources sources;
    // Ten entries for one host, so a clock that moves on through the list still reaches the same
    // test server.
    sources.ntpServers.assign(10, "localhost");
    sources.ntpPort = sntp.Port();
    sources.timeServiceUrl = timeService.BaseUrl();
    sources.timeServiceCaFile = certificates_->CaFile(folder_->Path()).string();
    AppDateTime::SetSources(sources);
    validationToken = AppDateTime::OnValidationChanged.Add([this](bool v) { validationEvents.push_back(v); });
    // A scene is loaded before a test first touches the clock, as Initialize requires.
    SceneManager::RegisterScene("Boot", [](Scene&) {});
    SceneManager::LoadScene("Boot");
  }
  void TearDown() override {
    // The listener and the device readers capture this fixture, and both the event and the readers
    // outlive it, so they are taken out before its members are destroyed.
    AppDateTime::OnValidationChanged.Remove(validationToken);
    AppDateTime::Reset();
    AppDateTime::ResetQuitting();
    SceneManager::UnregisterAll();
    AppDateTime::SetSources({});
    DeviceClock::Reset();
    DeviceInfo::SetBootTimeReader({});
    DeviceInfo::Reset();
    EnvPlayerPrefs::SetStore(nullptr);
  }

  // The device's boot instant as its wall clock sees it, read live as on a
  // real device: setting the clock moves it while the game runs.
  void SetBoot(DateTime instant) { bootMs = instant.ToUnixTimeMilliseconds(); }
  // What an earlier run left behind: a validation at `boot` with `offset`.
  void StoreEarlierRun(DateTime boot, TimeSpan offset, DateTime lastValid) {
    // The key names are spelled out instead of taken from the class constants, so that renaming a
    // key, which would lose the values already stored on devices, makes these tests fail.
    store->SetString("AppDateTimeBoot", DateChangedDetector::BootText(boot));
    store->SetString("AppDateTimeServerOffset", offset.ToString("c"));
    store->SetString("AppDateTime_LatestValidTime", lastValid.ToString("O"));
  }
  std::string Stored(const std::string& key) { return store->GetString(key, "<missing>"); }

  // Frames until `done`, giving a real socket the real time it needs.
  bool FramesUntil(const std::function<bool()>& done, double dt = kFrame) {
    // The limit is in real time while the clock's own time-outs run on dt. At the default step,
    // 160 frames use up the five seconds of an SNTP exchange, possibly in under a second of real
    // time; a dt of 0.001 stretches them to 5,000 frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      runtime.Step(dt);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Real time only, no frames.
  static bool WaitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  static SntpReply GoodReply(DateTime instant) {
    SntpReply reply;
    // SNTP counts seconds from 1900. For ntpTime this is 1,798,761,600 + 2,208,988,800 =
    // 4,007,750,400, which still fits in 32 unsigned bits.
    reply.transmitSeconds = static_cast<std::uint32_t>(instant.ToUnixTimeSeconds() + kNtpUnixDelta);
    return reply;
  }
  static std::string EpochText(DateTime instant) { return std::to_string(instant.ToUnixTimeSeconds()); }

  static inline testing::TempFolder* folder_ = nullptr;
  static inline testing::TestCertificates* certificates_ = nullptr;

  Runtime runtime;
  ConsoleLines console;
  std::shared_ptr<MemoryPrefsStore> store = std::make_shared<MemoryPrefsStore>();
  testing::TestSntpServer sntp;
  TimeService timeService{*certificates_};
  DateTime deviceNow{2026, 12, 26, 12, 0, 0, 0, DateTimeKind::Utc};
  DateTime bootInstant{2026, 12, 20, 8, 30, 15, 0, DateTimeKind::Utc};
  // The two sources are a month apart, and both differ from the device time, so the resulting time
  // shows which one was used.
  const DateTime ntpTime{2027, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc};
  const DateTime httpTime{2027, 2, 1, 0, 0, 0, 0, DateTimeKind::Utc};
  std::atomic<std::int64_t> bootMs{0};
  std::vector<bool> validationEvents;
  EventToken validationToken = 0;
};

TEST(DateTimeConversions, EpochAndSntpTimestamps) {
  // Half a second before 1970 is cut toward zero in whole seconds, not rounded down to -1, while
  // the milliseconds keep the sign.
  EXPECT_EQ(DateTimeExtensions::ToEpoch(DateTime(1969, 12, 31, 23, 59, 59, 500, DateTimeKind::Utc)), 0);
  EXPECT_EQ(DateTimeExtensions::ToMillis(DateTime(1969, 12, 31, 23, 59, 59, 500, DateTimeKind::Utc)), -500);
  EXPECT_EQ(DateTimeExtensions::FromEpoch(0), DateTime(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc));
  EXPECT_EQ(DateTimeExtensions::FromEpoch(0).Kind(), DateTimeKind::Utc);
  EXPECT_THROW(DateTimeExtensions::FromEpoch(INT64_MAX), std::out_of_range);

  // A fraction of 2^31 out of 2^32 is half a second, so the timestamp means 3,900,000,000.5
  // seconds after 1900. The expected value counts the same span in tenths of a second:
  // 39,000,000,005 steps of 100 ms.
  const DateTime expected =
      DateTime(1900, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc).AddTicks(39'000'000'005 * TimeSpan::TicksPerMillisecond * 100);
  EXPECT_EQ(NtpClock::TransmitTime(3'900'000'000u, 1u << 31), expected);

  EXPECT_EQ(HttpClock::ParseBody("1700000000"), DateTimeExtensions::FromEpoch(1700000000));
  EXPECT_EQ(HttpClock::ParseBody(" 1700000000\n"), DateTimeExtensions::FromEpoch(1700000000));
  // Whole decimal numbers only. The row of nines overflows 64 bits; the last value fits in them
  // but lies beyond what a DateTime can hold, so it must be rejected too and not throw.
  for (const char* bad : {"abc", "", "17e8", "1.5", "99999999999999999999", "9223372036854775807"})
    EXPECT_FALSE(HttpClock::ParseBody(bad)) << bad;
}

TEST_F(AppDateTimeTest, WithoutASourceTheClockStandsAtTheFirstQuery) {
  timeService.Answer(200, "abc");
  const DateTime first = AppDateTime::UtcNow();
  // Nothing is stored and no source has answered, so the first query fixes the device time as the
  // standing instant.
  EXPECT_EQ(first, deviceNow);
  EXPECT_FALSE(AppDateTime::Validated());

  ASSERT_TRUE(FramesUntil([&] { return console.Contains("failed to parse text to date abc"); }));
  EXPECT_TRUE(console.Contains("Core: error while getting remote clock: failed to parse text to date abc"));
  EXPECT_FALSE(AppDateTime::Instance()->httpClock().Ready());
  // Eight one-second frames carry the runtime past the five-second SNTP limit, while the device
  // clock moves four hours ahead. The reported time must follow neither.
  for (int i = 0; i < 8; ++i) {
    deviceNow = deviceNow.AddMinutes(30);
    runtime.Step(1.0);
    EXPECT_EQ(AppDateTime::UtcNow(), first);
  }
  // Exactly one failure: after the time-out the clock stays idle and does not start another
  // exchange by itself.
  EXPECT_EQ(console.Count("[NtpClock] Time source localhost failed: no valid answer within 5 s"), 1);
  EXPECT_FALSE(AppDateTime::Validated());
  EXPECT_FALSE(store->HasKey("AppDateTimeServerOffset"));
  EXPECT_TRUE(validationEvents.empty());
}

TEST_F(AppDateTimeTest, UnresolvableSntpHostEndsTheExchangeWithAWarning) {
  TimeSources sources = AppDateTime::Sources();
  sources.ntpServers.assign(10, "no.such.host.invalid");
  AppDateTime::SetSources(sources);
  // With the gate closed the HTTPS source cannot validate the clock while the name lookup runs.
  timeService.Close();
  AppDateTime::Initialize();
  // A lookup takes real time, so frames of one millisecond keep the five-second limit from ending
  // the exchange first.
  ASSERT_TRUE(FramesUntil([&] { return console.Contains("Exception occurred acquiring NTP server: "); }, 0.001));
  EXPECT_FALSE(AppDateTime::Instance()->ntpClock().Busy());
  EXPECT_FALSE(AppDateTime::Validated());
}

TEST_F(AppDateTimeTest, BootInstantWithinTenSecondsKeepsTheStoredOffset) {
  const TimeSpan offset = TimeSpan::FromHours(1);
  // The tolerance is exclusive: nine seconds in either direction still counts as the same boot,
  // ten does not.
  for (const auto& [drift, validated] : std::vector<std::pair<int, bool>>{{9, true}, {-9, true}, {10, false}}) {
    // The last valid time lies five minutes back, so a standing clock can be told from both the
    // device time and the offset time.
    StoreEarlierRun(bootInstant, offset, deviceNow.AddMinutes(-5));
    SetBoot(bootInstant.AddSeconds(drift));
    validationEvents.clear();
    // This call creates the clock. No frame is stepped between here and the checks, so the outcome
    // rests on the stored values and not on a server.
    EXPECT_EQ(AppDateTime::Validated(), validated) << drift << " s";
    EXPECT_EQ(AppDateTime::UtcNow(), validated ? deviceNow + offset : deviceNow.AddMinutes(-5)) << drift << " s";
    EXPECT_EQ(validationEvents, validated ? std::vector<bool>{true} : std::vector<bool>{}) << drift << " s";
    if (validated) {
      EXPECT_EQ(Stored("AppDateTime_LatestValidTime"), (deviceNow + offset).ToString("O"));
    }
    // Drops the clock, so that the next case creates one that reads the store afresh.
    AppDateTime::Reset();
  }
}

TEST_F(AppDateTimeTest, MovedDeviceClockStandsStillUntilASourceAnswers) {
  const DateTime lastValid = deviceNow.AddMinutes(-3);
  StoreEarlierRun(bootInstant, TimeSpan::Zero(), lastValid);
  // Set forward by a day while the game was not running: the boot instant moves with it.
  deviceNow = deviceNow.AddDays(1);
  SetBoot(bootInstant.AddDays(1));
  // Both sources are kept from answering, so the standing time can be observed over several frames
  // while requests are under way.
  sntp.Script({}, /*hold=*/true);
  timeService.Close();

  EXPECT_FALSE(AppDateTime::Validated());
  EXPECT_EQ(AppDateTime::UtcNow(), lastValid);
  ASSERT_TRUE(FramesUntil([&] { return sntp.Requests().size() == 1; }));
  runtime.RunFrames(10);
  EXPECT_EQ(AppDateTime::UtcNow(), lastValid);

  // The good reply is scripted before the held request is released, so that it is there to be
  // sent.
  sntp.Script({GoodReply(ntpTime)});
  sntp.ReleaseHeld();
  ASSERT_TRUE(FramesUntil([] { return AppDateTime::Validated(); }));
  // Exact equality works because deviceNow does not advance on its own: the offset is ntpTime
  // minus deviceNow, and adding it back gives ntpTime.
  EXPECT_EQ(AppDateTime::UtcNow(), ntpTime);
  EXPECT_EQ(validationEvents, std::vector<bool>{true});
  // The offset, the boot instant and the last valid time are stored and flushed.
  EXPECT_EQ(std::get<std::string>(store->Saved().at("AppDateTimeServerOffset")), (ntpTime - deviceNow).ToString("c"));
  EXPECT_EQ(Stored("AppDateTimeBoot"), DateChangedDetector::BootText(bootInstant.AddDays(1)));
  EXPECT_EQ(Stored("AppDateTime_LatestValidTime"), ntpTime.ToString("O"));
  // Once validated the time runs with the device clock again, so 90 seconds there are 90 seconds
  // here.
  deviceNow = deviceNow.AddSeconds(90);
  EXPECT_EQ(AppDateTime::UtcNow(), ntpTime.AddSeconds(90));

  // The request: 48 bytes, 0x23, zeros, a random value where a server takes its originate.
  const std::string request = sntp.Requests().front();
  ASSERT_EQ(request.size(), 48u);
  EXPECT_EQ(static_cast<unsigned char>(request[0]), 0x23);
  // Bytes 1 to 39 must be zero; the remaining eight, from byte 40, carry the random value and so
  // must not be.
  EXPECT_EQ(request.substr(1, 39), std::string(39, '\0'));
  EXPECT_NE(request.substr(40), std::string(8, '\0'));
}

TEST_F(AppDateTimeTest, BothSourcesReadyInOneFrameTakesTheSntpAnswer) {
  sntp.Script({GoodReply(ntpTime)}, /*hold=*/true);
  timeService.Answer(200, EpochText(httpTime));
  // Closed before the clock exists, so neither answer can arrive before the test lets it.
  timeService.Close();
  AppDateTime::Initialize();
  AppDateTime* clock = AppDateTime::Instance();
  ASSERT_TRUE(FramesUntil([&] { return sntp.Requests().size() == 1; }));
  timeService.Open();
  ASSERT_TRUE(FramesUntil([&] { return clock->httpClock().Ready(); }));
  EXPECT_TRUE(clock->waitingClock());  // the HTTP answer came after this frame's check
  sntp.ReleaseHeld();
  // Waits without stepping a frame. A frame here could let Update take the HTTP answer alone; this
  // way the single step below finds both sources ready.
  ASSERT_TRUE(WaitFor([&] { return clock->ntpClock().Ready(); }));
  runtime.Step(kFrame);
  EXPECT_TRUE(AppDateTime::Validated());
  EXPECT_EQ(clock->serverOffset(), ntpTime - deviceNow);
  EXPECT_EQ(AppDateTime::UtcNow(), ntpTime);
}

// Every answer that must not count, then the HTTPS source supplying the time.
TEST_F(AppDateTimeTest, InvalidSntpAnswersAreIgnoredAndTheExchangeTimesOut) {
  struct Case {
    const char* name;
    SntpReply reply;
    const char* logged;  // none: the request is left unanswered
  };
  // Starts from a reply that would be accepted and spoils one property, so each case can be
  // refused for that property only.
  auto with = [this](auto change) {
    SntpReply reply = GoodReply(ntpTime);
    change(reply);
    return reply;
  };
  const Case cases[] = {
      {"47 bytes", with([](SntpReply& r) { r.length = 47; }), "47 bytes, fewer than 48"},
      {"client mode", with([](SntpReply& r) { r.mode = 3; }), "mode 3"},
      {"stratum 0", with([](SntpReply& r) { r.stratum = 0; }), "stratum 0"},
      {"stratum 16", with([](SntpReply& r) { r.stratum = 16; }), "stratum 16"},
      {"zero transmit", with([](SntpReply& r) { r.transmitSeconds = 0; }), "no transmit timestamp"},
      {"foreign originate", with([](SntpReply& r) { r.echoOriginate = false; }), "originate timestamp"},
      {"other sender", with([](SntpReply& r) { r.fromOtherPort = true; }), "unexpected sender"},
      {"no answer", {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case ended validated and stored its offset; left in place, it would validate
    // the next clock at once.
    store->DeleteAll();
    if (c.logged) sntp.Script({c.reply});
    else sntp.Script({});
    // The gate closes before the answer is set, so the HTTPS time is held back until the SNTP
    // exchange has timed out.
    timeService.Close();
    timeService.Answer(200, EpochText(httpTime));
    // The server and the console keep their records across the cases, so each case compares with
    // the counts at its start.
    const std::size_t requestsBefore = sntp.Requests().size();
    const int failuresBefore = console.Count("no valid answer within 5 s");

    const DateTime standing = AppDateTime::UtcNow();
    const double started = Time::realtimeSinceStartupAsDouble();
    // Short frames: the time-out is measured in the runtime's time.
    ASSERT_TRUE(FramesUntil([&] { return sntp.Requests().size() > requestsBefore; }, 0.001));
    if (c.logged) {
      ASSERT_TRUE(WaitFor([&] { return console.Contains(c.logged); }));
    }
    AppDateTime* clock = AppDateTime::Instance();
    // Jumps to 4.9 seconds after the start, whatever the short frames have used already. The
    // exchange must still be busy, which shows that the refused reply did not end it; another 0.2
    // seconds makes 5.1 and passes the limit. The maximum with zero keeps the step from being
    // negative.
    runtime.Step(std::max(0.0, started + 4.9 - Time::realtimeSinceStartupAsDouble()));
    EXPECT_TRUE(clock->ntpClock().Busy());
    EXPECT_FALSE(clock->ntpClock().Ready());
    runtime.Step(0.2);
    EXPECT_FALSE(clock->ntpClock().Busy());
    EXPECT_EQ(console.Count("no valid answer within 5 s"), failuresBefore + 1);
    EXPECT_FALSE(AppDateTime::Validated());
    EXPECT_EQ(AppDateTime::UtcNow(), standing);

    // The SNTP exchange is over by now, so only the HTTPS answer can validate the clock.
    timeService.Open();
    ASSERT_TRUE(FramesUntil([] { return AppDateTime::Validated(); }));
    EXPECT_EQ(AppDateTime::UtcNow(), httpTime);
    AppDateTime::Reset();
  }
}

TEST_F(AppDateTimeTest, ValidatedClockRefreshesItsLastValidTimeAndFollowsPauses) {
  StoreEarlierRun(bootInstant, TimeSpan::FromHours(1), deviceNow);
  // SNTP stays silent and HTTPS fails with 503, so the stored one-hour offset remains in force for
  // the first half of the test.
  sntp.Script({});
  timeService.Answer(503, "busy");
  EXPECT_TRUE(AppDateTime::Validated());
  ASSERT_TRUE(FramesUntil([&] { return console.Contains("Core: error while getting remote clock: HTTP 503"); }));
  const std::string saved = Stored("AppDateTime_LatestValidTime");

  // Nine minutes are below the ten-minute threshold, so the frame must not save.
  deviceNow = deviceNow.AddMinutes(9);
  runtime.Step(kFrame);
  EXPECT_EQ(Stored("AppDateTime_LatestValidTime"), saved);
  deviceNow = deviceNow.AddMinutes(2);  // more than 10 minutes since the last save
  runtime.Step(kFrame);
  EXPECT_EQ(Stored("AppDateTime_LatestValidTime"), (deviceNow + TimeSpan::FromHours(1)).ToString("O"));

  deviceNow = deviceNow.AddSeconds(30);
  // Pausing saves at once, though only 30 seconds have passed since the last save.
  runtime.SetApplicationPaused(true);
  EXPECT_EQ(Stored("AppDateTime_LatestValidTime"), (deviceNow + TimeSpan::FromHours(1)).ToString("O"));

  // Back from the background with the device clock moved: the clock stops.
  const DateTime frozen = AppDateTime::UtcNow();
  deviceNow = deviceNow.AddDays(2);
  SetBoot(bootInstant.AddDays(2));
  const std::size_t requests = sntp.Requests().size();
  // The clock is still validated when the resume arrives, so it does not start a sync; only then
  // does it see the moved boot instant and withdraw validation. The save that follows has no
  // effect, and the time stored at the pause is what the clock stands at.
  runtime.SetApplicationPaused(false);
  EXPECT_FALSE(AppDateTime::Validated());
  EXPECT_EQ(validationEvents, (std::vector<bool>{true, false}));
  EXPECT_EQ(AppDateTime::UtcNow(), frozen);
  runtime.RunFrames(3);
  EXPECT_EQ(sntp.Requests().size(), requests);  // a resume while validated does not ask again

  // The next resume asks again; the second host of the list wraps on.
  sntp.Script({GoodReply(ntpTime)});
  // This pause saves nothing, because the clock is unvalidated; the resume after it finds it so
  // and asks both sources.
  runtime.SetApplicationPaused(true);
  runtime.SetApplicationPaused(false);
  ASSERT_TRUE(FramesUntil([] { return AppDateTime::Validated(); }));
  EXPECT_EQ(AppDateTime::UtcNow(), ntpTime);
  EXPECT_EQ(AppDateTime::Instance()->ntpClock().LastServerIndex(), 2u);
}

TEST_F(AppDateTimeTest, BootTextIsInvariantAndAnOlderUnreadableTextCountsAsMissing) {
  const DateTime boot(2026, 3, 4, 5, 6, 7, 0, DateTimeKind::Utc);
  // German dates are written day.month.year, so this shows that neither writing nor reading the
  // boot text depends on the current culture.
  Culture::SetCurrent("de-DE");
  EXPECT_EQ(DateChangedDetector::BootText(boot), "03/04/2026 05:06:07");
  EXPECT_EQ(DateChangedDetector::ParseBootText("03/04/2026 05:06:07"), boot);
  Culture::SetCurrent("");

  StoreEarlierRun(bootInstant, TimeSpan::FromHours(1), deviceNow);
  store->SetString("AppDateTimeBoot", "20.12.2026 08:30:15");  // an older build's culture text
  // The offset is readable, but without a readable boot instant there is nothing to show that the
  // device clock stayed put.
  EXPECT_FALSE(AppDateTime::Validated());
  AppDateTime::Reset();
  // The opposite case: the boot instant matches and the offset cannot be parsed, which must leave
  // the clock unvalidated as well.
  store->SetString("AppDateTimeServerOffset", "not a span");
  store->SetString("AppDateTimeBoot", DateChangedDetector::BootText(bootInstant));
  EXPECT_FALSE(AppDateTime::Validated());
  AppDateTime::Reset();
  store->SetString("AppDateTimeServerOffset", "01:00:00");
  store->SetString("AppDateTime_LatestValidTime", "garbage");
  EXPECT_TRUE(AppDateTime::Validated());
  // Awake validates from the stored offset and saves the current time at once, so the unreadable
  // text is replaced before it is ever parsed.
  EXPECT_EQ(AppDateTime::Instance()->LastValidTime(), deviceNow + TimeSpan::FromHours(1));
}

}  // namespace
}  // namespace cv

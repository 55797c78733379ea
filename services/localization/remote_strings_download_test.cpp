/*
 * Runs whole downloads with a real manager and client against a loopback HTTPS server, then checks
 * the reported status, the download folder and the live text. SetUp scripts the routes and loads
 * pt-BR from packaged files at version 1.2. A test then changes the scripted fields and calls
 * Download, which starts the manager's coroutine and pumps frames until it has ended. The route
 * handlers run on the server's threads, so they take the mutex before they touch the fields shared
 * with the test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/testing/test_http_server.h"
#include "services/localization/localization_manager.h"
#include "services/localization/remote_assets_client.h"
#include "services/localization/testing/localization_fixture.h"

namespace cv {
namespace {

namespace fs = std::filesystem;
using Status = RemoteAssetsClient::LocalizationStatus;

// A file that is missing or cannot be opened reads as an empty string, the same as an empty file.
std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The remote-assets service on loopback HTTPS: the description answer is
// scripted per test; string files are served from /files/.
class RemoteStringsTest : public LocalizationTest {
 protected:
  // The base class goes first because it creates the folders written to below. The routes are set
  // before the server starts, and the packaged files are written before Load reads them.
  void SetUp() override {
    LocalizationTest::SetUp();
    certificates.WriteTo(folder / "tls");
    auto& r = server.Routes();
    // Closes each connection after one response, so the next request has to open its own.
    r.set_keep_alive_max_count(1);
    r.Get("/api/url/localization", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex);
      askedLanguage = req.get_param_value("language");
      askedProject = req.get_param_value("projectName");
      askedPlatform = req.get_param_value("platform");
      askedBuild = req.get_param_value("buildNumber");
      res.status = describeStatus;
      res.set_content(description, "application/json");
    });
    r.Get("/files/strings.json", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex);
      if (cutFile) {
        // Promises more than it sends, then drops the connection.
        res.set_content_provider(1000, "application/json", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          // The first call comes with offset 0 and writes 12 bytes. The next comes with offset 12,
          // and returning false makes httplib give up the response, so the client holds 12 of the
          // 1000 bytes it was promised.
          if (offset > 0) return false;
          sink.write("{\"greeting\":", 12);
          return true;
        });
        return;
      }
      res.set_content(file, "application/json");
    });
    server.Start();
    // The local version that the descriptions are measured against: strings at 1.3 are newer,
    // strings at 1.2 are not.
    WriteMetadata({"en-US", "pt-BR"}, "1.2");
    WritePackaged("en-US.json", R"({"greeting":"Hello"})");
    WritePackaged("pt-BR.json", R"({"greeting":"Ola"})");
    Load("pt-BR");
  }

  // The service's description of a file on this server.
  std::string Describe(const std::string& language, int version, const std::string& stringsVersion) {
    // Carries two separate versions: the whole number is the file's revision, compared with the
    // stored description, and the dotted one in the metadata is compared with the loaded strings.
    // The asset size is always 20, whatever the served file's length.
    return R"({"url":")" + server.BaseUrl() + R"(/files/strings.json","language":")" + language +
           R"(","version":)" + std::to_string(version) + R"(,"assetSize":20,"metadata":{"zelmo_i18n_version":")" +
           stringsVersion + R"("}})";
  }

  // The status starts as a failure the client can also report, so the flag is what tells a
  // callback that never ran from one that brought ServerError.
  struct Outcome {
    Status status = Status::ServerError;
    std::optional<RemoteAssetsClient::DownloadInfo> info;
    bool called = false;
  };
  Outcome Download() {
    auto client = std::make_shared<RemoteAssetsClient>(server.BaseUrl(), "corvantis game&co", 4711);
    client->caFile = (folder / "tls" / "ca.pem").string();
    // Shared with the coroutine, which can still be running when Pump gives up and this method
    // returns.
    auto outcome = std::make_shared<Outcome>();
    auto finished = std::make_shared<bool>(false);
    // The lambda captures nothing and takes all it needs as parameters. Parameters are kept in the
    // coroutine's frame, while captures would die with the temporary lambda at the end of this
    // statement.
    Manager().StartRoutine([](LocalizationManager& manager, std::shared_ptr<RemoteAssetsClient> c,
                          std::shared_ptr<Outcome> o, std::shared_ptr<bool> done) -> Routine {
      const RemoteAssetsClient::OnComplete record = [o](Status s,
                                                        const std::optional<RemoteAssetsClient::DownloadInfo>& i) {
        o->status = s;
        o->info = i;
        o->called = true;
      };
      Routine download = manager.DownloadStrings(c, record, 5.0f);
      co_await std::move(download);
      *done = true;
    }(Manager(), client, outcome, finished));
    // An ASSERT would not compile here, since it returns without a value; after a timeout the
    // outcome so far is returned.
    EXPECT_TRUE(Pump([&] { return *finished; }));
    return *outcome;
  }

  fs::path Downloads() const { return folder / "data" / "RemoteLocalization"; }
  // The folder is created again because writing a file into it does not create it, and listing a
  // missing folder throws.
  void ClearDownloads() {
    fs::remove_all(Downloads());
    fs::create_directories(Downloads());
  }
  std::vector<std::string> DownloadedFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Downloads())) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted to compare with a literal
    // list.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Declared before the server, which is constructed from it.
  testing::TestCertificates certificates = testing::TestCertificates::Generate();
  testing::TestHttpServer server{certificates};
  std::mutex mutex;
  int describeStatus = 200;
  std::string description;
  std::string file = R"({"greeting":"Oi","zelmo_i18n_version":"1.3"})";
  bool cutFile = false;
  std::string askedLanguage, askedProject, askedPlatform, askedBuild;
};

// A file is fetched when both versions are ahead. With revision 7 stored and 1.2 loaded, an answer
// of 8 with 1.3 passes, 7 or 6 with 1.3 ends as Latest, and 8 with 1.2 ends as UserCancel because
// the manager's own check turns it down.
TEST_F(RemoteStringsTest, DescriptionDecidesWhatIsDownloaded) {
  struct Case {
    const char* what;
    int describeStatus;
    std::string answerLanguage;
    int answerVersion;
    std::string answerStrings;
    std::optional<std::string> storedDescription;  // pt-BR_meta.json before the run
    Status status;
    std::vector<std::string> files;  // the download folder afterwards
    std::string greeting;            // the live text afterwards
  } cases[] = {
      {"no description", 404, "pt-BR", 7, "1.3", std::nullopt, Status::NotFound, {}, "Ola"},
      {"same revision", 200, "pt-BR", 7, "1.3", R"({"version":7})", Status::Latest, {"pt-BR_meta.json"}, "Ola"},
      {"older revision", 200, "pt-BR", 6, "1.3", R"({"version":7})", Status::Latest, {"pt-BR_meta.json"}, "Ola"},
      {"newer revision", 200, "pt-BR", 8, "1.3", R"({"version":7})", Status::SameLanguageDownloaded,
       {"pt-BR.json", "pt-BR_meta.json"}, "Oi"},
      {"strings no newer than the build", 200, "pt-BR", 8, "1.2", R"({"version":7})", Status::UserCancel,
       {"pt-BR_meta.json"}, "Ola"},
      {"another language", 200, "de-DE", 1, "1.3", std::nullopt, Status::DifferentLanguageDownloaded,
       {"de-DE.json", "de-DE_meta.json"}, "Ola"},
      {"corrupt stored description", 200, "pt-BR", 8, "1.3", "{not json", Status::Latest, {}, "Ola"},
  };
  for (const Case& c : cases) {
    ClearDownloads();
    // Brings the live text back to the packaged "Ola"; without it the "Oi" merged by one row would
    // still be there in the next.
    Load("pt-BR");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // download starts.
    if (c.storedDescription) std::ofstream(Downloads() / "pt-BR_meta.json") << *c.storedDescription;
    {
      // Released before Download, because the route handler needs the same mutex to answer.
      std::lock_guard lock(mutex);
      describeStatus = c.describeStatus;
      description = c.describeStatus == 200 ? Describe(c.answerLanguage, c.answerVersion, c.answerStrings) : "{}";
    }
    const Outcome outcome = Download();
    EXPECT_TRUE(outcome.called) << c.what;
    EXPECT_EQ(outcome.status, c.status) << c.what;
    EXPECT_EQ(DownloadedFiles(), c.files) << c.what;
    EXPECT_EQ(Manager().GetLocalizedString("greeting"), c.greeting) << c.what;
    // The outcome carries info just when a file was stored, whichever language it was for.
    const bool downloaded = c.status == Status::SameLanguageDownloaded || c.status == Status::DifferentLanguageDownloaded;
    EXPECT_EQ(outcome.info.has_value(), downloaded) << c.what;
    if (downloaded) {
      EXPECT_EQ(outcome.info->language, c.answerLanguage) << c.what;
      // The stored description is the service's answer, character for character.
      EXPECT_EQ(ReadWhole(Downloads() / (c.answerLanguage + "_meta.json")),
                Describe(c.answerLanguage, c.answerVersion, c.answerStrings))
          << c.what;
    }
  }
  // The query as the service reads it: every value encoded.
  std::lock_guard lock(mutex);
  EXPECT_EQ(askedLanguage, "pt-BR");
  // The space and the ampersand are the point of this name: with a bare ampersand the service
  // would read the project as "corvantis game" and take "co" for another parameter.
  EXPECT_EQ(askedProject, "corvantis game&co");
  EXPECT_EQ(askedPlatform, "android");
  EXPECT_EQ(askedBuild, "4711");
}

// Both runs get the same answer, so only the stored file can make the difference. The first run
// stops at the unreadable description and removes it; the second finds none to compare with and
// downloads.
TEST_F(RemoteStringsTest, CorruptStoredDescriptionIsDeletedAndTheNextRunDownloads) {
  std::ofstream(Downloads() / "pt-BR_meta.json") << "{not json";
  description = Describe("pt-BR", 8, "1.3");
  EXPECT_EQ(Download().status, Status::Latest);
  EXPECT_TRUE(console->Contains("Failed to read metadata file in: "));
  EXPECT_EQ(Download().status, Status::SameLanguageDownloaded);
  EXPECT_EQ(Manager().GetLocalizedString("greeting"), "Oi");
}

TEST_F(RemoteStringsTest, ALanguageThatIsNoPlainIdWritesNothing) {
  // Used as file names, these would leave the download folder, point into a subfolder that does
  // not exist, or give a bare ".json".
  for (const char* language : {"../x", "a/b", ""}) {
    {
      std::lock_guard lock(mutex);
      description = Describe(language, 9, "1.3");
    }
    EXPECT_EQ(Download().status, Status::ServerError) << language;
    EXPECT_TRUE(DownloadedFiles().empty()) << language;
  }
  // Where "../x" would land when joined to the download folder.
  EXPECT_FALSE(fs::exists(folder / "data" / "x.json"));
  EXPECT_FALSE(fs::exists(folder / "data" / "x_meta.json"));
}

TEST_F(RemoteStringsTest, ACutDownloadKeepsTheOldFileAndDescription) {
  const std::string oldFile = R"({"greeting":"Antigo","zelmo_i18n_version":"1.3"})";
  WriteDownloaded("pt-BR", oldFile);
  std::ofstream(Downloads() / "pt-BR_meta.json") << R"({"version":7})";
  {
    std::lock_guard lock(mutex);
    // Higher than the loaded 1.2 and the old file's 1.3, and revision 8 is ahead of 7, so the
    // transfer does begin before it is cut.
    description = Describe("pt-BR", 8, "1.4");
    cutFile = true;
  }
  EXPECT_EQ(Download().status, Status::DownloadS3Error);
  EXPECT_TRUE(console->Contains("Failed to download from S3: "));
  EXPECT_EQ(ReadWhole(Downloads() / "pt-BR.json"), oldFile);
  EXPECT_EQ(ReadWhole(Downloads() / "pt-BR_meta.json"), R"({"version":7})");
  // The exact list also shows that no partly written file is left beside the old pair.
  EXPECT_EQ(DownloadedFiles(), (std::vector<std::string>{"pt-BR.json", "pt-BR_meta.json"}));
}

TEST_F(RemoteStringsTest, AFileOverEightMebibytesIsRefused) {
  {
    std::lock_guard lock(mutex);
    description = Describe("pt-BR", 8, "1.3");
    // The JSON around the text adds 15 characters, so the body is 15 bytes over the limit. The
    // description still gives a size of 20, so the refusal does not come from the described size.
    file = R"({"greeting":")" + std::string(RemoteAssetsClient::MaxFileBytes, 'a') + R"("})";
  }
  EXPECT_EQ(Download().status, Status::DownloadS3Error);
  EXPECT_TRUE(DownloadedFiles().empty());
  EXPECT_EQ(Manager().GetLocalizedString("greeting"), "Ola");
}

// Goes through the failures in one fixture, from an error status over unusable answers to no
// server at all.
TEST_F(RemoteStringsTest, ServiceFailuresEndWithTheirStatus) {
  {
    std::lock_guard lock(mutex);
    describeStatus = 500;
  }
  EXPECT_EQ(Download().status, Status::ServerError);
  EXPECT_TRUE(console->Contains("[RemoteAssetsClient] Unknown error from server (500)"));
  {
    std::lock_guard lock(mutex);
    describeStatus = 200;
    // Valid JSON with a url of the wrong type, which fails later than text that is not JSON would.
    description = R"({"url":5})";
  }
  EXPECT_EQ(Download().status, Status::ServerError);
  EXPECT_TRUE(console->Contains("Failed to deserialize localization metadata: "));
  {
    std::lock_guard lock(mutex);
    // Also valid JSON, but with no object in it; it has a message of its own.
    description = "null";
  }
  EXPECT_EQ(Download().status, Status::ServerError);
  EXPECT_TRUE(console->Contains("Failed to parse json from server"));
  // Comes last because the server is not started again, and the earlier steps need its answers.
  server.Stop();
  EXPECT_EQ(Download().status, Status::NetworkError);
  EXPECT_TRUE(console->Contains("Failed to get info from remote assets: "));
  EXPECT_TRUE(DownloadedFiles().empty());
}

}  // namespace
}  // namespace cv

#pragma once
// A file of requests not yet sent: one line each, the tag letter followed
// directly by the request's JSON payload.
//
//   N{"id":"…","sessionInfo":{…},…}     a session start
//   E{"id":"…","sessionInfo":{…},…}     a session end
//   L{"id":"…","sessionId":"…",…}       a log record
//
// The file is the app data folder's "local_requests.txt". Lines of an
// earlier run stay (the file is opened for appending) and every line is on
// disk once written. The remote sender does not use it.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cv::drovlogger {

class ServerRequestCache {
 public:
  static constexpr char NewSessionTag = 'N';
  static constexpr char EndSessionTag = 'E';
  static constexpr char SendLogTag = 'L';
  static constexpr const char* FileName = "local_requests.txt";

  struct PendingRequestPayloads {
    std::vector<std::string> PendingNewSessionSerializedDataList;
    std::vector<std::string> PendingEndSessionSerializedDataList;
    std::vector<std::string> PendingLogSerializedDataList;
  };

  // Creates the file when it is missing and opens it for appending.
  ServerRequestCache();
  void CacheSendNewSession(const std::string& serializedData) { Write(NewSessionTag, serializedData); }
  void CacheSendEndSession(const std::string& serializedData) { Write(EndSessionTag, serializedData); }
  void CacheSendLog(const std::string& serializedData) { Write(SendLogTag, serializedData); }
  bool HasPendingPendingCachedRequests() const;
  // Every line by its tag; a line with another first letter is skipped.
  PendingRequestPayloads GetPendingRequests() const;
  // Closes the file and deletes it; a later line starts a new one.
  void ClearCache();

  const std::filesystem::path& FilePath() const { return filePath; }

 private:
  void Open();
  void Write(char tag, const std::string& serializedData);

  std::ofstream writer;
  std::filesystem::path filePath;
};

}  // namespace cv::drovlogger

#include "services/sessionlog/server_request_cache.h"

#include <system_error>

#include "shell/log/logger.h"
#include "platform/files/files.h"

namespace cv::drovlogger {

ServerRequestCache::ServerRequestCache() : filePath(Files::AppDataPath() / FileName) { Open(); }

void ServerRequestCache::Open() {
  writer.open(filePath, std::ios::out | std::ios::app);
  if (!writer) Logger::Error("[ServerRequestCache] Cannot open {0}", filePath.string());
}

void ServerRequestCache::Write(char tag, const std::string& serializedData) {
  if (!writer.is_open()) Open();
  writer << tag << serializedData << '\n';
  // On disk at once: the file may be read back while it stays open.
  writer.flush();
  if (!writer) Logger::Error("[ServerRequestCache] Cannot write {0}", filePath.string());
}

bool ServerRequestCache::HasPendingPendingCachedRequests() const {
  std::error_code error;
  return std::filesystem::exists(filePath, error);
}

ServerRequestCache::PendingRequestPayloads ServerRequestCache::GetPendingRequests() const {
  PendingRequestPayloads payloads;
  std::ifstream reader(filePath);
  std::string line;
  while (std::getline(reader, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    switch (line[0]) {
      case NewSessionTag: payloads.PendingNewSessionSerializedDataList.push_back(line.substr(1)); break;
      case EndSessionTag: payloads.PendingEndSessionSerializedDataList.push_back(line.substr(1)); break;
      case SendLogTag: payloads.PendingLogSerializedDataList.push_back(line.substr(1)); break;
      default: break;
    }
  }
  return payloads;
}

void ServerRequestCache::ClearCache() {
  writer.close();
  std::error_code error;
  std::filesystem::remove(filePath, error);
}

}  // namespace cv::drovlogger

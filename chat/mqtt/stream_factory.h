#pragma once
// Connection strings of the form scheme://host:port;KEY=value;... and the TCP
// stream they name. The client connects through InitClient instead.
#include <map>
#include <memory>
#include <string>

namespace cv {
class TcpClient;
}

namespace cv::mqtt {

struct ConnectionString {
  std::string scheme;                         // upper-cased
  std::map<std::string, std::string> params;  // keys upper-cased; HOST and PORT among them
};

class StreamFactory {
 public:
  static constexpr const char* PARAM_HOST = "HOST";
  static constexpr const char* PARAM_PORT = "PORT";
  static constexpr const char* DIV_SCHEME = "://";
  static constexpr const char* DIV_PORT = ":";
  static constexpr const char* DIV_PARAM = ";";
  static constexpr const char* DIV_VALUE = "=";

  // Throws MalformedConnectionStringException, UnsupportedProtocolException,
  // or the connection's failure.
  static std::unique_ptr<TcpClient> CreateStream(const std::string& connStr);
  static ConnectionString Parse(const std::string& connStr);
  static std::map<std::string, std::string> GetParameters(const std::string& paramList);
  static std::unique_ptr<TcpClient> CreateTcpStreams(const std::map<std::string, std::string>& params);
};

}  // namespace cv::mqtt

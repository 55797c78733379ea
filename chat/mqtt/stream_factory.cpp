/*
 * Turns a connection string into a connected TCP client. Parse cuts the string into scheme, host,
 * port and options, and keeps host and port in the same table as the options. CreateStream then
 * accepts only the TCP scheme, and CreateTcpStreams checks the port before it tries to connect.
 */
#include "chat/mqtt/stream_factory.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

#include "chat/mqtt/mqtt_errors.h"
#include "platform/net/tcp_client.h"

namespace cv::mqtt {
namespace {

std::string Upper(std::string text) {
  // The lambda takes unsigned char because toupper is undefined for negative char values.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

void AddOnce(std::map<std::string, std::string>& table, const std::string& key, const std::string& value) {
  if (!table.emplace(key, value).second) {
    throw MalformedConnectionStringException("An item with the same key has already been added: " + key);
  }
}

}  // namespace

ConnectionString StreamFactory::Parse(const std::string& connStr) {
  auto at = connStr.find(DIV_SCHEME);
  if (at == std::string::npos) throw MalformedConnectionStringException("Could not find :// in the connection string");
  ConnectionString result;
  result.scheme = Upper(connStr.substr(0, at));
  std::string rest = connStr.substr(at + 3);
  // The options are cut off before the port is looked for, so a colon inside an option's value is
  // not taken for the port's.
  auto paramAt = rest.find(DIV_PARAM);
  if (paramAt != std::string::npos) {
    result.params = GetParameters(rest.substr(paramAt + 1));
    rest = rest.substr(0, paramAt);
  }
  auto portAt = rest.rfind(DIV_PORT);
  if (portAt != std::string::npos) {
    AddOnce(result.params, PARAM_PORT, rest.substr(portAt + 1));
    rest = rest.substr(0, portAt);
  }
  AddOnce(result.params, PARAM_HOST, rest);
  return result;
}

// Empty items are skipped and only the first "=" divides: "a=1;;b=2=3" gives A as "1" and B as
// "2=3". An item without "=" or without a key is dropped silently.
std::map<std::string, std::string> StreamFactory::GetParameters(const std::string& paramList) {
  std::map<std::string, std::string> table;
  std::string list = paramList;
  while (!list.empty()) {
    std::string item;
    auto end = list.find(DIV_PARAM);
    if (end == std::string::npos || end == 0) {
      item = end == 0 ? std::string() : list;
      list = end == 0 ? list.substr(1) : std::string();
    } else {
      item = list.substr(0, end);
      list = list.substr(end + 1);
    }
    auto equals = item.find(DIV_VALUE);
    if (equals == std::string::npos || equals == 0) continue;
    AddOnce(table, Upper(item.substr(0, equals)), item.substr(equals + 1));
  }
  return table;
}

std::unique_ptr<TcpClient> StreamFactory::CreateStream(const std::string& connStr) {
  ConnectionString parsed = Parse(connStr);
  if (parsed.scheme != "TCP") throw UnsupportedProtocolException(parsed.scheme + " is not supported at this time.");
  return CreateTcpStreams(parsed.params);
}

std::unique_ptr<TcpClient> StreamFactory::CreateTcpStreams(const std::map<std::string, std::string>& params) {
  auto host = params.find(PARAM_HOST);
  auto port = params.find(PARAM_PORT);
  if (host == params.end() || port == params.end()) throw MalformedConnectionStringException("No host and port");
  int number = 0;
  const auto& text = port->second;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops at the first character that is no digit, so the end is compared too: "1883x"
  // would otherwise pass as 1883. The range check keeps the later cast to 16 bits exact.
  if (error != std::errc() || end != text.data() + text.size() || number <= 0 || number > 65535) {
    throw MalformedConnectionStringException("Not a port: " + text);
  }
  auto client = std::make_unique<TcpClient>();
  TcpConnectOptions options;
  options.host = host->second;
  options.port = static_cast<std::uint16_t>(number);
  std::string failure;
  if (!client->Connect(options, &failure)) throw std::runtime_error(failure);
  return client;
}

}  // namespace cv::mqtt

/*
 * Defines the exceptions of the client in two families. MqttException and the types derived from
 * it share one catch clause, while the remaining types derive straight from std::runtime_error or
 * std::logic_error, so a handler for MqttException lets them through. A default-constructed
 * exception carries a fixed text.
 */
#pragma once
// The errors of the MQTT client library.
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace cv::mqtt {

class MqttException : public std::runtime_error {
 public:
  // The two derived types below have this text too when built without arguments.
  MqttException() : std::runtime_error("MQTT error") {}
  explicit MqttException(const std::string& message) : std::runtime_error(message) {}
  MqttException(const std::string& message, std::exception_ptr cause)
      : std::runtime_error(message), cause_(std::move(cause)) {}
  // Null unless the two-argument constructor was given a cause; test it before
  // std::rethrow_exception, which requires a non-null pointer.
  const std::exception_ptr& Cause() const { return cause_; }

 private:
  std::exception_ptr cause_;
};

class MqttBrokerUnavailableException : public MqttException {
 public:
  using MqttException::MqttException;
};

// Unrelated by inheritance to NotConnectedException below, so catching one does not catch the
// other.
class MqttNotConnectedException : public MqttException {
 public:
  using MqttException::MqttException;
};

// The stream manager's own: a send without a connected stream.
class NotConnectedException : public std::runtime_error {
 public:
  NotConnectedException() : std::runtime_error("Not connected") {}
  explicit NotConnectedException(const std::string& message) : std::runtime_error(message) {}
};

// What an operation that exists only as a declaration throws.
class NotImplementedException : public std::logic_error {
 public:
  NotImplementedException() : std::logic_error("The method or operation is not implemented.") {}
};

class MalformedConnectionStringException : public std::runtime_error {
 public:
  MalformedConnectionStringException() : std::runtime_error("Malformed connection string") {}
  explicit MalformedConnectionStringException(const std::string& message) : std::runtime_error(message) {}
};

class UnsupportedProtocolException : public std::runtime_error {
 public:
  UnsupportedProtocolException() : std::runtime_error("Unsupported protocol") {}
  explicit UnsupportedProtocolException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace cv::mqtt

#pragma once
// A backend client for tests: answers each route with scripted bytes or a
// scripted error (or keeps the request pending until the test answers it),
// records what was sent, delivers pushes on demand and raises the five
// status callbacks on demand.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/model/metagame_client.h"

namespace cv {

class ScriptedMetagameClient : public IMetagameClient {
 public:
  struct SentRequest {
    std::string route;
    Bytes body;
  };

  // Scripts: every later request on the route is answered at once.
  void Reply(const std::string& route, Bytes body) { scripts_[route] = Script{std::move(body), std::nullopt}; }
  template <typename TMessage>
  void ReplyMessage(const std::string& route, const TMessage& message) {
    Reply(route, message.SerializeAsString());
  }
  void Fail(const std::string& route, MetagameError error) { scripts_[route] = Script{std::nullopt, std::move(error)}; }
  // Unscripted routes stay pending; answer the oldest pending one of a route.
  bool AnswerPending(const std::string& route, const Bytes& body);
  bool FailPending(const std::string& route, const MetagameError& error);

  void Push(const std::string& route, const Bytes& body);

  void SetConnected(bool connected) { connected_ = connected; }
  void RaiseConnected() { handler_->OnConnected(*this); }
  void RaiseFailedToConnect(const NetworkError& error) { handler_->OnFailedToConnect(*this, error); }
  void RaiseReconnected() { handler_->OnReconnected(*this); }
  void RaiseDisconnected(const NetworkError& error) { handler_->OnDisconnected(*this, error); }
  void RaiseKicked() { handler_->OnKicked(*this); }

  const std::vector<SentRequest>& Sent() const { return sent_; }
  int Calls(const std::string& route) const;
  int connectCalls = 0, reconnectCalls = 0, disconnectCalls = 0, forceDisconnectCalls = 0, destroyCalls = 0;

  void SetStatusHandler(std::shared_ptr<IMetagameClientStatusHandler> handler) override;
  void RequestBytes(const std::string& route, Bytes request, BytesCallback success, FailureCallback failure) override;
  void SubscribeBytes(const std::string& route, BytesCallback callback) override;
  void Unsubscribe(const std::string& route) override { subscribers_.erase(route); }
  bool IsConnected() const override { return connected_; }
  void Connect() override { ++connectCalls; }
  void Reconnect() override { ++reconnectCalls; }
  void Disconnect() override { ++disconnectCalls; }
  void ForceDisconnect() override { ++forceDisconnectCalls; }
  void Destroy() override;

 private:
  struct Script {
    std::optional<Bytes> body;
    std::optional<MetagameError> error;
  };
  struct Pending {
    std::string route;
    BytesCallback success;
    FailureCallback failure;
  };
  std::shared_ptr<IMetagameClientStatusHandler> handler_ = std::make_shared<NullMetagameClientStatusHandler>();
  std::map<std::string, Script> scripts_;
  std::vector<Pending> pending_;
  std::vector<SentRequest> sent_;
  std::map<std::string, std::vector<BytesCallback>> subscribers_;
  bool connected_ = true;
};

}  // namespace cv

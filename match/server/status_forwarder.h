#pragma once
// Reports the room's status to the room manager (KestromForwarder, the
// default) or to the plain HTTP matchmaker (MatchmakerForwarder), and tells
// the match server when the room is asked to end.
#include <atomic>
#include <memory>
#include <string>

#include "platform/core/event.h"
#include "platform/core/task.h"
#include "platform/net/http_client.h"
#include "platform/scene/component.h"

namespace cv {

class IForwarder {
 public:
  virtual ~IForwarder() = default;
  // The room has been asked to end.
  virtual bool Terminate() const = 0;
  virtual void Initialize() = 0;
  virtual void Ping() = 0;
  virtual void SetOccupied() = 0;
  virtual void SetReady() = 0;
  virtual void SetTerminated() = 0;
};

class KestromForwarder final : public IForwarder {
 public:
  bool Terminate() const override { return terminate; }
  void Initialize() override;
  void Ping() override;
  void SetOccupied() override;
  void SetReady() override;
  void SetTerminated() override;

  // The termination callback (the room-manager library's thread, or a
  // signal's): reports Terminating, then raises the flag the main thread polls.
  static void HandleTerminating();
  static inline std::atomic<bool> terminate{false};
  // The room manager's request and a signal may both arrive: Terminating is
  // reported once.
  static inline std::atomic<bool> terminatingReported{false};
  // KESTROM_URL is set: without it nothing is reported and signals are the
  // program's to relay.
  static inline std::atomic<bool> configured{false};
};

class MatchmakerForwarder final : public IForwarder {
 public:
  // port: the UDP port devices reach this server on, announced as the host.
  explicit MatchmakerForwarder(std::int32_t port, HttpClient* http = nullptr);

  bool Terminate() const override { return false; }
  void Initialize() override {}
  void Ping() override {}
  void SetOccupied() override { Send("startMatch"); }
  void SetReady() override { Send("resyncRoom"); }
  void SetTerminated() override { Send("deregisterRoom"); }

  // PUT {MatchmakerUrl}/games/cor-vantis/rooms/default/room/{operation}
  // without waiting. A failure is logged and fails the task with its text.
  Task<void> Send(const std::string& operation);
  // {"id":…,"gameId":"cor-vantis","roomType":"default","metadata":{"host":…,"region":"na"}}
  std::string RequestBody() const;

 private:
  std::int32_t port_;
  HttpClient* http_;
};

class StatusForwarder : public Component {
 public:
  float pingInterval = 30.0f;

  // Uses `forwarder` instead of choosing one by the environment; call before
  // the component is added to a live scene.
  void SetForwarder(std::unique_ptr<IForwarder> forwarder) { forwarder_ = std::move(forwarder); }
  IForwarder* Forwarder() const { return forwarder_.get(); }

  void SetOccupied() { forwarder_->SetOccupied(); }
  void SetReady() { forwarder_->SetReady(); }

  // From any thread (signals): as if the room manager had asked the room to end.
  void RequestTermination();

  Event<> OnTerminate;

 protected:
  // The forwarder is initialised on creation, before any component's Start,
  // so that the match server's first ready report has a live client.
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  std::unique_ptr<IForwarder> forwarder_;
  std::atomic<bool> requested_{false};
  bool done_ = false;
  float pingTimer_ = 0.0f;
};

}  // namespace cv

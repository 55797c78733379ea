/*
 * Keeps one library client per handle and carries its callbacks to a listener. Each callback
 * captures a shared Slot, not the binding or the Entry, translates error codes and events on the
 * thread it runs on, and queues a closure for the listener. CreateClient copies the dispatcher, CA
 * file and request time-out, so these must be set before it, while a new certificate name also
 * reaches existing clients. Dispose and the destructor clear the Slot's client pointer before the
 * client is destroyed.
 */
#include "metagame/client/velmora_binding.h"

#include <atomic>
#include <stdexcept>

#include "platform/files/json.h"

#include "shell/log/logger.h"
#include "velmora_error.pb.h"
#include "platform/backend/framework_client.h"
#include "protocol/wire/message_io.h"

namespace cv {

// Outside the anonymous namespace: VelmoraBinding::Entry, a type of the
// header, holds one, which a unity batch would warn about.
namespace velmora_binding_detail {

// What the library's callbacks need after the binding has handed them over:
// they may still run while the handle is being disposed.
struct Slot {
  std::weak_ptr<IVelmoraListener> listener;
  IQueueDispatcher* dispatcher = nullptr;
  // Atomic, as Format may read it from a library callback while Dispose clears it.
  std::atomic<FrameworkClient*> client{nullptr};

  void Queue(std::function<void(IVelmoraListener&)> call) {
    // The weak pointer is locked only when the action runs, so a listener destroyed while the
    // action waits is skipped, and a live one is kept alive through the call.
    auto action = [weak = listener, call = std::move(call)] {
      if (auto live = weak.lock()) call(*live);
    };
    // Without a dispatcher the listener is called at once, on the library callback's own thread.
    if (dispatcher) dispatcher->Dispatch(std::move(action));
    else action();
  }

  SerializationFormat Format() const {
    // Loaded once, so that the null test and the call use the same pointer.
    auto* c = client.load();
    return c && c->Serializer() == FrameworkSerializer::Protobuf ? SerializationFormat::Protobuf
                                                                  : SerializationFormat::Json;
  }
};

}  // namespace velmora_binding_detail

namespace {

using velmora_binding_detail::Slot;

constexpr const char* kInternalMessage = "Internal Velmora error";

std::optional<VelmoraError> DecodeServerError(const std::string& payload, SerializationFormat format) {
  VelmoraError error;
  if (format == SerializationFormat::Protobuf) {
    ::velmora::Error message;
    if (!TryParse(message, payload)) return std::nullopt;
    error.Code = message.code();
    error.Msg = message.msg();
    error.Metadata.emplace(message.metadata().begin(), message.metadata().end());
    return error;
  }
  // The false turns exceptions off: broken text gives a discarded value, which the object test
  // then refuses.
  auto json = Json::parse(payload, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  // Error fields are strings, so other values keep their JSON text: a code sent as the number 404
  // becomes the string 404.
  auto text = [](const Json& value) { return value.is_string() ? value.get<std::string>() : value.dump(); };
  if (auto it = json.find("code"); it != json.end() && !it->is_null()) error.Code = text(*it);
  if (auto it = json.find("msg"); it != json.end() && !it->is_null()) error.Msg = text(*it);
  // Set even when the payload has no metadata, as in the protobuf branch; an empty map therefore
  // still differs from the absent one in BuildError's fallback.
  error.Metadata.emplace();
  if (auto it = json.find("metadata"); it != json.end() && it->is_object())
    for (const auto& [key, value] : it->items()) (*error.Metadata)[key] = text(value);
  return error;
}

}  // namespace

// The library's handlers share the slot, which can outlive the entry; the client is owned here
// alone.
struct VelmoraBinding::Entry {
  std::shared_ptr<velmora_binding_detail::Slot> slot;
  std::unique_ptr<FrameworkClient> client;
};

VelmoraBinding::VelmoraBinding() = default;

VelmoraBinding::~VelmoraBinding() {
  // The clients themselves go afterwards, with clients_, so a callback arriving in between finds
  // null and not a client being destroyed.
  for (auto& [handle, entry] : clients_) entry->slot->client = nullptr;
}

VelmoraError VelmoraBinding::BuildError(int code, const std::string& payload, SerializationFormat format) {
  if (code == framework_code::ServerError) {
    if (auto error = DecodeServerError(payload, format)) return *error;
    // Only the size is logged. The request still gets an error, built from the code like one that
    // did not come from the server.
    Logger::Error("[VelmoraBinding] The server's error payload does not decode ({0} bytes)",
                  static_cast<std::int64_t>(payload.size()));
  }
  return VelmoraError{FrameworkCodeText(code), kInternalMessage, std::nullopt};
}

std::optional<std::pair<VelmoraNetWorkState, std::optional<NetworkError>>> VelmoraBinding::TranslateEvent(
    int event, const std::string& error, const std::string& description) {
  NetworkError texts{error, description};
  switch (event) {
    case framework_event::Connected: return std::pair{VelmoraNetWorkState::Connected, std::optional<NetworkError>()};
    case framework_event::ConnectFailed:
    case framework_event::HandshakeFailed: return std::pair{VelmoraNetWorkState::FailToConnect, std::optional(texts)};
    case framework_event::Disconnected:
      return std::pair{VelmoraNetWorkState::Disconnected, std::optional<NetworkError>()};
    case framework_event::Kicked: return std::pair{VelmoraNetWorkState::Kicked, std::optional<NetworkError>()};
    // The same state as for the Disconnected event; only the presence of the texts tells the
    // listener which of the two happened.
    case framework_event::ConnectionLost: return std::pair{VelmoraNetWorkState::Disconnected, std::optional(texts)};
    case framework_event::Error: return std::pair{VelmoraNetWorkState::Error, std::optional(texts)};
    // The onEvent handler drops an event that has no state here.
    default: return std::nullopt;
  }
}

VelmoraHandle VelmoraBinding::CreateClient(bool enableTls, bool enablePolling, bool enableReconnect, int connTimeout,
                                           std::weak_ptr<IVelmoraListener> listener) {
  auto slot = std::make_shared<Slot>();
  slot->listener = std::move(listener);
  slot->dispatcher = dispatcher_;

  FrameworkClientOptions options;
  options.tls = enableTls;
  options.polling = enablePolling;
  options.reconnect = enableReconnect;
  // Zero or less selects 30 seconds: 10 stays 10, while 0 and -1 both become 30.
  options.connectionTimeout = std::chrono::seconds(connTimeout > 0 ? connTimeout : 30);
  options.certificateName = certificateName_;
  options.caFile = caFile_;
  options.requestTimeout = requestTimeout_;

  FrameworkClientHandlers handlers;
  handlers.onResponse = [slot](std::uint32_t id, std::string body) {
    slot->Queue([id, body = std::move(body)](IVelmoraListener& l) { l.OnRequestResponse(id, body); });
  };
  handlers.onError = [slot](std::uint32_t id, int code, std::string payload) {
    // Decoded before queuing, because the format comes from the client, which may be disposed by
    // the time the queued action runs.
    VelmoraError error = BuildError(code, payload, slot->Format());
    slot->Queue([id, error = std::move(error)](IVelmoraListener& l) { l.OnRequestError(id, error); });
  };
  handlers.onPush = [slot](std::string route, std::string body) {
    slot->Queue([route = std::move(route), body = std::move(body)](IVelmoraListener& l) {
      l.OnUserDefinedPush(route, body);
    });
  };
  handlers.onEvent = [slot](int event, std::string error, std::string description) {
    auto translated = TranslateEvent(event, error, description);
    if (!translated) return;
    slot->Queue([t = *translated](IVelmoraListener& l) { l.OnNetworkEvent(t.first, t.second); });
  };

  auto entry = std::make_shared<Entry>();
  entry->slot = slot;
  entry->client = std::make_unique<FrameworkClient>(options, std::move(handlers));
  // The handlers need the slot before the client exists, so the pointer is filled in last; until
  // then Format answers Json.
  slot->client = entry->client.get();
  // The first handle is 1, which leaves 0 for no client, and Dispose does not give a number back
  // for reuse.
  VelmoraHandle handle = ++next_;
  clients_[handle] = entry;
  return handle;
}

// Throws for 0 and for a handle that was disposed or not issued. The reference holds only while
// the handle stays in clients_.
VelmoraBinding::Entry& VelmoraBinding::Get(VelmoraHandle handle) {
  auto it = clients_.find(handle);
  if (handle == 0 || it == clients_.end()) throw std::logic_error("invalid client");
  return *it->second;
}

int VelmoraBinding::Connect(VelmoraHandle handle, const std::string& host, int port, const std::string& handshakeOpts) {
  return Get(handle).client->Connect(host, port, handshakeOpts);
}

void VelmoraBinding::Disconnect(VelmoraHandle handle) { Get(handle).client->Disconnect(); }

void VelmoraBinding::SetCertificateName(const std::string& name) {
  certificateName_ = name;
  // Clients made later take the name from certificateName_ in CreateClient.
  for (auto& [handle, entry] : clients_) entry->client->SetCertificateName(name);
}

int VelmoraBinding::Request(VelmoraHandle handle, const std::string& route, std::string bytes, std::uint32_t reqtId,
                            int timeout) {
  auto& entry = Get(handle);
  int rc = entry.client->Request(route, std::move(bytes), reqtId, timeout);
  if (rc != framework_code::Ok) {
    // Not handed to the library: the caller hears of it at once, on its own thread.
    if (auto listener = entry.slot->listener.lock())
      listener->OnRequestError(reqtId, VelmoraError{"VMR-LIB-INT", "Failed to send request", std::nullopt});
  }
  // A live listener has already heard of a refused send by now, so a caller that also reports this
  // code would report the failure twice.
  return rc;
}

VelmoraClientState VelmoraBinding::State(VelmoraHandle handle) {
  // The two enumerations are matched by number, so a change to the values of one must be made in
  // the other.
  return static_cast<VelmoraClientState>(static_cast<int>(Get(handle).client->State()));
}

void VelmoraBinding::Dispose(VelmoraHandle handle) {
  auto it = clients_.find(handle);
  if (handle == 0 || it == clients_.end()) throw std::logic_error("invalid client");
  // This copy keeps the entry alive past the erase, so that the slot can be cleared first and the
  // client destroyed after it.
  auto entry = it->second;
  clients_.erase(it);
  entry->slot->client = nullptr;
  entry->client.reset();
}

SerializationFormat VelmoraBinding::ClientSerializer(VelmoraHandle handle) {
  // Called for its check alone: with an unknown handle, the subscript below would insert a null
  // entry and then dereference it.
  Get(handle);
  return clients_[handle]->slot->Format();
}

}  // namespace cv

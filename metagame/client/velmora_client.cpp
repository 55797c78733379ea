/*
 * Ties request ids to callbacks and passes library events on to subscribers. RequestBytes
 * registers the callbacks under a new id before the binding sends, and the outcome returns through
 * Listener, which gives it to eventManager_ under the same id. Pushes are matched by route, and
 * network events go to networkStateChanged_. After Dispose the handle is 0, and calls that need it
 * throw.
 */
#include "metagame/client/velmora_client.h"

#include <atomic>
#include <stdexcept>

#include "platform/files/json.h"

#include "platform/backend/framework_client.h"

namespace cv {

namespace {
std::atomic<VelmoraLogLevel> gLogLevel{VelmoraLogLevel::Info};
}  // namespace

const char* ToString(VelmoraNetWorkState state) {
  switch (state) {
    case VelmoraNetWorkState::Closed: return "Closed";
    case VelmoraNetWorkState::Connecting: return "Connecting";
    case VelmoraNetWorkState::FailToConnect: return "FailToConnect";
    case VelmoraNetWorkState::Connected: return "Connected";
    case VelmoraNetWorkState::Disconnected: return "Disconnected";
    case VelmoraNetWorkState::Timeout: return "Timeout";
    case VelmoraNetWorkState::Error: return "Error";
    case VelmoraNetWorkState::Kicked: return "Kicked";
  }
  // Reached by a number cast to the type that no case names.
  return "Unknown";
}

// Held by the binding weakly: once the client is gone its callbacks are dropped.
class VelmoraClient::Listener final : public IVelmoraListener {
 public:
  explicit Listener(VelmoraClient& owner) : owner_(owner) {}
  void OnRequestResponse(std::uint32_t rid, const std::string& body) override {
    owner_.eventManager_.InvokeResponse(rid, body);
  }
  void OnRequestError(std::uint32_t rid, const VelmoraError& error) override {
    owner_.eventManager_.InvokeError(rid, error);
  }
  void OnNetworkEvent(VelmoraNetWorkState state, const std::optional<NetworkError>& error) override {
    owner_.networkStateChanged_.Raise(state, error);
  }
  void OnUserDefinedPush(const std::string& route, const std::string& body) override {
    owner_.eventManager_.InvokeOnEvent(route, body);
  }

 private:
  // A plain reference, so a Listener must not outlive its client. The client holds the lasting
  // shared_ptr, and Dispose, which the destructor runs, drops it.
  VelmoraClient& owner_;
};

void VelmoraClient::SetLogLevel(VelmoraLogLevel level) { gLogLevel = level; }
VelmoraLogLevel VelmoraClient::LogLevel() { return gLogLevel; }

VelmoraClient::VelmoraClient(int connectionTimeout) : VelmoraClient(false, "", connectionTimeout, nullptr, nullptr) {}

VelmoraClient::VelmoraClient(bool enableReconnect, std::string certificateName, int connectionTimeout,
                             IQueueDispatcher* queueDispatcher, std::shared_ptr<IVelmoraBinding> binding,
                             std::string caFile)
    : binding_(binding ? std::move(binding) : std::make_shared<VelmoraBinding>()) {
  // This and the CA file must come before Init: VelmoraBinding copies both into a client as it is
  // created, and later changes do not reach that client.
  binding_->SetQueueDispatcher(queueDispatcher ? queueDispatcher : MainQueueDispatcher::Create(true));
  binding_->SetCaFile(caFile);
  serializerFactory_ = std::make_shared<velmora::SerializerFactory>();
  Init(certificateName, !certificateName.empty(), false, enableReconnect, connectionTimeout);
}

VelmoraClient::~VelmoraClient() { Dispose(); }

void VelmoraClient::Init(const std::string& certificateName, bool enableTls, bool enablePolling, bool enableReconnect,
                         int connectionTimeout) {
  eventManager_ = EventManager();
  // Kept in a member because the binding holds it weakly; a local pointer would expire when Init
  // returns, and the callbacks with it.
  listener_ = std::make_shared<Listener>(*this);
  client_ = binding_->CreateClient(enableTls, enablePolling, enableReconnect, connectionTimeout, listener_);
  if (client_ == 0) throw std::runtime_error("Fail to create a client");
  // VelmoraBinding gives the name to the clients it already holds, so it reaches the one just
  // made, and others too if the binding is shared.
  if (!certificateName.empty()) binding_->SetCertificateName(certificateName);
}

VelmoraHandle VelmoraClient::Handle() const {
  if (client_ == 0) throw std::logic_error("invalid client");
  return client_;
}

VelmoraClientState VelmoraClient::State() const { return binding_->State(Handle()); }

void VelmoraClient::Connect(const std::string& host, int port, const std::map<std::string, std::string>& handshakeOpts) {
  // Made an object at the start, so that an empty map is sent as {} and not as null.
  Json options = Json::object();
  // Values stay strings: an option retries with the value 3 is sent as {"retries":"3"}.
  for (const auto& [key, value] : handshakeOpts) options[key] = value;
  int rc = binding_->Connect(Handle(), host, port, options.dump());
  if (rc == framework_code::InvalidHandshake)
    throw std::invalid_argument("Cannot connect: invalid handshake options json data");
  if (rc != framework_code::Ok) throw std::runtime_error("Error when Connect was called");
}

void VelmoraClient::RequestBytes(const std::string& route, Bytes body, BytesCallback success, ErrorCallback failure,
                                 int timeout) {
  // Taken first, so that a disposed client throws before an id is used up or callbacks are
  // registered.
  VelmoraHandle handle = Handle();
  std::uint32_t id = ++reqUid_;
  // After 4294967295 the counter wraps to 0, and the next request gets 1.
  if (id == 0) id = ++reqUid_;  // 0 means "no request" to the callbacks
  // Must come before the send: the binding reports a refused send from inside Request, and
  // InvokeError looks for this id. That report is also why the return code is not used here.
  eventManager_.AddCallback(id, std::move(success), std::move(failure));
  binding_->Request(handle, route, std::move(body), id, timeout);
}

void VelmoraClient::OnRouteBytes(const std::string& route, BytesCallback callback) {
  eventManager_.AddOnRouteEvent(route, std::move(callback));
}

void VelmoraClient::OffRoute(const std::string& route) { eventManager_.RemoveOnRouteEvent(route); }

void VelmoraClient::Disconnect() { binding_->Disconnect(Handle()); }

void VelmoraClient::Dispose() {
  // Logged before the test, so the destructor's call after an explicit Dispose logs once more,
  // with handle 0.
  Logger::Get()->Debug("VelmoraClient Disposed {0}", static_cast<std::int64_t>(client_));
  if (disposed_) return;
  // Goes before Disconnect, so that whatever the teardown still delivers comes after the callbacks
  // are cleared.
  eventManager_.ClearCallbacks();
  reqUid_ = 0;
  if (client_ != 0) {
    binding_->Disconnect(client_);
    binding_->Dispose(client_);
  }
  // Zeroed only now, as both binding calls above need the handle.
  client_ = 0;
  listener_.reset();
  disposed_ = true;
}

std::shared_ptr<velmora::ISerializer> VelmoraClient::SerializerFor(bool protobufMessage) const {
  // The text null does not depend on the agreed format, so this path needs no live handle.
  if (!protobufMessage) return serializerFactory_->CreateJsonSerializer();
  // The format is read at each call and then fixed in the serializer, so one that OnRoute obtains
  // before the handshake keeps the format reported at that moment.
  return serializerFactory_->CreateProtobufSerializer(binding_->ClientSerializer(Handle()));
}

std::shared_ptr<VelmoraClient> CreateSessionVelmoraClient(const std::string& host,
                                                          const BackendConnectionSettings& settings,
                                                          IQueueDispatcher* queueDispatcher,
                                                          std::shared_ptr<IVelmoraBinding> binding) {
  // The constructor derives TLS from the name, so plaintext is requested by passing an empty one.
  // The leading false leaves reconnection off.
  return std::make_shared<VelmoraClient>(false, settings.plaintext ? std::string() : host, settings.connectionTimeout,
                                         queueDispatcher, std::move(binding), settings.caFile);
}

}  // namespace cv

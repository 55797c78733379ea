/*
 * Answers account creation, login and configuration requests from the options and a table of
 * accounts held in memory. The constructor binds the three handlers to their routes. CreateAccount
 * issues the next id and stores its token; Authenticate and GetConfigs then go on only if Accepts
 * finds that pair. The table and the id counter are shared between connection threads under
 * `mutex_`, while the options are only read.
 */
#include "metagame/testing/scripted_backend.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>

#include "authenticate.pb.h"
#include "create_account.pb.h"
#include "metagame/client/backend_routes.h"
#include "metagame/testing/hook_envelope.h"
#include "platform/core/sha1.h"
#include "protos/authenticate_args.pb.h"
#include "protos/authenticate_response.pb.h"
#include "protos/create_account_args.pb.h"
#include "protos/create_account_response.pb.h"
#include "protos/get_configs_args.pb.h"
#include "protos/get_configs_response.pb.h"

namespace cv::testing {

namespace {

std::int64_t NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string NewToken() {
  static const char* digits = "0123456789abcdef";
  std::random_device device;
  std::string token;
  // Each character uses the low four bits of one draw: 0x2b & 15 is 11, which gives 'b'.
  for (int i = 0; i < 32; ++i) token.push_back(digits[device() & 15]);
  return token;
}

// None for an empty path or a file that does not open. A file that opens but holds nothing gives
// an empty string, which GetConfigs counts as a document.
std::optional<std::string> ReadFile(const std::string& path) {
  if (path.empty()) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The starting state of a new pilot; creation and login carry the same one.
template <typename Snapshot>
Snapshot StartingState(const std::string& playerId, const ScriptedBackendOptions& options) {
  // Built afresh from the options for each answer, so a later login carries the same balances as
  // the creation did, whatever the player has done since. Both response types fit because they
  // have the same setters.
  Snapshot snapshot;
  snapshot.set_playerid(playerId);
  // Named as the local backend names a new account.
  snapshot.set_playername("Pilot " + playerId);
  snapshot.set_playerhardcurrency(options.hardCurrency);
  snapshot.set_playersoftcurrency(options.softCurrency);
  protos::Aircraft* aircraft = snapshot.add_aircrafts();
  // Derived from the player id, so creation and login name the same aircraft: player "p-1" has
  // "p-1-aircraft-1".
  aircraft->set_id(playerId + "-aircraft-1");
  aircraft->set_aircraftid("f1");
  aircraft->set_selected(true);
  snapshot.mutable_playerenergy()->set_charges(5);
  snapshot.mutable_freeitem()->set_type("soft");
  snapshot.mutable_freeitem()->set_amount(100);
  for (const auto& [step, value] : options.onboarding) (*snapshot.mutable_playeronboarding())[step] = value;
  return snapshot;
}

}  // namespace

ScriptedBackend::ScriptedBackend(ScriptedBackendOptions options, TestCertificates certificates)
    : options_(std::move(options)), certificates_(std::move(certificates)) {
  TestBackendOptions serverOptions;
  serverOptions.certificates = certificates_;
  serverOptions.serializer = FrameworkSerializer::Protobuf;
  server_ = std::make_unique<TestBackendServer>(serverOptions);

  const std::pair<const char*, BackendReply (ScriptedBackend::*)(const ArrivedRequest&)> routes[] = {
      {BackendRoutes::AuthenticationCreateAccount, &ScriptedBackend::CreateAccount},
      {BackendRoutes::AuthenticationAuthenticate, &ScriptedBackend::Authenticate},
      {BackendRoutes::ConfigurationGetConfigs, &ScriptedBackend::GetConfigs},
  };
  // Each lambda keeps `this`, so the backend must exist for as long as the server can call a
  // handler.
  for (const auto& [route, handler] : routes)
    server_->On(route, [this, handler = handler](const ArrivedRequest& request) { return (this->*handler)(request); });
}

// The lock, the log callback and the accounts are declared after `server_` and so are destroyed
// before it; stopping first keeps handlers from using them then. Stop may have been called
// already, as the backend program does, so it has to bear a second call.
ScriptedBackend::~ScriptedBackend() { Stop(); }

// Calls the handlers directly and not through the server's table. A test's handler that replaced
// one of these routes can therefore call this without ending up in itself.
BackendReply ScriptedBackend::Answer(const ArrivedRequest& request) {
  if (request.route == BackendRoutes::AuthenticationCreateAccount) return CreateAccount(request);
  if (request.route == BackendRoutes::AuthenticationAuthenticate) return Authenticate(request);
  if (request.route == BackendRoutes::ConfigurationGetConfigs) return GetConfigs(request);
  return BackendReply::Error("404", "no such route");
}

void ScriptedBackend::Start() { server_->Start(); }
void ScriptedBackend::Stop() { server_->Stop(); }

// `log_` is read without the lock on the connection threads, so SetLog belongs before Start.
void ScriptedBackend::Log(const std::string& line) const {
  if (log_) log_(line);
}

bool ScriptedBackend::Accepts(const std::string& id, const std::string& token) const {
  // Taken here, so a caller must not already hold `mutex_`, which is not recursive.
  std::lock_guard lock(mutex_);
  auto it = accounts_.find(id);
  return it != accounts_.end() && !token.empty() && it->second.token == token;
}

BackendReply ScriptedBackend::CreateAccount(const ArrivedRequest& request) {
  protos::auth::CreateAccountArgs args;
  if (!args.ParseFromString(request.body)) return BackendReply::Error("CV-400", "Malformed account creation");
  std::string id, token = NewToken();
  {
    std::lock_guard lock(mutex_);
    // The check and the increment share one lock, so two creations at once cannot get the same
    // position in the list. With two ids, the third creation gets the error and the counter stays
    // at 2.
    if (nextPlayer_ >= options_.playerIds.size())
      return BackendReply::Error("CV-AUTH-LIMIT", "No player id left to issue");
    id = options_.playerIds[nextPlayer_++];
    accounts_[id] = Account{token};
  }
  protos::auth::CreateAccountResponse response;
  response.set_id(id);
  response.set_security_token(token);
  response.set_time(NowSeconds());
  response.set_additional_payload(Envelope(StartingState<protos::CreateAccountResponse>(id, options_)));
  Log("createAccount " + id);
  return BackendReply::Answer(response.SerializeAsString());
}

BackendReply ScriptedBackend::Authenticate(const ArrivedRequest& request) {
  protos::auth::AuthenticateArgs args;
  if (!args.ParseFromString(request.body)) return BackendReply::Error("CV-400", "Malformed login");
  if (!Accepts(args.id(), args.security_token())) {
    Log("authenticate refused");
    return BackendReply::Error(kBadCredentialsCode, "Unknown player or wrong token");
  }
  protos::auth::AuthenticateResponse response;
  response.set_time(NowSeconds());
  response.set_additional_payload(Envelope(StartingState<protos::AuthenticateResponse>(args.id(), options_)));
  Log("authenticate " + args.id());
  return BackendReply::Answer(response.SerializeAsString());
}

BackendReply ScriptedBackend::GetConfigs(const ArrivedRequest& request) {
  protos::v1::GetConfigsArgs args;
  if (!args.ParseFromString(request.body)) return BackendReply::Error("CV-400", "Malformed configuration request");
  if (!Accepts(args.id(), args.security_token())) {
    Log("getConfigs refused");
    return BackendReply::Error(kBadCredentialsCode, "Unknown player or wrong token");
  }
  protos::v1::GetConfigsResponse response;
  std::string line = "getConfigs " + args.id();
  // Read once before the loop, so that all specs of one request are compared with the same
  // contents.
  const std::optional<std::string> document = ReadFile(options_.configFile);
  const std::string hash = document && !document->empty() ? Sha1Hex(*document) : std::string();
  for (const protos::v1::ConfigSpec& spec : args.configs()) {
    // Other names are skipped without an error, and so is everything when there is no document:
    // the answer is then a success with no configs in it.
    if (spec.name() != kConfigName || !document) continue;
    // Compared as text, so the device's hash must be written exactly as Sha1Hex writes it.
    if (spec.hash() == hash) {
      line += " unchanged " + spec.name();
      continue;
    }
    protos::v1::Config* config = response.add_updated_configs();
    config->set_name(spec.name());
    config->set_data(*document);
    line += " sent " + spec.name();
  }
  Log(line);
  return BackendReply::Answer(response.SerializeAsString());
}

}  // namespace cv::testing

/*
 * Signs the player in to the online services without a name or password and keeps the session
 * token, in a file or in memory, so that a later sign-in can ask for the same player. Initialize
 * must finish before SignInAnonymously is accepted; each checks its preconditions at once and then
 * hands over to a coroutine. The coroutines run disk and network work on the transport's workers
 * and change the shared Core only after resuming. They hold Core weakly and carry a counter value,
 * so an answer that comes after the service is gone or the player has signed out changes nothing
 * in it.
 */
#include "services/client/AuthenticationService.h"

#include <stdexcept>
#include <system_error>

#include "engine/log/Log.h"
#include "services/api/Records.h"
#include "services/client/SessionTokenFile.h"

namespace services::client {

// Held strongly by the service and weakly by the coroutines, so a suspended flow does not keep it
// alive.
struct AuthenticationService::Core {
  std::shared_ptr<engine::MainThreadQueue> queue;
  State state = State::Uninitialized;
  // Raised by every sign-out: a sign-in answer for an older one is dropped.
  uint64_t generation = 0;
  // Raised by every initialisation, likewise.
  uint64_t initialization = 0;
  std::string profile;
  std::optional<SessionTokenFile> file;
  // Where the token is kept when there is no folder to keep it in.
  std::optional<std::string> memoryToken;
  std::string playerId;
  int64_t expiresIn = 0;
  // A damaged file is reported once, not at every sign-in.
  std::shared_ptr<std::atomic<bool>> damageReported = std::make_shared<std::atomic<bool>>(false);
  // Declared last and so destroyed first: its workers are joined while the other members still
  // exist.
  std::unique_ptr<HttpTransport> transport;
};

namespace {

// Wraps a refusal in a task that has already failed, so callers meet misuse and failed work in the
// same place, at the await.
template <class E>
engine::Task<> Failed(const std::shared_ptr<engine::MainThreadQueue>& queue, E error) {
  engine::TaskCompletionSource<> source(queue);
  source.SetException(std::make_exception_ptr(std::move(error)));
  return source.GetTask();
}

}  // namespace

AuthenticationService::AuthenticationService(std::shared_ptr<engine::MainThreadQueue> queue)
    : core_(std::make_shared<Core>()) {
  core_->queue = std::move(queue);
}

AuthenticationService::~AuthenticationService() = default;

AuthenticationService::State AuthenticationService::GetState() const { return core_->state; }
// The player id doubles as the signed-in flag, so it must be cleared at every sign-out.
bool AuthenticationService::IsSignedIn() const { return !core_->playerId.empty(); }
const std::string& AuthenticationService::PlayerId() const { return core_->playerId; }
const std::string& AuthenticationService::Profile() const { return core_->profile; }
int64_t AuthenticationService::ExpiresInSeconds() const { return core_->expiresIn; }
// The pointer is good only until the next Initialize, which replaces the transport.
HttpTransport* AuthenticationService::Transport() { return core_->transport.get(); }

engine::Task<> AuthenticationService::Initialize(InitializationOptions options) {
  if (core_->state == State::Initializing) {
    return Failed(core_->queue, std::logic_error("the services are being initialised already"));
  }
  if (!IsServicesSetting(options.services)) {
    return Failed(core_->queue,
                  std::invalid_argument("the services address is neither \"embedded\" nor http://host:port"));
  }
  // Comes before anything is replaced: it raises the generation, so a sign-in still running
  // against the old setup cannot write its player into the new one. The saved token is left alone.
  SignOut();
  Core& core = *core_;
  // From here until the flow ends, both a second Initialize and a sign-in are refused.
  core.state = State::Initializing;
  core.profile = options.profile.value_or(std::string(kDefaultProfile));
  core.file.reset();
  if (!options.profileFolder.empty()) core.file.emplace(options.profileFolder, core.profile);
  core.memoryToken.reset();
  AddressOptions address = AddressOptions::For(options.services);
  address.probe = options.embeddedProbe;
  TransportOptions transport;
  transport.timeout = options.timeout;
  // The old transport, if any, cuts its calls short here; their answers are dropped.
  core.transport = std::make_unique<HttpTransport>(core.queue, std::make_shared<ServicesAddress>(address), transport);
  return InitializeFlow(core_, ++core.initialization);
}

engine::Task<> AuthenticationService::InitializeFlow(std::weak_ptr<Core> weak, uint64_t generation) {
  std::optional<std::filesystem::path> folder;
  HttpTransport* transport = nullptr;
  if (auto core = weak.lock()) {
    if (core->file) folder = core->file->Path().parent_path();
    transport = core->transport.get();
  }
  // The folder is made off the main thread: it may sit on a slow disk.
  auto prepare = [folder] {
    // With no folder there is nothing to prepare, and the token goes to memory anyway.
    if (!folder) return true;
    std::error_code error;
    std::filesystem::create_directories(*folder, error);
    // The answer rests on whether the folder exists now, not on the error from creating it.
    return std::filesystem::is_directory(*folder, error);
  };
  // Named, not a temporary inside the await: this compiler destroys such temporaries twice.
  engine::Task<bool> prepared = transport->Run(std::move(prepare));
  const bool usable = co_await prepared;
  auto core = weak.lock();
  // The service is gone: its callers must not go on as if this had worked.
  if (!core) throw engine::TaskAbandoned();
  if (core->initialization != generation) co_return;
  if (!usable) {
    engine::Log::Warning("The profile folder cannot hold the session; this run's sign-in is forgotten when it ends");
    // Without a file, SignInFlow falls back to memoryToken; initialisation still succeeds.
    core->file.reset();
  }
  core->state = State::Initialized;
}

engine::Task<> AuthenticationService::SignInAnonymously() {
  if (core_->state != State::Initialized) {
    return Failed(core_->queue, std::logic_error("sign in once the services are initialised"));
  }
  // The generation is taken at the call. If it is 1 here and SignOut makes it 2 before the answer
  // comes, SignInFlow sees 2 != 1 and drops the answer.
  return SignInFlow(core_, core_->generation);
}

engine::Task<> AuthenticationService::SignInFlow(std::weak_ptr<Core> weak, uint64_t generation) {
  HttpTransport* transport = nullptr;
  std::optional<SessionTokenFile> file;
  std::optional<std::string> memoryToken;
  std::string profile;
  std::shared_ptr<std::atomic<bool>> damageReported;
  if (auto core = weak.lock()) {
    transport = core->transport.get();
    // Copies, so that the job on the worker never touches Core, which belongs to the main thread.
    // Only damageReported is shared, and it is atomic.
    file = core->file;
    memoryToken = core->memoryToken;
    profile = core->profile;
    damageReported = core->damageReported;
  }
  // The transport outlives every job on its workers: it joins them before it goes.
  auto work = [=] {
    std::optional<std::string> saved = memoryToken;
    if (file) {
      SessionTokenFile::Loaded loaded = file->Load();
      saved = loaded.token;
      // exchange returns the earlier value, so only the first damaged load gets past this test and
      // warns.
      if (loaded.outcome == SessionTokenFile::Outcome::Damaged && !damageReported->exchange(true)) {
        engine::Log::Warning("The saved session cannot be read ({}); signing in as a new player", loaded.why);
      }
    }
    const api::Json answer = transport->SendBlocking(
        Method::Post, "/v1/auth/anonymous", api::ToJson(api::SignInRequest{profile, saved}), Auth::None);
    api::SignInResponse response = HttpTransport::Read<api::SignInResponse>(Method::Post, "/v1/auth/anonymous", answer);
    // Written only when the token changed. With no saved token the optional is empty and differs
    // from any string, so a first sign-in always saves.
    if (file && response.sessionToken != saved) {
      std::string why;
      // A failed save costs only the next run its player; this sign-in goes on.
      if (!file->Save(response.sessionToken, why)) {
        engine::Log::Warning("The session cannot be saved in the profile folder ({}); the next run signs in anew", why);
      }
    }
    return response;
  };
  engine::Task<api::SignInResponse> call = transport->Run(std::move(work));
  api::SignInResponse signedIn = co_await call;
  // Core is locked again only after the wait, since the service may have been destroyed meanwhile.
  auto core = weak.lock();
  if (!core) throw engine::TaskAbandoned();
  if (core->generation != generation) co_return;
  if (!core->file) core->memoryToken = signedIn.sessionToken;
  core->playerId = signedIn.playerId;
  core->expiresIn = signedIn.expiresIn;
  core->transport->SetSessionToken(signedIn.sessionToken);
  engine::Log::Info("Signed in to the online services");
}

void AuthenticationService::SignOut(bool forgetSavedToken) {
  Core& core = *core_;
  // Raised even when nobody is signed in, because a sign-in may be on its way.
  ++core.generation;
  const bool was = !core.playerId.empty();
  core.playerId.clear();
  core.expiresIn = 0;
  // There is no transport before the first Initialize, which itself calls this method.
  if (core.transport) core.transport->ClearSessionToken();
  if (forgetSavedToken) {
    core.memoryToken.reset();
    if (core.file) core.file->Remove();
  }
  if (was) engine::Log::Info("Signed out of the online services");
}

}  // namespace services::client

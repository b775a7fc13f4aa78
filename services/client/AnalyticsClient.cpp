#include "services/client/AnalyticsClient.h"

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <map>
#include <mutex>
#include <system_error>

#include "engine/log/Log.h"
#include "engine/store/SqliteHandles.h"
#include "engine/loop/Application.h"
#include "engine/store/ProfileFolder.h"
#include "services/client/HttpTransport.h"
#include "services/client/OnlineServices.h"
#include "services/client/ServiceException.h"

namespace services::client {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using SteadyTime = std::chrono::steady_clock::time_point;

namespace {

// Between two asks for a sign-in while events wait.
constexpr std::chrono::seconds kSignInPause{30};

constexpr std::string_view kFileName = "analytics-queue.sqlite";
// Beside the queue, as the prefs do it: two games on one profile must not send each other's events.
constexpr std::string_view kLockName = "analytics-queue.lock";
constexpr const char* kRoute = "/v1/analytics/events";
// After a failed batch; the last step repeats until one gets through.
constexpr std::array<std::chrono::seconds, 4> kBackoff = {5s, 10s, 30s, 60s};
// Room left in a request body for the array around the events.
constexpr std::size_t kBodyMargin = 1024;
constexpr int kBusyTimeoutMs = 250;

using engine::sqlite::Database;
using engine::sqlite::Statement;
using engine::sqlite::Utf8;

std::string_view ColumnText(sqlite3_stmt* statement, int column) {
  const unsigned char* text = sqlite3_column_text(statement, column);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(statement, column))};
}

int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
  const char* data = text.data() != nullptr ? text.data() : "";
  return sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::string NewEventId() {
  // Safe to call again and from any thread; only the first call does work.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("no random source");
  std::array<unsigned char, api::kAnalyticsEventIdLength / 2> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  std::string id;
  id.reserve(api::kAnalyticsEventIdLength);
  for (unsigned char byte : bytes) {
    id.push_back(api::kHexAlphabet[byte >> 4]);
    id.push_back(api::kHexAlphabet[byte & 0x0f]);
  }
  return id;
}

}  // namespace

// The events waiting to go, in SQLite. Shared by the main thread and the batch in flight, which
// removes what the server stored from a worker, so every touch of the database is under the
// mutex. Beside the rows it keeps, per event, when this run first saw it waiting: what sendAfter
// is measured from, without asking SQLite every frame.
class AnalyticsClient::Queue {
 public:
  struct Row {
    int64_t seq = 0;
    std::string id;
    std::string body;
  };

  ~Queue() { Close(); }

  // The file in `folder`, or memory when there is none or it cannot be had (with a warning).
  void Open(const fs::path& folder, SteadyTime now) {
    std::lock_guard lock(mutex_);
    if (!folder.empty() && !OpenFile(folder)) CloseLocked();
    if (!db_) OpenMemory();
    LoadWaiting(now);
  }

  void Close() {
    std::lock_guard lock(mutex_);
    CloseLocked();
  }

  std::size_t Count() const {
    std::lock_guard lock(mutex_);
    return waiting_.size();
  }

  std::optional<SteadyTime> OldestSince() const {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) return std::nullopt;
    return waiting_.begin()->second;
  }

  // Appends one event, first dropping the oldest to stay within `capacity`; returns how many
  // were dropped. Committed before it returns.
  std::size_t Append(const std::string& id, const std::string& body, std::size_t capacity, SteadyTime now) {
    std::lock_guard lock(mutex_);
    if (!db_) return 0;
    const std::size_t over = waiting_.size() + 1 > capacity ? waiting_.size() + 1 - capacity : 0;
    if (over == 0) {
      Insert(id, body, now);
      return 0;
    }
    // The drop and the append land together or not at all.
    if (!Exec("BEGIN IMMEDIATE")) return 0;
    const bool dropped = DropOldest(over);
    if (!dropped || !Insert(id, body, now) || !Exec("COMMIT")) {
      Exec("ROLLBACK");
      LoadWaiting(now);
      return 0;
    }
    return over;
  }

  std::vector<Row> Oldest(std::size_t count) const {
    std::lock_guard lock(mutex_);
    std::vector<Row> rows;
    if (!db_) return rows;
    sqlite3_stmt* s = oldest_.get();
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(count));
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      rows.push_back({sqlite3_column_int64(s, 0), std::string(ColumnText(s, 1)), std::string(ColumnText(s, 2))});
    }
    if (rc != SQLITE_DONE) Warn("reading the queue", rc);
    sqlite3_reset(s);
    return rows;
  }

  // Takes the rows out by their event ids, in one transaction.
  void Remove(const std::vector<Row>& rows) {
    std::lock_guard lock(mutex_);
    if (!db_ || rows.empty()) return;
    const bool inTransaction = Exec("BEGIN IMMEDIATE");
    sqlite3_stmt* s = erase_.get();
    for (const Row& row : rows) {
      sqlite3_reset(s);
      int rc = BindText(s, 1, row.id);
      if (rc == SQLITE_OK) rc = sqlite3_step(s);
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
      if (rc != SQLITE_DONE) {
        Warn("taking sent events out of the queue", rc);
        if (inTransaction) Exec("ROLLBACK");
        return;
      }
    }
    if (inTransaction && !Exec("COMMIT")) {
      Exec("ROLLBACK");
      return;
    }
    for (const Row& row : rows) waiting_.erase(row.seq);
  }

  // Everything, for a queue opened again elsewhere.
  std::vector<Row> All() const { return Oldest(static_cast<std::size_t>(INT64_MAX)); }

  // Batches that have left and not come back yet: a flush at quit waits for them before
  // sending what follows.
  void BatchLeft() {
    std::lock_guard lock(mutex_);
    ++batches_;
  }
  void BatchBack() {
    std::lock_guard lock(mutex_);
    --batches_;
    idle_.notify_all();
  }
  bool AwaitBatches(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    return idle_.wait_until(lock, deadline, [this] { return batches_ == 0; });
  }

 private:
  bool OpenFile(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
      engine::Log::Warning("Analytics: cannot create {} ({}); events are kept in memory", Utf8(folder),
                           error.message());
      return false;
    }
    std::string reason;
    switch (lock_.Take(folder / kLockName, reason)) {
      case engine::ProfileLock::Result::Taken:
        break;
      case engine::ProfileLock::Result::InUse:
        engine::Log::Warning("Analytics: the queue in {} is in use by another game; events are kept in memory",
                             Utf8(folder));
        return false;
      case engine::ProfileLock::Result::Unavailable:
        engine::Log::Warning("Analytics: cannot lock the queue in {} ({}); events are kept in memory", Utf8(folder),
                             reason);
        return false;
    }
    const fs::path file = folder / kFileName;
    int rc = Attach(file);
    if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) {
      // Only analytics: starting afresh costs less than never reporting again.
      engine::Log::Warning("Analytics: {} is damaged; starting an empty queue", Utf8(file));
      CloseDatabase();
      for (std::string_view side : {"", "-wal", "-shm", "-journal"}) {
        fs::remove(fs::path(file.native() + std::string(side)), error);
      }
      rc = Attach(file);
    }
    if (rc != SQLITE_OK) {
      engine::Log::Warning("Analytics: cannot open {} ({}); events are kept in memory", Utf8(file),
                           sqlite3_errstr(rc));
      return false;
    }
    return true;
  }

  void OpenMemory() {
    int rc = Attach(":memory:");
    if (rc != SQLITE_OK) {
      engine::Log::Warning("Analytics: no queue at all ({}); events are dropped", sqlite3_errstr(rc));
      CloseDatabase();
    }
  }

  int Attach(const fs::path& file) {
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(Utf8(file).c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK) return rc;
    sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
    // WAL with NORMAL sync: a commit survives the game crashing, and a thousand appends do not
    // wait for the disk a thousand times.
    sqlite3_exec(db_.get(), "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    rc = sqlite3_exec(db_.get(), "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_exec(db_.get(),
                        "CREATE TABLE IF NOT EXISTS events("
                        "seq INTEGER PRIMARY KEY, id TEXT NOT NULL UNIQUE, body TEXT NOT NULL)",
                        nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK) rc = Prepare("INSERT OR IGNORE INTO events(id, body) VALUES(?1, ?2)", insert_);
    if (rc == SQLITE_OK) rc = Prepare("SELECT seq, id, body FROM events ORDER BY seq LIMIT ?1", oldest_);
    if (rc == SQLITE_OK) rc = Prepare("DELETE FROM events WHERE id = ?1", erase_);
    if (rc == SQLITE_OK) {
      rc = Prepare("DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?1)", drop_);
    }
    if (rc == SQLITE_OK) rc = Prepare("SELECT seq FROM events ORDER BY seq", seqs_);
    return rc;
  }

  int Prepare(const char* sql, Statement& out) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    out.reset(raw);
    return rc;
  }

  void CloseDatabase() {
    insert_.reset();
    oldest_.reset();
    erase_.reset();
    drop_.reset();
    seqs_.reset();
    db_.reset();
  }

  void CloseLocked() {
    CloseDatabase();
    lock_.Release();
    waiting_.clear();
  }

  // Events from an earlier run start waiting now.
  void LoadWaiting(SteadyTime now) {
    waiting_.clear();
    if (!db_) return;
    sqlite3_stmt* s = seqs_.get();
    sqlite3_reset(s);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) waiting_.emplace(sqlite3_column_int64(s, 0), now);
    if (rc != SQLITE_DONE) Warn("reading the queue", rc);
    sqlite3_reset(s);
  }

  bool Insert(const std::string& id, const std::string& body, SteadyTime now) {
    sqlite3_stmt* s = insert_.get();
    sqlite3_reset(s);
    int rc = BindText(s, 1, id);
    if (rc == SQLITE_OK) rc = BindText(s, 2, body);
    if (rc == SQLITE_OK) rc = sqlite3_step(s);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
    if (rc != SQLITE_DONE) {
      Warn("keeping an event", rc);
      return false;
    }
    if (sqlite3_changes(db_.get()) == 1) waiting_.emplace(sqlite3_last_insert_rowid(db_.get()), now);
    return true;
  }

  bool DropOldest(std::size_t count) {
    sqlite3_stmt* s = drop_.get();
    sqlite3_reset(s);
    sqlite3_bind_int64(s, 1, static_cast<sqlite3_int64>(count));
    const int rc = sqlite3_step(s);
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) {
      Warn("dropping the oldest events", rc);
      return false;
    }
    for (std::size_t i = 0; i < count && !waiting_.empty(); ++i) waiting_.erase(waiting_.begin());
    return true;
  }

  bool Exec(const char* sql) {
    const int rc = sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) Warn(sql, rc);
    return rc == SQLITE_OK;
  }

  static void Warn(std::string_view what, int rc) {
    engine::Log::Warning("Analytics: {} failed ({})", what, sqlite3_errstr(rc));
  }

  mutable std::mutex mutex_;
  std::condition_variable idle_;
  int batches_ = 0;
  // Declared before the statements, so they are finalised first.
  Database db_;
  Statement insert_;
  Statement oldest_;
  Statement erase_;
  Statement drop_;
  Statement seqs_;
  std::map<int64_t, SteadyTime> waiting_;
  engine::ProfileLock lock_;
};

struct AnalyticsClient::State {
  AnalyticsOptions options;
  bool configured = false;
  bool sending = true;
  std::shared_ptr<Queue> queue;

  struct InFlight {
    engine::Task<api::AnalyticsBatchResponse> task;
    std::size_t count = 0;
  };
  std::optional<InFlight> inFlight;
  std::size_t failures = 0;
  std::optional<SteadyTime> nextTry;
  std::function<void()> signIn;
  std::optional<SteadyTime> nextSignIn;
  bool toldFull = false;

  SteadyTime Now() const { return options.clock ? options.clock() : std::chrono::steady_clock::now(); }
};

namespace {

// The oldest events, as many as fit one request body; a row that no longer reads as an event
// goes into `unreadable`, to be dropped rather than block the queue for good.
template <class Row>
api::Json BatchBody(const std::vector<Row>& rows, std::vector<Row>& taken, std::vector<Row>& unreadable) {
  api::Json events = api::Json::array();
  std::size_t bytes = kBodyMargin;
  for (const Row& row : rows) {
    api::Result<api::AnalyticsEventRecord> event = api::ParseRecord<api::AnalyticsEventRecord>(row.body);
    if (!event || event->id != row.id) {
      unreadable.push_back(row);
      continue;
    }
    if (!taken.empty() && bytes + row.body.size() + 1 > api::kMaxBodyBytes) break;
    bytes += row.body.size() + 1;
    events.push_back(api::ToJson(*event));
    taken.push_back(row);
  }
  return api::Json{{"events", std::move(events)}};
}

}  // namespace

AnalyticsClient& AnalyticsClient::Of(engine::Application& app) {
  AnalyticsClient* client = app.GetSystem<AnalyticsClient>();
  if (client == nullptr) {
    // Before us, so its transport is set up for our first batch.
    OnlineServices::Of(app);
    client = &app.AddSystem(std::make_unique<AnalyticsClient>(app));
  }
  return *client;
}

AnalyticsClient::AnalyticsClient(engine::Application& app) : app_(app), state_(std::make_unique<State>()) {}

// A batch still on a worker holds the queue until it comes back; nothing here waits for it.
AnalyticsClient::~AnalyticsClient() = default;

void AnalyticsClient::Configure(AnalyticsOptions options) {
  state_->options = std::move(options);
  state_->options.batchSize = std::clamp<std::size_t>(state_->options.batchSize, 1, api::kMaxAnalyticsBatch);
  state_->options.capacity = std::max<std::size_t>(state_->options.capacity, 1);
  state_->configured = true;
  // Opened now, so what an earlier run left waits from the start and Pending counts it.
  if (!state_->queue) return EnsureOpen();
  // Opened already: what waits moves to the new place; ids keep anything from arriving twice.
  std::vector<Queue::Row> carried = state_->queue->All();
  state_->queue->Close();
  state_->queue.reset();
  state_->inFlight.reset();
  EnsureOpen();
  for (const Queue::Row& row : carried) {
    state_->queue->Append(row.id, row.body, state_->options.capacity, state_->Now());
  }
}

void AnalyticsClient::SetSending(bool sending) { state_->sending = sending; }

void AnalyticsClient::EnsureOpen() {
  if (state_->queue) return;
  fs::path folder = state_->options.profileFolder;
  // Unconfigured, a game that holds its profile keeps the queue beside its prefs.
  if (!state_->configured && app_.Prefs().IsOpen()) folder = app_.Prefs().FilePath().parent_path();
  auto queue = std::make_shared<Queue>();
  queue->Open(folder, state_->Now());
  state_->queue = std::move(queue);
}

void AnalyticsClient::Record(std::string name,
                             std::vector<std::pair<std::string, api::AnalyticsParamValue>> params) {
  try {
    EnsureOpen();
    api::AnalyticsEventRecord event{NewEventId(), std::move(name),
                                    std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now()),
                                    std::move(params)};
    api::Json json = api::ToJson(event);
    // Refused here, not by the server: one bad event would otherwise hold back its whole batch.
    if (api::Result<api::AnalyticsEventRecord> check = api::ReadRecord<api::AnalyticsEventRecord>(json); !check) {
      engine::Log::Warning("Analytics: an event was not kept: {}", check.error().message);
      return;
    }
    const std::size_t dropped = state_->queue->Append(event.id, api::Dump(json), state_->options.capacity,
                                                      state_->Now());
    if (dropped > 0 && !state_->toldFull) {
      state_->toldFull = true;
      engine::Log::Warning("Analytics: the queue is full at {} events; dropped the oldest {} (told once per run)",
                           state_->options.capacity, dropped);
    }
  } catch (const std::exception& e) {
    engine::Log::Warning("Analytics: an event was not kept: {}", e.what());
  }
}

std::size_t AnalyticsClient::Pending() const { return state_->queue ? state_->queue->Count() : 0; }

void AnalyticsClient::SetSignIn(std::function<void()> signIn) { state_->signIn = std::move(signIn); }

void AnalyticsClient::OnFrameStart(engine::Application& app) {
  State& s = *state_;
  if (s.inFlight) {
    if (!s.inFlight->task.IsDone()) return;
    const std::size_t count = s.inFlight->count;
    engine::Task<api::AnalyticsBatchResponse> task = std::move(s.inFlight->task);
    s.inFlight.reset();
    try {
      task.Get();
      Finished(true, count, 0, std::nullopt);
    } catch (const ServiceException& e) {
      Finished(false, count, e.Number(), e.RetryAfterSeconds());
    } catch (const std::exception&) {
      Finished(false, count, static_cast<int>(api::ErrorCode::Internal), std::nullopt);
    }
  }
  if (!s.queue) EnsureOpen();
  if (!s.sending) return;
  const std::size_t pending = s.queue->Count();
  if (pending == 0) return;
  const SteadyTime now = s.Now();
  AuthenticationService& auth = OnlineServices::Of(app).Authentication();
  if (!auth.IsSignedIn() || auth.Transport() == nullptr) {
    // Events wait for a player: ask the game to sign in, now and then, not every frame.
    if (s.signIn && (!s.nextSignIn || now >= *s.nextSignIn)) {
      s.nextSignIn = now + kSignInPause;
      s.signIn();
    }
    return;
  }
  if (s.nextTry && now < *s.nextTry) return;
  const std::optional<SteadyTime> oldest = s.queue->OldestSince();
  const bool due = pending >= s.options.batchSize || (oldest && now - *oldest >= s.options.sendAfter);
  if (!due) return;
  StartBatch(*auth.Transport());
}

void AnalyticsClient::StartBatch(HttpTransport& transport) {
  State& s = *state_;
  std::vector<Queue::Row> taken;
  std::vector<Queue::Row> unreadable;
  api::Json body = BatchBody(s.queue->Oldest(api::kMaxAnalyticsBatch), taken, unreadable);
  if (!unreadable.empty()) {
    engine::Log::Warning("Analytics: dropped {} unreadable events from the queue", unreadable.size());
    s.queue->Remove(unreadable);
  }
  if (taken.empty()) return;
  std::shared_ptr<Queue> queue = s.queue;
  queue->BatchLeft();
  // Back when the work is done, or dropped unrun by a transport that is closing.
  auto back = std::shared_ptr<Queue>(queue.get(), [queue](Queue* q) { q->BatchBack(); });
  HttpTransport* via = &transport;
  const std::size_t count = taken.size();
  engine::Task<api::AnalyticsBatchResponse> task =
      transport.Run([via, back, taken = std::move(taken), body = std::move(body)] {
        api::Json answer = via->SendBlocking(Method::Post, kRoute, body, Auth::Bearer);
        auto response = HttpTransport::Read<api::AnalyticsBatchResponse>(Method::Post, kRoute, answer);
        // Here rather than on the main thread: a flush at quit may be waiting for it.
        back->Remove(taken);
        return response;
      });
  s.inFlight = State::InFlight{std::move(task), count};
}

void AnalyticsClient::Finished(bool delivered, std::size_t count, int errorCode,
                               std::optional<int> retryAfterSeconds) {
  State& s = *state_;
  if (delivered) {
    engine::Log::Info("Analytics: sent {} events", count);
    s.failures = 0;
    s.nextTry.reset();
    return;
  }
  engine::Log::Warning("Analytics: a batch of {} events was not delivered (error {})", count, errorCode);
  std::chrono::milliseconds wait = kBackoff[std::min(s.failures, kBackoff.size() - 1)];
  if (retryAfterSeconds) wait = std::max<std::chrono::milliseconds>(wait, std::chrono::seconds(*retryAfterSeconds));
  ++s.failures;
  s.nextTry = s.Now() + wait;
}

bool AnalyticsClient::FlushBlocking(std::chrono::milliseconds budget) {
  State& s = *state_;
  try {
    if (!s.queue) EnsureOpen();
    Queue& queue = *s.queue;
    const auto deadline = std::chrono::steady_clock::now() + budget;
    if (queue.Count() == 0) return true;
    if (!s.sending) return false;
    AuthenticationService& auth = OnlineServices::Of(app_).Authentication();
    HttpTransport* transport = auth.Transport();
    if (!auth.IsSignedIn() || transport == nullptr) return false;
    // A batch already out may be the one that empties the queue; sending it again would only
    // cost the time left.
    if (!queue.AwaitBatches(deadline)) return false;

    // Each call may wait no longer than what is left; the transport's own timeout comes back after.
    struct TimeoutBack {
      HttpTransport& transport;
      std::chrono::milliseconds before;
      ~TimeoutBack() { transport.SetTimeout(before); }
    } timeoutBack{*transport, transport->Timeout()};
    while (queue.Count() > 0) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) break;
      std::vector<Queue::Row> taken;
      std::vector<Queue::Row> unreadable;
      api::Json body = BatchBody(queue.Oldest(api::kMaxAnalyticsBatch), taken, unreadable);
      queue.Remove(unreadable);
      if (taken.empty()) continue;
      transport->SetTimeout(std::min(left, timeoutBack.before));
      try {
        api::Json answer = transport->SendBlocking(Method::Post, kRoute, body, Auth::Bearer);
        HttpTransport::Read<api::AnalyticsBatchResponse>(Method::Post, kRoute, answer);
        queue.Remove(taken);
        Finished(true, taken.size(), 0, std::nullopt);
      } catch (const ServiceException& e) {
        Finished(false, taken.size(), e.Number(), e.RetryAfterSeconds());
        break;
      }
    }
    return queue.Count() == 0;
  } catch (const std::exception& e) {
    engine::Log::Warning("Analytics: the last events were not sent: {}", e.what());
    return Pending() == 0;
  }
}

}  // namespace services::client

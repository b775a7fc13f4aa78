#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "services/api/AdRecords.h"

struct sqlite3;
struct sqlite3_stmt;

namespace services::server {

// One line of the summary: how many events of a name happened on a day (UTC).
struct AnalyticsSummaryRow {
  std::string day;  // "YYYY-MM-DD"
  std::string name;
  std::int64_t count = 0;
  bool operator==(const AnalyticsSummaryRow&) const = default;
};

// The events players' games report, kept in `analytics.sqlite` of the server's data folder (in
// memory without one). The player id is the only thing stored that says who sent an event, and
// each (player, event id) is stored once, so a batch sent again after a lost answer counts once.
// Safe to use from the pool's threads at once.
class AnalyticsIntake {
 public:
  explicit AnalyticsIntake(const std::optional<std::filesystem::path>& folder);
  ~AnalyticsIntake();
  AnalyticsIntake(const AnalyticsIntake&) = delete;
  AnalyticsIntake& operator=(const AnalyticsIntake&) = delete;

  // Stores one batch in one transaction; throws when the database fails, storing none of it.
  api::AnalyticsBatchResponse Store(const std::string& playerId, const std::vector<api::AnalyticsEventRecord>& events,
                                    api::Timestamp received);

  // Ordered by day, then name.
  std::vector<AnalyticsSummaryRow> Summary();

  // Every event one player sent, in the order they were stored: its name and its parameters as
  // the compact JSON object kept.
  struct StoredEvent {
    std::string name;
    std::string params;
  };
  std::vector<StoredEvent> EventsOf(const std::string& playerId);

 private:
  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
};

// The summary of an analytics.sqlite file written by a server, opened for reading only; throws
// with the reason when the file is missing or is not one.
std::vector<AnalyticsSummaryRow> ReadAnalyticsSummary(const std::filesystem::path& file);

}  // namespace services::server

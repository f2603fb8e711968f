#pragma once

// What the station and trunk tables need from the rest of the console and
// what they tell it: the log-on supervisor's progress, the call queues, the
// observers of the tables, the status windows' call operations, the
// database windows and the developer's diagnostic switches. Each is a small interface so that the
// tables can be driven without any of them in tests.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::status {

// Turns a "#:" message key into the text of the current language. An empty
// translator shows the keys as they are.
using Translator = std::function<std::string(std::string_view key)>;

// The download of system information (log-on supervisor). Each call reports
// that an awaited item arrived, with the share of its kind received so far
// (0..100).
class DownloadProgress {
 public:
  virtual ~DownloadProgress() = default;
  virtual void station_progress(int percent) = 0;
  virtual void coname_progress(int percent) = 0;
  virtual void trunk_progress(int percent) = 0;
};

// Queue notice types of the call queues.
inline constexpr int kQltnTrkHold = 4;  // a CO line on hold

// The open call queues: a notice adds an entry to each, or removes it.
class QueueNotices {
 public:
  virtual ~QueueNotices() = default;
  virtual void queue_notice(int type, int index, bool add, const std::string& text) = 0;
};

// What changed in a live table, for its observers.
struct TableChange {
  enum class Table : std::uint8_t { kStations, kTrunks };
  enum class What : std::uint8_t {
    kData,     // a number or a name (of the record, or one it shows)
    kState,    // the state byte
    kDetails,  // the details asked for on demand (connected party, caller, ...)
    kRebuilt,  // every record is new (a download): index is -1
  };
  Table table;
  What what;
  int index = -1;
  // kState of a CO line: it went on plain hold, or left the hold states.
  bool hold_entered = false;
  bool hold_left = false;
  friend bool operator==(const TableChange&, const TableChange&) = default;
};

// A window (or anything else) that follows a live table: the status
// windows, the database windows, the call queue, the keysets. Told after the
// record has changed; it may read the table but must not resize it.
class TableObserver {
 public:
  virtual ~TableObserver() = default;
  virtual void table_changed(const TableChange& change) = 0;
};

// Switches of the developer test sheet: show and request the ZEX's raw
// state of stations and CO lines.
struct DiagnosticOptions {
  bool station_state_view = false;
  bool co_state_view = false;
};

class StationStatus;

// The attendant's call operations on a station, run by the station status
// window (selection, the numbered operations, the second click of a
// transfer). The station table forwards its operations here.
class StationCallOperations {
 public:
  virtual ~StationCallOperations() = default;
  virtual void run_call_operation(StationStatus& station, int operation) = 0;
  virtual void complete_pending_operation(StationStatus& station) = 0;
  virtual void select(StationStatus& station) = 0;
};

// What a row write did to the table.
enum class RowOutcome { kNone, kAdded, kUpdated };

// An open database window: told of every row written, so that it reloads
// its list (added) or replaces the line of that key (updated). `row` holds
// the texts of the fields after InternalIndex, in table order.
class DatabaseRowListener {
 public:
  virtual ~DatabaseRowListener() = default;
  virtual void row_written(RowOutcome outcome, const std::vector<std::string>& row) = 0;
};

}  // namespace orvel::status

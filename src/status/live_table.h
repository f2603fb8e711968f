#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/observer_list.h"
#include "platform/wall_clock.h"
#include "status/record_list.h"
#include "status/table_events.h"

namespace orvel::status {

// What the station and the trunk table share: the records by index, the
// observers, the wall clock their state times come from, and the rule that
// a missing database is reported once per download.
//
// Every index at or above the count is nobody: record() gives none, and a
// change is never told for it. User-interface thread only.
template <typename Record>
class LiveTable {
 public:
  int count() const { return records_.count(); }
  Record* record(int index) { return records_.at(index); }
  const Record* record(int index) const { return records_.at(index); }

  // Observers are told in the order they were added; one added twice is
  // told once. An observer may remove itself (or another) while told.
  void add_observer(TableObserver* observer) { observers_.add(observer); }
  void remove_observer(TableObserver* observer) { observers_.remove(observer); }

  // A console that keeps no database at all (the monitor's --no-db): the
  // changes stay in the live table and nothing is reported.
  void set_without_database() {
    without_database_ = true;
    missing_database_reported_ = true;
  }
  bool without_database() const { return without_database_; }

  bool all_information_received() const {
    return std::all_of(records_.begin(), records_.end(),
                       [](const auto& r) { return r->info_received(); });
  }

 protected:
  LiveTable(TableChange::Table table, const platform::WallClock& clock)
      : table_(table), clock_(clock) {}
  ~LiveTable() = default;

  std::int64_t now() const { return clock_.seconds_since_epoch(); }

  // Drops every record and makes `count` new ones.
  void rebuild(int count) {
    missing_database_reported_ = without_database_;
    records_.rebuild(count, now());
    notify(TableChange{table_, TableChange::What::kRebuilt, -1});
  }

  void notify(TableChange change) {
    observers_.for_each([&](TableObserver& o) { o.table_changed(change); });
  }
  void notify(int index, TableChange::What what) { notify(TableChange{table_, what, index}); }

  // True the first time since the last rebuild that a change found no
  // database: the caller reports it then, and only then.
  bool first_missing_database() {
    if (missing_database_reported_) return false;
    missing_database_reported_ = true;
    return true;
  }

  // Calls `request(index)` for each of the first `batch` records whose
  // information has not arrived (an index beyond one byte cannot be asked
  // for on the wire); returns how many.
  template <typename Request>
  int request_missing(int batch, Request&& request) {
    int queued = 0;
    for (const auto& r : records_) {
      if (queued == batch) break;
      if (r->info_received() || r->index() > 0xFF) continue;
      request(r->index());
      ++queued;
    }
    return queued;
  }

  RecordList<Record> records_;

 private:
  TableChange::Table table_;
  const platform::WallClock& clock_;
  platform::ObserverList<TableObserver> observers_;
  bool without_database_ = false;
  bool missing_database_reported_ = false;
};

}  // namespace orvel::status

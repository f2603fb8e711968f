#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/message_handler.h"
#include "status/port_status.h"
#include "status/record_list.h"
#include "status/table_events.h"

namespace orvel::link {
class Trace;
}
namespace orvel::platform {
class UserNotifier;
}

namespace orvel::status {

class StationDatabase;
class TrunkTable;

// What both tables are built with.
struct TableServices {
  link::MessageBuilder& builder;
  link::Trace& trace;
  const platform::WallClock& clock;
  platform::UserNotifier& notifier;  // database failures
  Translator translate = {};         // none: keys as they are
  const DiagnosticOptions* diagnostics = nullptr;
};

// Bits of station_range_check().
inline constexpr int kRangeFirstUnknown = 1;
inline constexpr int kRangeLastUnknown = 2;
inline constexpr int kRangeLastBelowFirst = 4;

// The live picture of every station of the ZEX: one StationStatus per
// station port, fed by the EXTI answers and the 0x83 state reports, with
// every number or name change written to ExtDB.mdb.
//
// Handles group 0x03 and header 0x83 for the dispatcher. User-interface
// thread only.
class StationTable final : public link::MessageHandler {
 public:
  static constexpr int kRequestBatch = 10;  // packed EXTI requests per packet
  static constexpr std::uint16_t kNoIndex = 0xFFFF;

  explicit StationTable(TableServices services);
  ~StationTable() override;
  StationTable(const StationTable&) = delete;
  StationTable& operator=(const StationTable&) = delete;

  // Parts of the console that come and go; each may be none.
  void set_trunk_table(const TrunkTable* trunks) { context_.trunks = trunks; }
  void set_progress(DownloadProgress* progress) { progress_ = progress; }
  void set_owner_document(UpdateHintSink* owner) { context_.owner = owner; }
  void set_call_operations(StationCallOperations* ops) { context_.call_operations = ops; }
  // None: every change is reported as "Cannot Open Station Database.".
  void set_database(StationDatabase* database) { database_ = database; }
  // A console that keeps no database at all (the monitor's --no-db): the
  // changes stay in the live table and nothing is reported.
  void set_without_database() {
    database_ = nullptr;
    missing_database_shown_ = true;
    without_database_ = true;
  }

  // Returns the message's length; kUnknownMessage for a code not of this
  // table or a variable message cut before its count byte.
  std::uint16_t handle(std::uint16_t code, std::span<const std::uint8_t> payload,
                       std::size_t offset) override;

  // Drops every record and makes `count` new ones (SYSI_EXTNums).
  void resize(int count);
  int count() const { return records_.count(); }
  StationStatus* record(int index);
  const StationStatus* record(int index) const;

  // A state report for one station: the 0x83 pairs, and the attendant's own
  // station state.
  void report_state(int index, std::uint8_t state);

  // Queues one packed EXTI_Multi request for each of the first ten stations
  // whose information has not arrived, sends them, and returns how many.
  int request_missing_information();
  bool all_information_received() const;

  bool number_exists(std::string_view text) const;
  // The first station whose number text is `value` in decimal, or kNoIndex.
  std::uint16_t index_of_number(int value) const;
  // kRangeFirstUnknown | kRangeLastUnknown | kRangeLastBelowFirst.
  int station_range_check(std::string_view first, std::string_view last) const;
  // The message for the bits of station_range_check(): the directive, then
  // one line per failed check.
  static std::string station_range_text(int bits, const Translator& translate);

  // A full name from the station database (the record editor saves one).
  void set_full_name(int index, std::string full_name);

  // After the download: deletes the rows of ports beyond the table, loads
  // the full names, and commits what the download wrote.
  void update_database();

 private:
  void handle_number_and_name(int index, const std::uint16_t* number, const std::string* name);
  void write_database(int index, bool number_changed, bool name_changed);
  void report_progress(int index);

  TableServices services_;
  RecordContext context_;
  DownloadProgress* progress_ = nullptr;
  StationDatabase* database_ = nullptr;
  // "Cannot Open Station Database." was shown since the last resize: one
  // box per download, not one per station.
  bool missing_database_shown_ = false;
  bool without_database_ = false;
  RecordList<StationStatus> records_;
};

}  // namespace orvel::status

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/message_handler.h"
#include "status/live_table.h"
#include "status/port_status.h"
#include "status/record_text.h"
#include "status/table_events.h"

namespace orvel::link {
class MessageBuilder;
class Trace;
}  // namespace orvel::link
namespace orvel::platform {
class UserNotifier;
class WallClock;
}  // namespace orvel::platform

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
// every number or name change written to ExtDB.mdb and told to the
// table's observers.
//
// Handles group 0x03 and header 0x83 for the dispatcher. User-interface
// thread only.
class StationTable final : public LiveTable<StationStatus>, public link::MessageHandler {
 public:
  static constexpr int kRequestBatch = 10;  // packed EXTI requests per packet
  static constexpr std::uint16_t kNoIndex = 0xFFFF;

  explicit StationTable(TableServices services);
  ~StationTable() override;
  StationTable(const StationTable&) = delete;
  StationTable& operator=(const StationTable&) = delete;

  // Parts of the console that come and go; each may be none.
  void set_trunk_table(const TrunkTable* trunks) { trunks_ = trunks; }
  void set_progress(DownloadProgress* progress) { progress_ = progress; }
  void set_call_operations(StationCallOperations* ops) { call_operations_ = ops; }
  // None: every change is reported as "Cannot Open Station Database.", once
  // per download (unless the table keeps no database at all).
  void set_database(StationDatabase* database) { database_ = database; }

  // One whole message of group 0x03, or of header 0x83.
  void handle(const link::IncomingMessage& info, std::span<const std::uint8_t> message) override;

  // Drops every record and makes `count` new ones (SYSI_EXTNums).
  void resize(int count) { rebuild(count); }

  // A state report for one station: the 0x83 pairs, and the attendant's own
  // station state.
  void report_state(int index, std::uint8_t state);

  // Clears a station's details and asks the ZEX for them again (before its
  // information is shown): the connected party, and for a station that is
  // neither ringing nor talking its wake-up and class of service.
  void request_details(int index);
  // The operator's call operations on a station, run by the status window.
  void select(int index);
  void run_call_operation(int index, int operation);
  void complete_pending_operation(int index);
  // What the information lines of a record are made with, now.
  RecordTextContext text_context() const;

  // Queues one packed EXTI_Multi request for each of the first ten stations
  // whose information has not arrived, sends them, and returns how many.
  int request_missing_information();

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
  const TrunkTable* trunks_ = nullptr;
  DownloadProgress* progress_ = nullptr;
  StationCallOperations* call_operations_ = nullptr;
  StationDatabase* database_ = nullptr;
};

}  // namespace orvel::status

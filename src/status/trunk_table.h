#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "link/message_handler.h"
#include "status/live_table.h"
#include "status/port_status.h"
#include "status/record_text.h"
#include "status/station_table.h"
#include "status/table_events.h"

namespace orvel::status {

class TrunkDatabase;

// The live picture of the ZEX's CO lines: one TrunkStatus per line, fed by
// the TRKI answers and the 0x84 state reports, and the ZEX's list of CO
// names that the lines refer to by number. CO name and access and retrieve
// code changes are written to TrkDB.mdb; every change is told to the
// table's observers, and lines entering and leaving hold to the call queues.
//
// Handles group 0x04 and header 0x84 for the dispatcher. User-interface
// thread only.
class TrunkTable final : public LiveTable<TrunkStatus>, public link::MessageHandler {
 public:
  static constexpr int kRequestBatch = 20;  // packed TRKI_Conamebin requests per packet
  // A CO name list entry not received yet.
  static constexpr const char* kNameMissing = "@";

  // `stations` names the stations a line is connected to.
  TrunkTable(TableServices services, const StationTable& stations);
  ~TrunkTable() override;
  TrunkTable(const TrunkTable&) = delete;
  TrunkTable& operator=(const TrunkTable&) = delete;

  void set_progress(DownloadProgress* progress) { progress_ = progress; }
  void set_queue_notices(QueueNotices* queue) { queue_ = queue; }
  // None: every change is reported as "Cannot Open CO Database.", once per
  // download (unless the table keeps no database at all).
  void set_database(TrunkDatabase* database) { database_ = database; }

  // One whole message of group 0x04, or of header 0x84.
  void handle(const link::IncomingMessage& info, std::span<const std::uint8_t> message) override;

  // Drops every record and makes `count` new ones (SYSI_TRKNums).
  void resize(int count) { rebuild(count); }

  // A state report for one line (the 0x84 pairs).
  void report_state(int index, std::uint8_t state);

  // Clears a line's details and asks the ZEX for what its state can tell:
  // the connected party while busy or held, the caller unless idle.
  void request_details(int index);
  // Takes the line: DYNBTN_DLS.
  void select(int index);
  RecordTextContext text_context() const;

  // The CO name list (SYSI_CoNameNum): every entry "@" until received.
  void resize_co_names(int count);
  int co_name_count() const { return static_cast<int>(co_names_.size()); }
  void set_co_name(int position, std::string name);
  // The name of 1-based CO name number `number`; empty for 0, a number
  // beyond the list, or a name not received yet.
  std::string co_name_of_number(int number) const;
  bool all_co_names_received() const;
  // Sends TRKI_Coname for the first name not received; false when none is
  // missing.
  bool request_next_co_name();

  // Queues one packed TRKI_Conamebin request for each of the first twenty
  // lines whose information has not arrived, sends them, and returns how
  // many.
  int request_missing_information();

  // TRKBASENumber: line i's access code is access_base + i while i is below
  // access_count, else empty; the retrieve code likewise. Written to the
  // database.
  void apply_base_numbers(std::uint16_t access_base, int access_count, std::uint16_t retrieve_base,
                          int retrieve_count);

  // After the download: deletes the rows of lines beyond the table and
  // commits what the download wrote.
  void update_database();

 private:
  struct Changed {
    bool name = false;
    bool access = false;
    bool retrieve = false;
  };
  void write_database(int index, Changed changed);

  TableServices services_;
  const StationTable& stations_;
  DownloadProgress* progress_ = nullptr;
  QueueNotices* queue_ = nullptr;
  TrunkDatabase* database_ = nullptr;
  std::vector<std::string> co_names_;
};

}  // namespace orvel::status

#pragma once

// The attendant's call operations on a station, as the status window's
// clicks start them: the decision of a left click from the attendant's own
// state and the station's, the numbered operations (what each sends, and
// the pending second step of a transfer), and the double click that
// completes a transfer.

#include <cstdint>
#include <string_view>

#include "link/console_state.h"
#include "status/table_events.h"

namespace orvel::link {
class MessageBuilder;
}

namespace orvel::status {

class StationTable;

// What a left click on a station asks of the window after the operations
// have been sent.
struct Selection {
  enum Outcome : std::uint8_t {
    kDone,            // operations were sent; nothing to show
    kMenu,            // open `menu` at the click
    kInvalid,         // beep and "#:invalid_selection"; nothing was sent
    kCannotSelectMe,  // beep and "#:cannot_select_me"; nothing was sent
  };
  Outcome outcome = kDone;
  // "DLO_STABUSY", "DLO_STARING" or "DLO_STAICMCOL" (kMenu only).
  const char* menu = nullptr;
  friend bool operator==(const Selection&, const Selection&) = default;
};

// The station menus a click opens, each with the operations it offers in
// menu order.
struct StationMenu {
  const char* name;
  const int* operations;
  int count;
};
// The menu of `name`, or nullptr for a name not known.
const StationMenu* station_menu(std::string_view name);
// The menu text key of an operation with a menu item ("#:make_call_MENU"
// for 0, ...); nullptr for the others.
const char* operation_key(int operation);

struct CallOperationServices {
  link::MessageBuilder& builder;
  StationTable& stations;
  const link::ConsoleState& console;
};

// User-interface thread only.
class CallOperations final : public StationCallOperations {
 public:
  explicit CallOperations(CallOperationServices services) : services_(services) {}

  // A left click on `station`: clears its pending operation, then runs what
  // the decision table says. The returned outcome tells the window what to
  // show.
  Selection select_station(int station);
  // A double click: the second step of a transfer (pending 1: operation 10,
  // pending 2: operation 11). kCannotSelectMe on the own station; kInvalid
  // (a beep, nothing shown) when nothing was pending.
  Selection complete_pending(int station);
  // Operations 0 to 11 (2 and 4 do nothing).
  void run(int station, int operation);

  // StationCallOperations (the station table's forwarding).
  void run_call_operation(StationStatus& station, int operation) override;
  void complete_pending_operation(StationStatus& station) override;
  void select(StationStatus& station) override;

 private:
  CallOperationServices services_;
};

}  // namespace orvel::status

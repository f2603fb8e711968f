/*
 * Decides and sends the attendant's call operations on a station. select_station maps the
 * attendant's own state and the clicked station's state either to an operation it runs at once or
 * to the name of a menu for the window. run turns each numbered operation into key presses on the
 * message builder. Operations 7, 8 and 9 leave a pending mark on the station that complete_pending
 * later turns into operation 10 or 11. The StationStatus overloads forward to the index-based
 * methods and drop the returned Selection.
 */
#include "status/call_operations.h"

#include <array>

#include "link/message_builder.h"
#include "link/message_codes.h"
#include "status/port_status.h"
#include "status/station_table.h"

namespace orvel::status {
namespace {

// The operations a station menu offers, in menu order.
constexpr int kBusyOperations[] = {3, 5, 6};  // call back, camp on, intrusion
constexpr int kRingOperations[] = {1, 0};     // pick up, make call
constexpr int kCallOperations[] = {6, 5, 3};  // intrusion, camp on, call back

// Each count equals the length of its operations array; select_station returns these same three
// names, which station_menu resolves.
constexpr std::array<StationMenu, 3> kMenus{{
    {"DLO_STABUSY", kBusyOperations, 3},
    {"DLO_STARING", kRingOperations, 2},
    {"DLO_STAICMCOL", kCallOperations, 3},
}};

// The name is always a string literal, so the pointer stays valid after return.
Selection menu(const char* name) { return Selection{Selection::kMenu, name}; }
constexpr Selection kInvalid{Selection::kInvalid, nullptr};
constexpr Selection kDone{Selection::kDone, nullptr};

}  // namespace

// Compares by content, so any string equal to a menu's name finds it; an unknown name gives
// nullptr.
const StationMenu* station_menu(std::string_view name) {
  for (const auto& m : kMenus) {
    if (name == m.name) return &m;
  }
  return nullptr;
}

const char* operation_key(int operation) {
  switch (operation) {
    case 0:
      return "#:make_call_MENU";
    case 1:
      return "#:pickup_MENU";
    case 3:
      return "#:call_back_MENU";
    case 5:
      return "#:camp_on_MENU";
    case 6:
      return "#:intrusion_MENU";
    default:
      return nullptr;
  }
}

Selection CallOperations::select_station(int index) {
  StationStatus* station = services_.stations.record(index);
  if (!station) return kInvalid;
  // A pending step left by an earlier click is forgotten before the decision, even when this click
  // ends as kInvalid.
  station->set_pending_operation(0);
  const std::uint8_t a = services_.console.own_station_state();
  const std::uint8_t s = station->state();

  // Then run one operation and report `then`.
  auto op = [&](int operation, Selection then = kDone) {
    run(index, operation);
    return then;
  };

  // On the own station only operation 11 (a lone "M") is allowed, and only while the attendant
  // rings.
  if (index == services_.console.own_station()) {
    if (a == kStRing || a == kStExtIdleWithRing) return op(11);
    return Selection{Selection::kCannotSelectMe, nullptr};
  }
  // In a call, a click starts a transfer. For example, clicking an idle station runs 8 (T, the DSS
  // key, pending 2), and a double click then sends "M"; a busy station gets 7 (T only, pending 1)
  // and the busy menu opens.
  if (a == kStExtIcm || a == kStExtCol) {  // the attendant is in a call
    switch (s) {
      case kStBusy:
      case kStExtPgm:
        return op(7, menu("DLO_STABUSY"));
      case kStExtIdle:
      case kStExtIdleWithRing:
        return op(8);
      case kStExtIdleWithDnd:
        return op(9);
      case kStExtIcm:
      case kStExtCol:
        return op(7, menu("DLO_STAICMCOL"));
      default:
        return kInvalid;
    }
  }
  // While the attendant is programming, no station can be chosen.
  if (a == kStExtPgm) return kInvalid;
  // Idle attendant: a ringing station is picked up (operation 1), an idle one is called, and a
  // do-not-disturb one is camped on.
  switch (s) {
    case kStBusy:
    case kStHold:
    case kStExtPgm:
      return menu("DLO_STABUSY");
    case kStRing:
      return op(1);
    case kStExtIdle:
      return op(0);
    case kStExtIdleWithDnd:
      return op(5);
    case kStExtIdleWithRing:
      return menu("DLO_STARING");
    case kStExtIcm:
    case kStExtCol:
      return menu("DLO_STAICMCOL");
    default:
      return kInvalid;
  }
}

// The pending mark is not cleared here, so it stays until the next left click clears it.
Selection CallOperations::complete_pending(int index) {
  StationStatus* station = services_.stations.record(index);
  if (!station) return kInvalid;
  if (index == services_.console.own_station()) {
    return Selection{Selection::kCannotSelectMe, nullptr};
  }
  switch (station->pending_operation()) {
    case 1:
      run(index, 10);
      return kDone;
    case 2:
      run(index, 11);
      return kDone;
    default:
      return kInvalid;
  }
}

// A station index with no record sends nothing and leaves the pending mark as it was.
void CallOperations::run(int index, int operation) {
  StationStatus* station = services_.stations.record(index);
  if (!station) return;
  link::MessageBuilder& b = services_.builder;
  switch (operation) {
    case 0:
      b.dynbtn_dss(index);
      break;
    case 1:
      b.feature_evt(0, 0);
      b.dynbtn_dss(index);
      break;
    case 3:
      b.dynbtn_dss(index);
      b.send_key_string("K");
      break;
    case 5:
      b.dynbtn_dss(index);
      b.send_key_string("*");
      break;
    case 6:
      b.dynbtn_dss(index);
      b.dynbtn_general(link::outgoing::kDynbtnIntrusion);
      break;
    case 7:
      // Pending 1 is later completed by 10, which presses the station's DSS key before "M",
      // because 7 never pressed it.
      b.send_key_string("T");
      station->set_pending_operation(1);
      break;
    case 8:
      b.send_key_string("T");
      b.dynbtn_dss(index);
      station->set_pending_operation(2);
      break;
    case 9:
      b.send_key_string("T");
      b.dynbtn_dss(index);
      b.send_key_string("*");
      station->set_pending_operation(2);
      break;
    case 10:
      b.dynbtn_dss(index);
      b.send_key_string("M");
      break;
    case 11:
      b.send_key_string("M");
      break;
    default:  // 2 and 4 do nothing
      break;
  }
}

// These forwarders discard the Selection, so the table's callers get no menu or beep outcome.
void CallOperations::run_call_operation(StationStatus& station, int operation) {
  run(station.index(), operation);
}

void CallOperations::complete_pending_operation(StationStatus& station) {
  complete_pending(station.index());
}

void CallOperations::select(StationStatus& station) { select_station(station.index()); }

}  // namespace orvel::status

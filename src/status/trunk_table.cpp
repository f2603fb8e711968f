/*
 * Keeps the live picture of the CO lines current from the ZEX's trunk-information answers and the
 * 0x84 state reports. Each change is passed on to the table's observers through notify, to the
 * call queues when a line enters or leaves hold, and, for names and codes, into TrunkDatabase. The
 * download side is driven from outside: request_next_co_name asks for one missing CO name per
 * call, request_missing_information asks for line information in packed batches, and each answer
 * reports progress. update_database then trims the file and commits it.
 */
#include "status/trunk_table.h"

#include <algorithm>
#include <optional>

#include "link/dispatcher.h"
#include "link/message_builder.h"
#include "link/trace.h"
#include "platform/user_notifier.h"
#include "platform/wall_clock.h"
#include "status/trunk_database.h"

namespace orvel::status {
namespace {

// Trunk information answers.
constexpr std::uint16_t kTrkiAsc = 0x0401;
constexpr std::uint16_t kTrkiZexState = 0x0402;
constexpr std::uint16_t kTrkiCallerId = 0x0403;
constexpr std::uint16_t kTrkiConame = 0x0404;
constexpr std::uint16_t kTrkiConamebin = 0x0405;
constexpr std::uint16_t kTrunkStates = 0x84;

constexpr platform::BoxStyle kDatabaseBox{platform::Buttons::kOk, platform::Icon::kStop};

// Reads a zero-terminated name. With no zero byte, the whole rest of the message becomes the name.
std::string text_until_zero(std::span<const std::uint8_t> bytes) {
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return std::string(bytes.begin(), end);
}

}  // namespace

TrunkTable::TrunkTable(TableServices services, const StationTable& stations)
    : LiveTable(TableChange::Table::kTrunks, services.clock),
      services_(std::move(services)),
      stations_(stations) {}

TrunkTable::~TrunkTable() = default;

void TrunkTable::report_state(int index, std::uint8_t state) {
  TrunkStatus* r = record(index);
  if (!r) return;
  // set_state tells whether anything changed and whether the line entered or left plain hold. A
  // repeated, unchanged report stops here without notifying anyone.
  const StateChange change = r->set_state(state, now());
  if (!change.changed) return;
  // Entering hold adds the line to the queues' lists, and leaving hold removes it.
  if (queue_ && change.hold_entered) queue_->queue_notice(kQltnTrkHold, index, true, {});
  if (queue_ && change.hold_left) queue_->queue_notice(kQltnTrkHold, index, false, {});
  notify(TableChange{TableChange::Table::kTrunks, TableChange::What::kState, index,
                     change.hold_entered, change.hold_left});
}

void TrunkTable::request_details(int index) {
  TrunkStatus* r = record(index);
  if (!r) return;
  // The old details are cleared and observers are told before the requests go out, so windows show
  // them blank until fresh answers arrive.
  r->clear_details();
  notify(index, TableChange::What::kDetails);
  const std::uint8_t s = r->state();
  // The connected party (ASC) is asked for only while the line is busy or in a hold state.
  if (s == kStBusy || is_hold_state(s)) services_.builder.trki_asc(index);
  // The caller ID is asked for in every state except invalid and the two idle states.
  if (s != kStInvalid && s != kStTrkIdle && s != kStTrkIdleWithDisable) {
    services_.builder.trki_caller_id(index);
  }
  if (services_.diagnostics && services_.diagnostics->co_state_view)
    services_.builder.trki_zex_state(index);
}

void TrunkTable::select(int index) {
  if (record(index)) services_.builder.dynbtn_dls(index);
}

RecordTextContext TrunkTable::text_context() const {
  // The raw ZEX state is shown only while the developer switch co_state_view is on.
  return RecordTextContext{services_.translate, now(), &stations_, this,
                           services_.diagnostics && services_.diagnostics->co_state_view};
}

void TrunkTable::handle(const link::IncomingMessage& info, std::span<const std::uint8_t> m) {
  link::Trace& trace = services_.trace;
  switch (info.code) {
    case kTrkiAsc: {
      // Byte 2 is the line index, and bytes 3 and 4 are stored as the ASC pair. An index with no
      // record is traced and then ignored.
      const int i = m[2];
      trace.trace(link::kTraceReceived, "TRKI_Asc:%d,%02X.%03d,", i, m[3], m[4]);
      if (TrunkStatus* r = record(i)) {
        r->set_asc(m[3], m[4]);
        notify(i, TableChange::What::kDetails);
      }
      break;
    }
    case kTrkiZexState: {
      const int i = m[2];
      trace.trace(link::kTraceReceived, "TRKI_ZexState:%d,%02X.", i, m[3]);
      if (TrunkStatus* r = record(i)) {
        r->set_zex_state(m[3]);
        notify(i, TableChange::What::kDetails);
      }
      break;
    }
    case kTrkiCallerId: {
      // This answer carries the line index in byte 3 instead of byte 2, followed by packed digits
      // from byte 4.
      const int i = m[3];
      const std::string caller = link::unpack_digits(m.subspan(4));
      trace.trace(link::kTraceReceived, "TRKI_CallerId:%d,%s", i, caller.c_str());
      if (TrunkStatus* r = record(i)) {
        r->set_caller_id(caller);
        notify(i, TableChange::What::kDetails);
      }
      break;
    }
    case kTrkiConame: {
      const int position = m[3];
      std::string name = text_until_zero(m.subspan(4));
      trace.trace(link::kTraceReceived, "TRKI_CoName:%d,%s", position, name.c_str());
      // Positions beyond the list are dropped. Position 5 of a 20-name list reports 25%.
      if (position < co_name_count()) {
        set_co_name(position, std::move(name));
        if (progress_) progress_->coname_progress(position * 100 / co_name_count());
      }
      break;
    }
    case kTrkiConamebin: {
      const int i = m[2];
      trace.trace(link::kTraceReceived, "TRKI_CoNameBin:%d,%02X.", i, m[3]);
      if (TrunkStatus* r = record(i)) {
        r->set_co_name_number(m[3]);
        notify(i, TableChange::What::kData);
        // Only the name field is written. Afterwards the line is marked received, so it no longer
        // counts as missing.
        write_database(i, Changed{.name = true});
        r->set_info_received(true);
        if (progress_) progress_->trunk_progress(i * 100 / count());
      }
      break;
    }
    case kTrunkStates:
      // Reads (index, state) pairs from byte 2 onward, and a trailing odd byte is ignored. For a
      // 7-byte message, pairs start at bytes 2 and 4, and byte 6 is skipped.
      for (std::size_t p = 2; p + 1 < m.size(); p += 2) report_state(m[p], m[p + 1]);
      break;
    default:
      break;
  }
}

void TrunkTable::resize_co_names(int count) {
  // A negative count gives an empty list. Every entry starts as kNameMissing so that
  // request_next_co_name and all_co_names_received find it.
  co_names_.assign(static_cast<std::size_t>(std::max(count, 0)), kNameMissing);
}

void TrunkTable::set_co_name(int position, std::string name) {
  if (position >= 0 && position < co_name_count()) {
    co_names_[static_cast<std::size_t>(position)] = std::move(name);
  }
}

std::string TrunkTable::co_name_of_number(int number) const {
  // Number 0 means no name. Number 3 reads co_names_[2].
  if (number <= 0 || number > co_name_count()) return {};
  const std::string& name = co_names_[static_cast<std::size_t>(number - 1)];
  return name == kNameMissing ? std::string() : name;
}

bool TrunkTable::all_co_names_received() const {
  return std::none_of(co_names_.begin(), co_names_.end(),
                      [](const std::string& n) { return n == kNameMissing; });
}

bool TrunkTable::request_next_co_name() {
  const auto it = std::find(co_names_.begin(), co_names_.end(), kNameMissing);
  if (it == co_names_.end()) return false;
  // Only one request per call. The caller asks again after each answer until this returns false.
  services_.builder.trki_coname(static_cast<int>(it - co_names_.begin()));
  return true;
}

int TrunkTable::request_missing_information() {
  // At most kRequestBatch lines are queued, and the packet goes out only when at least one was.
  const int queued = request_missing(
      kRequestBatch, [this](int index) { services_.builder.trki_conamebin(index, false); });
  if (queued > 0) services_.builder.send_packed();
  return queued;
}

void TrunkTable::apply_base_numbers(std::uint16_t access_base, int access_count,
                                    std::uint16_t retrieve_base, int retrieve_count) {
  for (int i = 0; i < count(); ++i) {
    TrunkStatus& r = *records_[static_cast<std::size_t>(i)];
    if (i < access_count) {
      r.mutable_number().set_from_base(access_base, i);
    } else {
      r.mutable_number().clear();
    }
    if (i < retrieve_count) {
      r.mutable_retrieve_code().set_from_base(retrieve_base, i);
    } else {
      r.mutable_retrieve_code().clear();
    }
    notify(i, TableChange::What::kData);
    // Every line is written, the cleared ones included, so the file matches the codes now held.
    write_database(i, Changed{.access = true, .retrieve = true});
  }
}

void TrunkTable::write_database(int index, Changed changed) {
  if (!database_ || without_database()) {
    // Without a database, the message appears only when first_missing_database says so, which the
    // header describes as once per download.
    if (first_missing_database()) {
      services_.notifier.message_box("Cannot Open CO Database.", "", kDatabaseBox);
    }
    return;
  }
  const TrunkStatus& r = *record(index);
  // pick turns fields that are not wanted into nullopt, and write_line leaves those fields
  // untouched.
  auto pick = [](bool wanted, std::string text) {
    return wanted ? std::optional(std::move(text)) : std::nullopt;
  };
  database_->write_line(index + 1, pick(changed.name, co_name_of_number(r.co_name_number())),
                        pick(changed.access, r.access_code().text()),
                        pick(changed.retrieve, r.retrieve_code().text()));
}

void TrunkTable::update_database() {
  if (!database_ || without_database()) return;
  // Trims first, then flushes, so the trim and every write from the download are committed
  // together.
  database_->remove_surplus_rows(count());
  database_->flush();
}

}  // namespace orvel::status

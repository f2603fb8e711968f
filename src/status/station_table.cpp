/*
 * Keeps one StationStatus per station port up to date from the ZEX's station answers and 0x83
 * state pairs, and sends the requests that ask for them through the shared message builder.
 * handle() decodes each message by its code, finds the record with record(), sets the received
 * fields and calls notify() with what changed. Numbers and names go through
 * handle_number_and_name(), which also writes them to the station database. update_database() runs
 * after the download: it trims the database to the table's size, loads full names and commits what
 * the download wrote.
 */
#include "status/station_table.h"

#include <algorithm>
#include <optional>

#include "link/message_builder.h"
#include "link/trace.h"
#include "platform/user_notifier.h"
#include "platform/wall_clock.h"
#include "status/station_database.h"

namespace orvel::status {
namespace {

// Station information answers.
constexpr std::uint16_t kExtiAsc = 0x0301;
constexpr std::uint16_t kExtiZexState = 0x0302;
constexpr std::uint16_t kExtiNumber = 0x0303;
constexpr std::uint16_t kExtiName = 0x0304;
constexpr std::uint16_t kExtiMulti1 = 0x0305;
constexpr std::uint16_t kExtiMulti2 = 0x0308;
constexpr std::uint16_t kExtiMulti3 = 0x0309;
constexpr std::uint16_t kStationStates = 0x83;

constexpr platform::BoxStyle kDatabaseBox{platform::Buttons::kOk, platform::Icon::kStop};

// Joins two bytes with the first as the high byte: be16(0x12, 0x34) gives 0x1234.
std::uint16_t be16(std::uint8_t high, std::uint8_t low) {
  return static_cast<std::uint16_t>(high << 8 | low);
}

// Name bytes up to the end of the message or a zero byte.
std::string text_until_zero(std::span<const std::uint8_t> bytes) {
  // With bytes 'A', 'B', 0, 'C' this stops at the zero and yields "AB"; with no zero the whole
  // span becomes the text.
  const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t{0});
  return std::string(bytes.begin(), end);
}

}  // namespace

StationTable::StationTable(TableServices services)
    : LiveTable(TableChange::Table::kStations, services.clock), services_(std::move(services)) {}

StationTable::~StationTable() = default;

void StationTable::report_state(int index, std::uint8_t state) {
  StationStatus* r = record(index);
  // Observers hear of a state only when set_state() reports a real change, so repeated identical
  // reports stay silent.
  if (r && r->set_state(state, now()).changed) notify(index, TableChange::What::kState);
}

void StationTable::request_details(int index) {
  StationStatus* r = record(index);
  if (!r) return;
  // The old details are cleared and announced before the requests go out, so the window never
  // shows the previous answer as the new one.
  r->clear_details();
  notify(index, TableChange::What::kDetails);
  const std::uint8_t s = r->state();
  services_.builder.exti_asc(index);
  // A ringing or talking station has no wake-up or class-of-service news.
  if (!(s == kStRing || (s >= kStExtIdleWithRing && s <= kStExtCol)))
    services_.builder.exti_multi2(index);
  // The internal state is asked for only when diagnostics are present and the station state view
  // is on; the same flag goes into text_context().
  if (services_.diagnostics && services_.diagnostics->station_state_view)
    services_.builder.exti_zex_state(index);
}

void StationTable::select(int index) {
  if (StationStatus* r = record(index); r && call_operations_) call_operations_->select(*r);
}

void StationTable::run_call_operation(int index, int operation) {
  if (StationStatus* r = record(index); r && call_operations_)
    call_operations_->run_call_operation(*r, operation);
}

void StationTable::complete_pending_operation(int index) {
  if (StationStatus* r = record(index); r && call_operations_)
    call_operations_->complete_pending_operation(*r);
}

RecordTextContext StationTable::text_context() const {
  // Bundles the translator, the current time, this table, the trunk table (possibly none) and the
  // diagnostics flag for the record text code.
  return RecordTextContext{services_.translate, now(), this, trunks_,
                           services_.diagnostics && services_.diagnostics->station_state_view};
}

void StationTable::handle(const link::IncomingMessage& info, std::span<const std::uint8_t> m) {
  link::Trace& trace = services_.trace;
  switch (info.code) {
    case kExtiAsc: {
      // Station index is byte 2 here and in the answers below, except the name and multi answers,
      // which carry it in byte 3.
      const int i = m[2];
      trace.trace(link::kTraceReceived, "EXTI_Asc:%d,%02X.%03d,", i, m[3], m[4]);
      if (StationStatus* r = record(i)) {
        r->set_asc(m[3], m[4]);
        notify(i, TableChange::What::kDetails);
      }
      break;
    }
    case kExtiZexState: {
      const int i = m[2];
      trace.trace(link::kTraceReceived, "EXTI_ZexState:%d,%02X.", i, m[3]);
      if (StationStatus* r = record(i)) {
        r->set_zex_state(m[3]);
        notify(i, TableChange::What::kDetails);
      }
      break;
    }
    case kExtiNumber: {
      const int i = m[2];
      const std::uint16_t number = be16(m[3], m[4]);
      trace.trace(link::kTraceReceived, "EXTI_Number:%3d,%4X.", i, number);
      handle_number_and_name(i, &number, nullptr);
      break;
    }
    case kExtiName: {
      const int i = m[3];
      // Name starts at byte 4 and runs to a zero byte or the end of the message.
      const std::string name = text_until_zero(m.subspan(4));
      trace.trace(link::kTraceReceived, "EXTI_Name:%s", name.c_str());
      handle_number_and_name(i, nullptr, &name);
      break;
    }
    case kExtiMulti1:
    case kExtiMulti3: {
      const bool multi3 = info.code == kExtiMulti3;
      // Multi3 carries one extra attribute byte, so its fixed part is 7 bytes against 6. Multi1:
      // number in bytes 4 and 5, name from byte 6. Multi3: attribute in byte 4, number in bytes 5
      // and 6, name from byte 7.
      const std::size_t fixed = multi3 ? 7 : 6;
      const int i = m[3];
      const std::uint8_t attribute = multi3 ? m[4] : 0;
      const std::uint16_t number = be16(m[fixed - 2], m[fixed - 1]);
      const std::string name = text_until_zero(m.subspan(fixed));
      if (multi3) {
        trace.trace(link::kTraceReceived, "EXTI_Multi3:%3d,%4X.%2X:%s", i, number, attribute,
                    name.c_str());
      } else {
        trace.trace(link::kTraceReceived, "EXTI_Multi1:%3d,%4X.:%s", i, number, name.c_str());
      }
      if (StationStatus* r = record(i)) {
        if (multi3) r->set_attribute(attribute);
        handle_number_and_name(i, &number, &name);
        // A record marked here counts as answered, which request_missing() relies on to skip it on
        // the next round.
        r->set_info_received(true);
        report_progress(i);
      }
      break;
    }
    case kExtiMulti2: {
      const int i = m[2];
      trace.trace(link::kTraceReceived, "EXTI_Multi2(%d,):Wakeup(%d,%d:%d):COS(%d)", i, m[3], m[4],
                  m[5], m[6]);
      if (StationStatus* r = record(i)) {
        r->set_wakeup(m[3], m[4], m[5]);
        r->set_temp_cos(m[6]);
        notify(i, TableChange::What::kDetails);
      }
      break;
    }
    case kStationStates:
      // Pairs of (index, state) from byte 2 on; an odd trailing byte is ignored. A 7-byte message
      // gives pairs at bytes 2 and 4 only.
      for (std::size_t p = 2; p + 1 < m.size(); p += 2) report_state(m[p], m[p + 1]);
      break;
    default:
      break;
  }
}

void StationTable::handle_number_and_name(int index, const std::uint16_t* number,
                                          const std::string* name) {
  StationStatus* r = record(index);
  if (!r) return;
  // A null pointer leaves that field untouched, so a number-only or name-only answer keeps the
  // other value.
  if (number) r->mutable_number().set(*number);
  if (name) r->set_name(*name);
  notify(index, TableChange::What::kData);
  // Only the fields this answer carried are marked as changed, so the database rewrites just
  // those.
  write_database(index, number != nullptr, name != nullptr);
}

void StationTable::write_database(int index, bool number_changed, bool name_changed) {
  if (!database_ || without_database()) {
    // Returns without writing either way; whether the box appears is left to
    // first_missing_database().
    if (first_missing_database()) {
      services_.notifier.message_box("Cannot Open Station Database.", "", kDatabaseBox);
    }
    return;
  }
  const StationStatus& r = *record(index);
  // Each field goes in as a value only when it changed; std::nullopt keeps the stored one.
  database_->write_station(index, number_changed ? std::optional(r.number().text()) : std::nullopt,
                           name_changed ? std::optional(r.name()) : std::nullopt);
}

void StationTable::report_progress(int index) {
  // Percentage of the table reached: station 50 of 200 reports 25. An empty table reports nothing,
  // which also avoids dividing by zero.
  if (progress_ && count() > 0) progress_->station_progress(index * 100 / count());
}

int StationTable::request_missing_information() {
  const int queued = request_missing(
      kRequestBatch, [this](int index) { services_.builder.exti_multi(index, false); });
  // Packed requests are sent once, and only when at least one was queued.
  if (queued > 0) services_.builder.send_packed();
  return queued;
}

bool StationTable::number_exists(std::string_view text) const {
  // An empty text names no station, even where stations have no number.
  if (text.empty()) return false;
  return std::any_of(records_.begin(), records_.end(),
                     [&](const auto& r) { return r->number().text() == text; });
}

std::uint16_t StationTable::index_of_number(int value) const {
  // Compared as decimal text, so 205 matches "205" but not "0205".
  const std::string text = std::to_string(value);
  for (const auto& r : records_) {
    if (r->number().text() == text) return r->index();
  }
  return kNoIndex;
}

int StationTable::station_range_check(std::string_view first, std::string_view last) const {
  int bits = 0;
  if (!number_exists(first)) bits |= kRangeFirstUnknown;
  if (!number_exists(last)) bits |= kRangeLastUnknown;
  // Compares the numeric starts of the texts: first "200" and last "150", both known, give
  // kRangeLastBelowFirst alone, 4.
  if (leading_decimal(last) < leading_decimal(first)) bits |= kRangeLastBelowFirst;
  return bits;
}

std::string StationTable::station_range_text(int bits, const Translator& translate) {
  auto tr = [&](std::string_view key) { return translate ? translate(key) : std::string(key); };
  // The directive is followed by a newline and each failed check adds "\n" before its line, so a
  // blank line separates the directive from the first reason.
  std::string text = tr("#:input_error_directive") + "\n";
  if (bits & kRangeFirstUnknown) text += "\n" + tr("#:first_stn_no_invalid");
  if (bits & kRangeLastUnknown) text += "\n" + tr("#:last_stn_no_invalid");
  if (bits & kRangeLastBelowFirst) text += "\n" + tr("#:first_stn_greater_than_last_stn");
  return text;
}

void StationTable::set_full_name(int index, std::string full_name) {
  StationStatus* r = record(index);
  // Unknown index or identical name: no change and no notification.
  if (!r || r->full_name() == full_name) return;
  r->set_full_name(std::move(full_name));
  notify(index, TableChange::What::kData);
}

void StationTable::update_database() {
  if (!database_ || without_database()) return;
  // Order matters: rows of ports beyond the current count go first, then the full names are loaded
  // into records that exist, then flush() commits the download's batch.
  database_->remove_surplus_rows(count());
  if (auto names = database_->load_full_names()) {
    for (auto& [port, full_name] : *names) set_full_name(port, std::move(full_name));
  }
  database_->flush();
}

}  // namespace orvel::status

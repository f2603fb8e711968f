#pragma once

// The station and CO record editors apart from their dialogs: the record of
// one port or line as the editor opens it (added to the file when it has
// none), the save with every text trimmed and none cut, the message of a
// save, and the digits a Call button dials.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "status/station_database.h"
#include "status/table_events.h"
#include "status/trunk_database.h"

namespace orvel::status {

class StationTable;

// The label keys of the editors' fields, one per field of a StationRow or
// a TrunkRow, in row order.
std::span<const char* const> station_field_labels();
std::span<const char* const> trunk_field_labels();

// A save refused: the text of the field labelled `label_key` is longer
// than the `size` characters its field keeps. Nothing was written.
struct TextTooLong {
  const char* label_key;
  int size;
};

struct SaveOutcome {
  bool saved = false;
  std::optional<TextTooLong> too_long;  // set when that was the reason
};

// The record of the port in `keys` (Port, StaNumber, StaName; the other
// texts are not read): the stored one, or one made of the keys and added
// to the file. StaNumber 0 shows as "....". None when the file cannot be
// used.
std::optional<StationRow> open_station_record(StationDatabase& database, const StationRow& keys);
// Trims every text, stores a StaNumber of "...." as 0, and writes the
// record into the file (an open database window hears of it through the
// file's listener); the station's status button gets the new full name
// from `table` (none: no live table).
SaveOutcome save_station_record(StationDatabase& database, StationTable* table, StationRow row);

// The same for a CO line, keyed by LineNo (LineNo, TrkName, AccessCode,
// RetrieveCode in `keys`).
std::optional<TrunkRow> open_trunk_record(TrunkDatabase& database, const TrunkRow& keys);
SaveOutcome save_trunk_record(TrunkDatabase& database, TrunkRow row);

// The information after a save: "<saved> (<number label> : <number>)".
std::string record_saved_text(const Translator& translate, bool station, std::string_view number);
// The refusal of a too-long text: the field's label and its size.
std::string too_long_text(const Translator& translate, const TextTooLong& refusal);

// The digits of a telephone number, in order, as a Call button dials them.
std::string call_digits(std::string_view number);

}  // namespace orvel::status

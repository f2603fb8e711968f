#pragma once

// The listings that printing writes to the Database folder and prints: the
// speed bins and phone numbers in the export's text layout (with narrower
// Memo pieces), and the stations and CO lines in blocks, one per record,
// with a field entry per descriptive field under translated labels.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "exchange/exporter.h"
#include "status/table_events.h"

namespace orvel::exchange {

enum class ListingTable { kSpeedBins, kPhoneNumbers, kStations, kCoLines };

// "SpeedDB.txt", "PhoneDB.txt", "ExtDB.txt", "TrkDB.txt".
std::string listing_file(ListingTable table);
// "SpeedDB-Orvel", ...: the print job's name.
std::string listing_job_name(ListingTable table);

// A field entry: " <label> : " and the value in pieces of (79 - label
// length) characters, ending early at a line feed; the following pieces
// indented by the label's length. An empty value still gives its line.
std::string field_entry(const std::string& label, const std::string& value);

// The listings of the station and CO records: each record as the fields
// after InternalIndex, in table order (numbers in decimal), sorted by key.
std::string station_listing(const std::vector<std::vector<std::string>>& records,
                            const status::Translator& translate);
std::string co_listing(const std::vector<std::vector<std::string>>& records,
                       const status::Translator& translate);

struct ListingOutcome {
  enum class Status { kWritten, kCannotReadDatabase, kCannotWrite };
  Status status = Status::kWritten;
  std::string path;
  std::size_t lines = 0;
  std::string error;
};

// Reads the table's database in `folder` (sorted by its key) and writes its
// listing there (or to `path` when given), the previous listing kept as
// .tx_. A database that does not exist is not created.
ListingOutcome write_listing(const std::string& folder, ListingTable table,
                             const status::Translator& translate, const std::string& path = {});

}  // namespace orvel::exchange

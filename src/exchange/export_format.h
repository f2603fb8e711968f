#pragma once

// The exported files of the speed bins and the phone numbers, as bytes: the
// SYLK file a spreadsheet program opens, and the fixed-width text listing
// (also the printed listing, with other Memo widths).
//
// Texts are UTF-8 in the databases. The text listing stays UTF-8, its
// columns padded by characters, so that every character comes back. A SYLK
// file carries no encoding and spreadsheet programs read it as Latin-1
// (gnumeric; Excel and LibreOffice as the Western code page, which agrees
// on every letter): it is written in Latin-1, and a record with a character
// outside it is refused rather than written wrong.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "directories/phone_number.h"
#include "directories/speed_bin.h"

namespace orvel::exchange {

// The CO number as exported: the stored one plus 1 for "Line" (lines are
// stored from 0), as stored for "Group"; empty for "None", and when the low
// byte of that number is 0.
std::string exported_co_number(std::string_view co_type, int stored);
// A Memo in a SYLK cell: carriage returns and line feeds become blanks,
// every ";" is doubled.
std::string sylk_memo(std::string_view memo);
// The pieces of a Memo in a listing: up to `width` characters each, a piece
// ending early at a line feed (which it leaves out; a carriage return
// before it stays). An empty Memo gives no piece.
std::vector<std::string> memo_pieces(std::string_view memo, std::size_t width);

// The first character a SYLK file cannot hold: the record's row in the
// sheet (2 for the first record), its field and the character.
struct NotLatin1 {
  int row = 0;
  std::string field;
  std::string character;  // UTF-8
};
struct SylkFile {
  std::string bytes;  // Latin-1, empty when refused
  std::optional<NotLatin1> refusal;
};

SylkFile speed_bins_sylk(const std::vector<directories::SpeedBinRecord>& records);
SylkFile phone_numbers_sylk(const std::vector<directories::PhoneNoRecord>& records);

// The listings (UTF-8, CRLF lines). The export's Memo pieces are 19 and 25
// characters wide; the printed listing's narrower. A phone record's name
// and number go in pieces of 25 characters.
std::string speed_bins_text(const std::vector<directories::SpeedBinRecord>& records,
                            std::size_t memo_width = 19);
std::string phone_numbers_text(const std::vector<directories::PhoneNoRecord>& records,
                               std::size_t memo_width = 25);

}  // namespace orvel::exchange

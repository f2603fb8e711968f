#pragma once

// Every message the ZEX sends to the console, described once: its code, its
// name and trace text, the family whose handler gets it, and the rule that
// gives its length. The dispatcher splits payloads by this table, so a
// handler is only ever given a whole message.

#include <cstddef>
#include <cstdint>
#include <span>

namespace orvel::link {

// Who handles a message (the dispatcher routes by this).
enum class Family : std::uint8_t {
  kLogOn,       // 0x00: log state and supervision
  kSystem,      // 0x01: system information of the download
  kAdmin,       // 0x06: answers of the administration
  kRing,        // 0x08: rings of the attendant's own station
  kSpeedBin,    // 0x0A: speed bins
  kStation,     // 0x03 and 0x83: the station table
  kTrunk,       // 0x04 and 0x84: the trunk table
  kAttendant,   // 0x09: answers to the attendant feature queries
  kKeyset,      // 0x82: keyset display and lamp commands
  kOwnStation,  // 0x85: the attendant station's state
  kDebug,       // 0x86: a text of the ZEX's for the trace
};

enum class LengthRule : std::uint8_t {
  kFixed,      // always `size` bytes
  kCounted,    // the third byte counts the bytes after it: max(size, n + 3)
  kByteCount,  // the second byte counts the bytes after it: n + 2 (size 2)
};

struct IncomingMessage {
  std::uint16_t code;  // 16-bit code, or the single header byte 0x82..0x86
  const char* name;
  // The trace line's format (received messages are traced at level 2);
  // empty for a message not traced as such.
  const char* trace;
  Family family;
  LengthRule rule;
  std::uint8_t size;  // the fixed length, or the least length
};

// The whole table, in code order.
std::span<const IncomingMessage> incoming_messages();

// The code of the message at the start of `m`: the header byte itself from
// 0x80 on, else the first two bytes (the second taken as 0 when missing).
std::uint16_t message_code(std::span<const std::uint8_t> m);

// The message at the start of `m`: its entry (none: a code the console does
// not know), its length by the entry's rule, and whether all of it is there.
// A message cut short has the length its rule gives from what is there: its
// fixed length, or the least length when the count has not arrived.
struct MessageAt {
  const IncomingMessage* info = nullptr;
  std::size_t length = 0;
  bool complete = false;
};
MessageAt message_at(std::span<const std::uint8_t> m);

}  // namespace orvel::link

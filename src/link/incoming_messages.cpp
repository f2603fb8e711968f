/*
 * Holds the fixed table of messages the ZEX sends, sorted by code, and finds the entry and length
 * of the message at the front of a received buffer. message_code turns the first one or two bytes
 * into a lookup key. message_at binary-searches the table for that key and rejects a match whose
 * byte form differs from the buffer's. It then applies the entry's length rule to the bytes
 * present. A compile-time check keeps the table strictly ascending, which the search depends on.
 */
#include "link/incoming_messages.h"

#include <algorithm>
#include <array>

namespace orvel::link {
namespace {

using F = Family;
using R = LengthRule;

// Must stay in strictly ascending code order, as the check below enforces. The header-byte entries
// 0x0082..0x0086 sit by value among the 16-bit codes, which is why message_at checks the byte form
// after the search. Every kByteCount entry is a header-byte entry, so its count is the second
// byte. Every kCounted entry has a two-byte code, so its count is the third byte.
constexpr IncomingMessage kMessages[] = {
    {0x0001, "LOG_ON_ACK", "LOG_ON_ACK", F::kLogOn, R::kFixed, 2},
    {0x0002, "LOG_ON_NAK", "LOG_ON_NAK", F::kLogOn, R::kFixed, 3},
    {0x0003, "LOG_OFF_ACK", "LOG_OFF_ACK", F::kLogOn, R::kFixed, 2},
    {0x0004, "LOG_OFF_NAK", "LOG_OFF_NAK", F::kLogOn, R::kFixed, 2},
    {0x0006, "LOG_ON_STATE", "LOG_ON_STATE", F::kLogOn, R::kFixed, 2},
    {0x0007, "LOG_OFF_STATE", "LOG_OFF_STATE", F::kLogOn, R::kFixed, 2},
    {0x0008, "LOG_Version", "LOG_Version:%08X", F::kLogOn, R::kFixed, 6},
    {0x0009, "LOG_PacketMissRep", "LOG_PacketMissRep", F::kLogOn, R::kFixed, 2},
    {0x000C, "LOG_LifeTime", "LOG_LifeTime:%08X", F::kLogOn, R::kFixed, 6},
    {0x0082, "MY_SINGLE_DUDI_COMMAND", "MY_SINGLE_DUDI_COMMAND:%02x.%02x.%02x.", F::kKeyset,
     R::kFixed, 4},
    {0x0083, "Station states", "", F::kStation, R::kByteCount, 2},
    {0x0084, "CO line states", "", F::kTrunk, R::kByteCount, 2},
    {0x0085, "Own station state", "", F::kOwnStation, R::kFixed, 3},
    {0x0086, "DBGI", "DBGI:", F::kDebug, R::kByteCount, 2},
    {0x0101, "SYSI_EXTNums", "SYSI_EXTNums:%d,", F::kSystem, R::kFixed, 4},
    {0x0102, "SYSI_TRKNums", "SYSI_TRKNums:%d,", F::kSystem, R::kFixed, 4},
    {0x0104, "TRKBASENumber", "TRKBASENumber:%4X.%2d,%4x.%2d,", F::kSystem, R::kFixed, 8},
    {0x0105, "SYSI_MyID", "SYSI_MyID:%d,", F::kSystem, R::kFixed, 3},
    {0x0107, "SYSI_MpbVerS", "SYSI_MpbVerS:%s,", F::kSystem, R::kFixed, 8},
    {0x0108, "SYSI_MpbVerL", "SYSI_MpbVerL:%s", F::kSystem, R::kCounted, 3},
    {0x0109, "SYSI_MpbNation", "SYSI_MpbNation:[%04X]%s", F::kSystem, R::kCounted, 5},
    {0x010A, "SYSI_CoNameNum", "SYSI_CoNameNum:%d", F::kSystem, R::kFixed, 3},
    {0x010B, "SYSI_IntPageNum", "SYSI_IntPageNum:%d,", F::kSystem, R::kFixed, 3},
    {0x010C, "SPDI_SysRange", "SPDI_SysRange:%d,%d", F::kSystem, R::kFixed, 6},
    {0x010D, "SYSI_ZexTime", "SYSI_ZexTime:%s", F::kSystem, R::kFixed, 9},
    {0x0301, "EXTI_Asc", "EXTI_Asc:%d,%02X.%03d,", F::kStation, R::kFixed, 5},
    {0x0302, "EXTI_ZexState", "EXTI_ZexState:%d,%02X.", F::kStation, R::kFixed, 4},
    {0x0303, "EXTI_Number", "EXTI_Number:%3d,%4X.", F::kStation, R::kFixed, 5},
    {0x0304, "EXTI_Name", "EXTI_Name:%s", F::kStation, R::kCounted, 4},
    {0x0305, "EXTI_Multi1", "EXTI_Multi1:%3d,%4X.:%s", F::kStation, R::kCounted, 6},
    {0x0308, "EXTI_Multi2", "EXTI_Multi2(%d,):Wakeup(%d,%d:%d):COS(%d)", F::kStation, R::kFixed, 7},
    {0x0309, "EXTI_Multi3", "EXTI_Multi3:%3d,%4X.%2X:%s", F::kStation, R::kCounted, 7},
    {0x0401, "TRKI_Asc", "TRKI_Asc:%d,%02X.%03d,", F::kTrunk, R::kFixed, 5},
    {0x0402, "TRKI_ZexState", "TRKI_ZexState:%d,%02X.", F::kTrunk, R::kFixed, 4},
    {0x0403, "TRKI_CallerId", "TRKI_CallerId:%d,%s", F::kTrunk, R::kCounted, 4},
    {0x0404, "TRKI_CoName", "TRKI_CoName:%d,%s", F::kTrunk, R::kCounted, 4},
    {0x0405, "TRKI_CoNameBin", "TRKI_CoNameBin:%d,%02X.", F::kTrunk, R::kFixed, 4},
    {0x0601, "ADM Enable", "ADM Enalbe", F::kAdmin, R::kFixed, 2},
    {0x0602, "ADM Disable", "ADM Disable", F::kAdmin, R::kFixed, 2},
    {0x0603, "ADM Success", "ADM Success", F::kAdmin, R::kFixed, 2},
    {0x0604, "ADM Fail", "ADM Fail", F::kAdmin, R::kFixed, 2},
    {0x0605, "ADM Invalid Sta No", "ADM Invalid Sta No", F::kAdmin, R::kFixed, 2},
    {0x0801, "MYI_IcmRingStart", "MYI_IcmRingStart:%02x.", F::kRing, R::kFixed, 3},
    {0x0802, "MYI_IcmRingStop", "MYI_IcmRingStop:%02x.", F::kRing, R::kFixed, 3},
    {0x0803, "MYI_CoRingStart", "MYI_CoRingStart:%02x.%02x.(%s)", F::kRing, R::kCounted, 5},
    {0x0804, "MYI_CoRingStop", "MYI_CoRingStop:%02x.", F::kRing, R::kFixed, 3},
    {0x0901, "ATDI_DayNight", "ATDI_DayNight:%02X.%02X.%02X.%02X.", F::kAttendant, R::kFixed, 6},
    {0x0902, "ATDI_BGM", "ATDI_BGM:%d", F::kAttendant, R::kFixed, 3},
    {0x0903, "ATDI_ExtWakeup", "ATDI_ExtWakeup:%d,%d,%02d:%02d", F::kAttendant, R::kFixed, 6},
    {0x0904, "ATDI_ExtTempCos", "ATDI_ExtTempCos:%d,%d", F::kAttendant, R::kFixed, 4},
    {0x0A01, "SPDI_Empty", "SPDI_Empty:%d", F::kSpeedBin, R::kFixed, 4},
    {0x0A02, "SPDI_Rep", "SPDI_Rep:%d,:[%s]%s\"%s\"", F::kSpeedBin, R::kCounted, 7},
};

// Requires strictly increasing codes, which also rules out duplicates, so lower_bound lands on the
// single entry for a code.
constexpr bool sorted_by_code() {
  for (std::size_t i = 1; i < std::size(kMessages); ++i) {
    if (kMessages[i - 1].code >= kMessages[i].code) return false;
  }
  return true;
}
static_assert(sorted_by_code(), "the table is looked up by binary search");

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const IncomingMessage> incoming_messages() { return kMessages; }

// For example, 01 04 gives 0x0104 and 83 05 gives 0x0083. A lone 01 gives 0x0100. An empty buffer
// gives 0, which no entry has.
std::uint16_t message_code(std::span<const std::uint8_t> m) {
  if (m.empty()) return 0;
  if (m[0] >= 0x80) return m[0];
  return static_cast<std::uint16_t>(m[0] << 8 | (m.size() > 1 ? m[1] : 0));
}

MessageAt message_at(std::span<const std::uint8_t> m) {
  MessageAt at;
  if (m.empty()) return at;
  const std::uint16_t code = message_code(m);
  // A binary search, valid only because of the order the static_assert checks.
  const auto it =
      std::lower_bound(std::begin(kMessages), std::end(kMessages), code,
                       [](const IncomingMessage& e, std::uint16_t c) { return e.code < c; });
  if (it == std::end(kMessages) || it->code != code) return at;
  // The codes of the header bytes lie in group 0x00's range: "00 82" is an
  // unknown log-on message, not a keyset command.
  const bool header_entry = it->code >= 0x80 && it->code <= 0xFF;
  // Bytes 00 82 yield code 0x0082 and find the header entry, but the first byte is below 0x80, so
  // the forms differ and info stays null. A first byte from 0x80 on always yields a code in
  // 0x80..0xFF, so this case is the only one refused.
  if (header_entry != (m[0] >= 0x80)) return at;
  at.info = &*it;
  // A message cut short keeps the entry's size as its length, so complete stays false until that
  // many bytes are there.
  std::size_t length = it->size;
  switch (it->rule) {
    case LengthRule::kFixed:
      break;
    case LengthRule::kCounted:
      // Example: SYSI_MpbVerL (size 3) with 01 08 05 gives max(3, 5 + 3) = 8. A count of 0 gives
      // 3, the least length.
      if (m.size() >= 3) length = std::max<std::size_t>(it->size, std::size_t{m[2]} + 3);
      break;
    case LengthRule::kByteCount:
      // Example: 83 04 ... gives 4 + 2 = 6 bytes. With only the header byte present, the length
      // stays at size 2.
      if (m.size() >= 2) length = std::size_t{m[1]} + 2;
      break;
  }
  at.length = length;
  // Any bytes past length belong to the next message.
  at.complete = m.size() >= length;
  return at;
}

}  // namespace orvel::link

/*
 * Tables of message codes, names and lengths let the simulator cut frame payloads into single
 * messages and name them in logs. A first byte of 0x80 or above is a one-byte code; otherwise the
 * first two bytes form the code. A few one-byte codes are handled before the tables, because their
 * length comes from their own count byte or is fixed. Requests (console to ZEX) and events (ZEX to
 * console) have separate tables and functions, because one code can have different lengths in each
 * direction. split() walks a payload with either length function; hex() formats bytes for the log.
 */
#include "message_names.h"

#include <algorithm>
#include <cstdio>

#include "protocol.h"

namespace orvel::zexsim {

namespace {

struct Entry {
  std::uint16_t code;
  const char* name;
  // A counted message is three bytes plus the value of its count byte.
  std::uint8_t length;  // 0: counted (code, count, count bytes)
};

// Requests of the console, with their fixed lengths.
constexpr Entry kRequests[] = {
    {code::kLogOnReq, "LOG_ON_REQ", 2},
    {code::kLogOffReq, "LOG_OFF_REQ", 2},
    {code::kLogStateReq, "LOG_STATE_REQ", 2},
    {code::kKeepAlive, "keep-alive", 2},
    {code::kLogVersionReq, "LOG_VersionReq", 2},
    {code::kLogPacketMissAck, "LOG_PacketmissAck", 2},
    {code::kLogCommand, "LOG_Command", 2},
    {code::kLogLifeTime, "LOG_LifeTime", 2},
    {code::kSysiExtNumsReq, "SYSI_EXTNUMS_REQ", 2},
    {code::kSysiTrkNumsReq, "SYSI_TRKNUMS_REQ", 2},
    {code::kZexParaTrkBaseNumber, "ZEXPARA_TrkBaseNumber", 2},
    {code::kSysiMyId, "SYSI_MyID", 2},
    {code::kSysiMpbVerS, "SYSI_MpbVerS", 2},
    {code::kSysiMpbVerL, "SYSI_MpbVerL", 2},
    {code::kSysiMpbNation, "SYSI_MpbNation", 2},
    {code::kSysiCoNameNum, "SYSI_CoNameNum", 2},
    {code::kIntPageNum, "IntPageNum", 2},
    {code::kSysiSysSpdRange, "SYSI_Sysspdrange", 2},
    {code::kSysiZexTime, "SYSI_ZexTime", 2},
    {code::kZexParaStatusClear, "ZEXPARA_STATUSCLEAR", 2},
    {code::kZexParaStatusTime, "ZEXPARA_STATUSTIME", 5},
    {code::kExtiAsc, "EXTI_Asc", 3},
    {code::kExtiZexState, "EXTI_ZexState", 3},
    {code::kExtiNumber, "EXTI_Number", 3},
    {code::kExtiName, "EXTI_Name", 3},
    {code::kExtiMulti1, "EXTI_Multi1", 3},
    {code::kExtiMulti2, "EXTI_Multi2", 3},
    {code::kExtiMulti3, "EXTI_Multi3", 3},
    {code::kTrkiAsc, "TRKI_Asc", 3},
    {code::kTrkiZexState, "TRKI_ZexState", 3},
    {code::kTrkiCallerId, "TRKI_CallerID", 3},
    {code::kTrkiCoName, "TRKI_Coname", 3},
    {code::kTrkiCoNameBin, "TRKI_Conamebin", 3},
    {code::kDynBtnDss, "DYNBTN_DSS", 4},
    {code::kDynBtnDls, "DYNBTN_DLS", 4},
    {code::kDynBtnCoGrp, "DYNBTN_CoGrp", 4},
    {code::kDynBtnGeneral, "DYNBTN_General", 4},
    {code::kAdmStaNo, "ADM_StaNo", 5},
    {code::kEvtExt, "EVT_Ext", 6},
    {code::kEvtTrk, "EVT_Trk", 6},
    {code::kAtdiDayNight, "ATDI_DayNight", 2},
    {code::kAtdiBgm, "ATDI_BGM", 2},
    {code::kAtdiExtWakeup, "ATDI_ExtWakeup", 3},
    {code::kAtdiExtTempCos, "ATDI_ExtTempCos", 3},
    {code::kExtiWakeup, "EXTI_Wakeup", 3},
    {code::kExtiTempCos, "EXTI_Tempcos", 3},
    {code::kSpdiReq, "SPDI_Req", 4},
    {code::kSpdiWrite, "SPDI_Write", 0},
    {code::kSctlRestartExt, "SCTL_RestartExt", 3},
    {code::kSctlRestartTrk, "SCTL_RestartTrk", 3},
    {code::kSctlLcdDaytime, "SCTL_LcdDaytime", 2},
};

// Messages of the ZEX; length 0 is counted, with this minimum length.
struct EventEntry {
  std::uint16_t code;
  const char* name;
  std::uint8_t length;
  // Counted events are never reported shorter than this, whatever their count byte says.
  std::uint8_t minimum;
};

// Codes shared with kRequests may differ in length here (LOG_LifeTime is 2 bytes as a request and
// 6 as an event), so the direction decides which function to use.
constexpr EventEntry kEvents[] = {
    {code::kLogOnAck, "LOG_ON_ACK", 2, 0},
    {code::kLogOnNak, "LOG_ON_NAK", 3, 0},
    {code::kLogOffAck, "LOG_OFF_ACK", 2, 0},
    {code::kLogOffNak, "LOG_OFF_NAK", 2, 0},
    {code::kLogOnState, "LOG_ON_STATE", 2, 0},
    {code::kLogOffState, "LOG_OFF_STATE", 2, 0},
    {code::kLogVersion, "LOG_Version", 6, 0},
    {code::kLogPacketMissRep, "LOG_PacketMissRep", 2, 0},
    {code::kLogLifeTime, "LOG_LifeTime", 6, 0},
    {code::kSysiExtNums, "SYSI_EXTNums", 4, 0},
    {code::kSysiTrkNums, "SYSI_TRKNums", 4, 0},
    {code::kTrkBaseNumber, "TRKBASENumber", 8, 0},
    {code::kSysiMyId, "SYSI_MyID", 3, 0},
    {code::kSysiMpbVerS, "SYSI_MpbVerS", 8, 0},
    {code::kSysiMpbVerL, "SYSI_MpbVerL", 0, 3},
    {code::kSysiMpbNation, "SYSI_MpbNation", 0, 5},
    {code::kSysiCoNameNum, "SYSI_CoNameNum", 3, 0},
    {code::kSysiIntPageNum, "SYSI_IntPageNum", 3, 0},
    {code::kSpdiSysRange, "SPDI_SysRange", 6, 0},
    {code::kSysiZexTime, "SYSI_ZexTime", 9, 0},
    {code::kExtiAsc, "EXTI_Asc", 5, 0},
    {code::kExtiZexState, "EXTI_ZexState", 4, 0},
    {code::kExtiNumber, "EXTI_Number", 5, 0},
    {code::kExtiName, "EXTI_Name", 0, 4},
    {code::kExtiMulti1, "EXTI_Multi1", 0, 6},
    {code::kExtiMulti2, "EXTI_Multi2", 7, 0},
    {code::kExtiMulti3, "EXTI_Multi3", 0, 7},
    {code::kTrkiAsc, "TRKI_Asc", 5, 0},
    {code::kTrkiZexState, "TRKI_ZexState", 4, 0},
    {code::kTrkiCallerId, "TRKI_CallerId", 0, 4},
    {code::kTrkiCoName, "TRKI_CoName", 0, 4},
    {code::kTrkiCoNameBin, "TRKI_CoNameBin", 4, 0},
    {code::kAdmEnable, "ADM Enable", 2, 0},
    {code::kAdmDisable, "ADM Disable", 2, 0},
    {code::kAdmSuccess, "ADM Success", 2, 0},
    {code::kAdmFail, "ADM Fail", 2, 0},
    {code::kAdmInvalidStaNo, "ADM Invalid Sta No", 2, 0},
    {code::kMyiIcmRingStart, "MYI_IcmRingStart", 3, 0},
    {code::kMyiIcmRingStop, "MYI_IcmRingStop", 3, 0},
    {code::kMyiCoRingStart, "MYI_CoRingStart", 0, 5},
    {code::kMyiCoRingStop, "MYI_CoRingStop", 3, 0},
    {code::kAtdiDayNight, "ATDI_DayNight", 6, 0},
    {code::kAtdiBgm, "ATDI_BGM", 3, 0},
    {code::kAtdiExtWakeup, "ATDI_ExtWakeup", 6, 0},
    {code::kAtdiExtTempCos, "ATDI_ExtTempCos", 4, 0},
    {code::kSpdiEmpty, "SPDI_Empty", 4, 0},
    {code::kSpdiRep, "SPDI_Rep", 0, 7},
};

// 0x12 0x34 gives 0x1234; 0x85 alone gives 0x0085. 0xFFFF is returned when the bytes cannot form a
// code.
std::uint16_t code_of(std::span<const std::uint8_t> msg) {
  if (msg.empty()) return 0xFFFF;
  if (msg[0] >= 0x80) return msg[0];
  if (msg.size() < 2) return 0xFFFF;
  return static_cast<std::uint16_t>((msg[0] << 8) | msg[1]);
}

}  // namespace

// nullopt when the code is unknown or when the byte holding the count has not been seen.
std::optional<std::size_t> request_length(std::span<const std::uint8_t> msg) {
  if (msg.empty()) return std::nullopt;
  switch (msg[0]) {
    case code::kSingleKeyEvent:
      return 2;
    case code::kMultipleKeyEvent:
      if (msg.size() < 2) return std::nullopt;
      // A count byte of 3 makes a 5-byte message.
      return 2 + std::size_t{msg[1]};
    case code::kFeatureEvent:
      return 3;
    default:
      break;
  }
  const std::uint16_t c = code_of(msg);
  for (const auto& e : kRequests) {
    if (e.code != c) continue;
    if (e.length != 0) return e.length;
    if (msg.size() < 3) return std::nullopt;
    // A count byte of 4 at index 2 makes a 7-byte message.
    return 3 + std::size_t{msg[2]};
  }
  return std::nullopt;
}

// An empty string means the message is not known as a request.
std::string request_name(std::span<const std::uint8_t> msg) {
  if (msg.empty()) return {};
  switch (msg[0]) {
    case code::kSingleKeyEvent:
      return "MY_SINGLE_DUDI_EVENT";
    case code::kMultipleKeyEvent:
      return "MY_MULTIPLE_DUDI_EVENT";
    case code::kFeatureEvent:
      return "FeatureEvt";
    default:
      break;
  }
  const std::uint16_t c = code_of(msg);
  for (const auto& e : kRequests) {
    if (e.code == c) return e.name;
  }
  return {};
}

std::optional<std::size_t> event_length(std::span<const std::uint8_t> msg) {
  if (msg.empty()) return std::nullopt;
  switch (msg[0]) {
    case code::kKeysetCommand:
      return 4;
    case code::kStationStates:
    case code::kTrunkStates:
    case code::kDebugText:
      if (msg.size() < 2) return std::nullopt;
      return 2 + std::size_t{msg[1]};
    case code::kOwnState:
      return 3;
    default:
      break;
  }
  const std::uint16_t c = code_of(msg);
  for (const auto& e : kEvents) {
    if (e.code != c) continue;
    if (e.length != 0) return e.length;
    if (msg.size() < 3) return std::nullopt;
    // With minimum 5, a count of 0 still gives 5 bytes, and a count of 4 gives 7.
    return std::max<std::size_t>(e.minimum, 3 + std::size_t{msg[2]});
  }
  return std::nullopt;
}

// An empty string means the message is not known as an event.
std::string event_name(std::span<const std::uint8_t> msg) {
  if (msg.empty()) return {};
  switch (msg[0]) {
    case code::kKeysetCommand:
      return "MY_SINGLE_DUDI_COMMAND";
    case code::kStationStates:
      return "station states";
    case code::kTrunkStates:
      return "CO states";
    case code::kOwnState:
      return "own state";
    case code::kDebugText:
      return "DBGI";
    default:
      break;
  }
  const std::uint16_t c = code_of(msg);
  for (const auto& e : kEvents) {
    if (e.code == c) return e.name;
  }
  return {};
}

namespace {

// Stops at the first message that is unknown, has length zero or runs past the payload, and marks
// the split incomplete. Messages found before that point are kept. A zero length would keep offset
// from advancing, which is why it also ends the walk.
template <typename LengthFn>
Split split(std::span<const std::uint8_t> payload, LengthFn length_of) {
  Split out;
  std::size_t offset = 0;
  while (offset < payload.size()) {
    const auto rest = payload.subspan(offset);
    const auto length = length_of(rest);
    if (!length || *length == 0 || *length > rest.size()) {
      out.complete = false;
      break;
    }
    out.messages.push_back(rest.first(*length));
    offset += *length;
  }
  return out;
}

}  // namespace

Split split_requests(std::span<const std::uint8_t> payload) {
  return split(payload, request_length);
}

Split split_events(std::span<const std::uint8_t> payload) { return split(payload, event_length); }

// Bytes 0x01 0xab give "01 ab": only bytes after the first get a leading space, and buf has room
// for " xx" and the NUL.
std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, i == 0 ? "%02x" : " %02x", bytes[i]);
    out += buf;
  }
  return out;
}

}  // namespace orvel::zexsim

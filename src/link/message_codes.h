#pragma once

// Codes and trace texts of every message the console sends to the ZEX.
//
// A message starts either with a 16-bit code sent high byte first (the high
// byte is the message group, below 0x80) or with one header byte of 0x80 or
// more (keyset and feature messages). Parameters follow; multi-byte
// parameters are big-endian.
//
// Each message has its code (kName) and its trace text (kNameTrace), written
// at level 1 unless noted when the message is sent. A trace text with
// arguments is a printf format; the texts are the ones the trace window has
// always shown, so tools that read trace logs keep working.
//
// Messages marked "no sender" are part of the protocol vocabulary; the
// builder can send them, but no part of the console does.

#include <cstddef>
#include <cstdint>

namespace orvel::link::outgoing {

// The longest payload a frame carries.
inline constexpr std::size_t kMaxPayload = 63;

// Log-on group (0x00).
inline constexpr std::uint16_t kLogOnReq = 0x0002;  // no sender; log-on uses LOG_Command
inline constexpr char kLogOnReqTrace[] = "LOG_ON_REQ";
inline constexpr std::uint16_t kLogOffReq = 0x0003;
inline constexpr char kLogOffReqTrace[] = "LOG_OFF_REQ";
inline constexpr std::uint16_t kLogStateReq = 0x0005;
inline constexpr char kLogStateReqTrace[] = "LOG_STATE_REQ";
inline constexpr std::uint16_t kKeepAlive = 0x0006;  // writes no trace line
inline constexpr std::uint16_t kLogVersionReq = 0x0008;
inline constexpr char kLogVersionReqTrace[] = "LOG_VersionReq";
inline constexpr std::uint16_t kLogPacketmissAck = 0x000A;
inline constexpr char kLogPacketmissAckTrace[] = "LOG_PacketmissAck";
inline constexpr std::uint16_t kLogCommand = 0x000B;
inline constexpr char kLogCommandTrace[] = "LOG_Command";
inline constexpr std::uint16_t kLogLifeTime = 0x000C;
inline constexpr char kLogLifeTimeTrace[] = "LOG_LifeTime";

// System information group (0x01).
inline constexpr std::uint16_t kSysiExtnumsReq = 0x0101;
inline constexpr char kSysiExtnumsReqTrace[] = "SYSI_EXTNUMS_REQ";
inline constexpr std::uint16_t kSysiTrknumsReq = 0x0102;
inline constexpr char kSysiTrknumsReqTrace[] = "SYSI_TRKNUMS_REQ";
inline constexpr std::uint16_t kZexparaTrkBaseNumber = 0x0104;
inline constexpr char kZexparaTrkBaseNumberTrace[] = "ZEXPARA_TrkBaseNumber";
inline constexpr std::uint16_t kSysiMyId = 0x0105;
inline constexpr char kSysiMyIdTrace[] = "SYSI_MyID";
inline constexpr std::uint16_t kSysiMpbVerS = 0x0107;
inline constexpr char kSysiMpbVerSTrace[] = "SYSI_MpbVerS";
inline constexpr std::uint16_t kSysiMpbVerL = 0x0108;
inline constexpr char kSysiMpbVerLTrace[] = "SYSI_MpbVerL";
inline constexpr std::uint16_t kSysiMpbNation = 0x0109;
inline constexpr char kSysiMpbNationTrace[] = "SYSI_MpbNation";
inline constexpr std::uint16_t kSysiCoNameNum = 0x010A;
inline constexpr char kSysiCoNameNumTrace[] = "SYSI_CoNameNum";
inline constexpr std::uint16_t kIntPageNum = 0x010B;
inline constexpr char kIntPageNumTrace[] = "IntPageNum";
inline constexpr std::uint16_t kSysiSysspdrange = 0x010C;
inline constexpr char kSysiSysspdrangeTrace[] = "SYSI_Sysspdrange";
inline constexpr std::uint16_t kSysiZexTime = 0x010D;
inline constexpr char kSysiZexTimeTrace[] = "SYSI_ZexTime";

// ZEX parameter group (0x02).
inline constexpr std::uint16_t kZexparaStatusclear = 0x0201;
inline constexpr char kZexparaStatusclearTrace[] = "ZEXPARA_STATUSCLEAR";
inline constexpr std::uint16_t kZexparaStatustime = 0x0202;  // period, min, max
inline constexpr char kZexparaStatustimeTrace[] = "ZEXPARA_STATUSTIME:period:%2x.min%2x.max%2x.";

// Station information group (0x03); the parameter is a station index.
inline constexpr std::uint16_t kExtiAsc = 0x0301;
inline constexpr char kExtiAscTrace[] = "EXTI_Asc:%d,";
inline constexpr std::uint16_t kExtiZexState = 0x0302;
inline constexpr char kExtiZexStateTrace[] = "EXTI_ZexState:%d,";
inline constexpr std::uint16_t kExtiNumber = 0x0303;
inline constexpr char kExtiNumberTrace[] = "EXTI_Number:%d,";
inline constexpr std::uint16_t kExtiName = 0x0304;  // no sender
inline constexpr char kExtiNameTrace[] = "EXTI_Name:%d,";
inline constexpr std::uint16_t kExtiMulti1 = 0x0305;  // packed; ZEX version below 0x0103
inline constexpr char kExtiMulti1Trace[] = "EXTI_Multi1:";
inline constexpr std::uint16_t kExtiMulti2 = 0x0308;
inline constexpr char kExtiMulti2Trace[] = "EXTI_Multi2(%d,)";
inline constexpr std::uint16_t kExtiMulti3 = 0x0309;  // packed; ZEX version 0x0103 or above
inline constexpr char kExtiMulti3Trace[] = "EXTI_Multi3:";
// EXTI_Wakeup and EXTI_Tempcos carry EXTI names but attendant-group codes.
inline constexpr std::uint16_t kExtiWakeup = 0x0906;  // no sender
inline constexpr char kExtiWakeupTrace[] = "EXTI_Wakeup(%d,)";
inline constexpr std::uint16_t kExtiTempcos = 0x0907;  // no sender
inline constexpr char kExtiTempcosTrace[] = "EXTI_Tempcos(%d,)";
// The first ZEX version that answers EXTI_Multi3.
inline constexpr std::uint16_t kFirstMulti3Version = 0x0103;

// Trunk (CO line) information group (0x04).
inline constexpr std::uint16_t kTrkiAsc = 0x0401;
inline constexpr char kTrkiAscTrace[] = "TRKI_Asc:%d,";
inline constexpr std::uint16_t kTrkiZexState = 0x0402;
inline constexpr char kTrkiZexStateTrace[] = "TRKI_ZexState:%d,";
inline constexpr std::uint16_t kTrkiCallerId = 0x0403;
inline constexpr char kTrkiCallerIdTrace[] = "TRKI_CallerID:%d,";
inline constexpr std::uint16_t kTrkiConame = 0x0404;  // CO name index
inline constexpr char kTrkiConameTrace[] = "TRKI_Coname:%d,";
inline constexpr std::uint16_t kTrkiConamebin = 0x0405;  // packed
inline constexpr char kTrkiConamebinTrace[] = "TRKI_Conamebin:";

// Dynamic button group (0x05): sequence number, then the argument.
inline constexpr std::uint16_t kDynbtnDss = 0x0502;
inline constexpr char kDynbtnDssTrace[] = "DYNBTN_DSS:%d,%d,";
inline constexpr std::uint16_t kDynbtnDls = 0x0503;
inline constexpr char kDynbtnDlsTrace[] = "DYNBTN_DLS:%d,%d,";
inline constexpr std::uint16_t kDynbtnCoGrp = 0x0504;  // no sender
inline constexpr char kDynbtnCoGrpTrace[] = "DYNBTN_CoGrp:%d,%d,";
inline constexpr std::uint16_t kDynbtnGeneral = 0x0505;
inline constexpr char kDynbtnGeneralTrace[] = "DYNBTN_General:%d,%s,";
// Functions of DYNBTN_General and their trace names.
inline constexpr int kDynbtnLoop = 0;
inline constexpr int kDynbtnIntrusion = 1;
inline constexpr const char* kDynbtnFunctionNames[] = {"LOOP", "Intrusion"};

// Administration group (0x06).
inline constexpr std::uint16_t kAdmStaNo = 0x0601;  // station index, number (16 bits)
inline constexpr char kAdmStaNoTrace[] = "ADM_StaNo:%d,%4x.";

// Event group (0x07): index, then three event bytes.
inline constexpr std::uint16_t kEvtExt = 0x0701;  // no sender
inline constexpr char kEvtExtTrace[] = "EVT_Ext:%d,%02x.%02x.%02x";
inline constexpr std::uint16_t kEvtTrk = 0x0702;
inline constexpr char kEvtTrkTrace[] = "EVT_Trk:%d,%02x.%02x.%02x";

// Attendant information group (0x09).
inline constexpr std::uint16_t kAtdiDayNight = 0x0901;
inline constexpr char kAtdiDayNightTrace[] = "ATDI_DayNight";
inline constexpr std::uint16_t kAtdiBgm = 0x0902;
inline constexpr char kAtdiBgmTrace[] = "ATDI_BGM";
inline constexpr std::uint16_t kAtdiExtWakeup = 0x0903;
inline constexpr char kAtdiExtWakeupTrace[] = "ATDI_ExtWakeup:%d,";
inline constexpr std::uint16_t kAtdiExtTempCos = 0x0904;
inline constexpr char kAtdiExtTempCosTrace[] = "ATDI_ExtTempCos:%d,";

// Speed bin group (0x0A).
inline constexpr std::uint16_t kSpdiReq = 0x0A01;  // bin number (16 bits)
inline constexpr char kSpdiReqTrace[] = "SPDI_Req:%d,";
inline constexpr std::uint16_t kSpdiWrite = 0x0A02;  // layout in MessageBuilder::spdi_write
inline constexpr char kSpdiWriteTrace[] = "SPDI_Write:%d,%s:%s:%s";

// System control group (0x0B).
inline constexpr std::uint16_t kSctlRestartExt = 0x0B01;
inline constexpr char kSctlRestartExtTrace[] = "SCTL_RestartExt:%d,";
inline constexpr std::uint16_t kSctlRestartTrk = 0x0B02;
inline constexpr char kSctlRestartTrkTrace[] = "SCTL_RestartTrk:%d,";
inline constexpr std::uint16_t kSctlLcdDaytime = 0x0B03;
inline constexpr char kSctlLcdDaytimeTrace[] = "SCTL_LcdDaytime";

// Keyset and feature messages: one header byte.
inline constexpr std::uint8_t kMySingleDudiEvent = 0x80;                        // one key code
inline constexpr char kMySingleDudiEventTrace[] = "MY_SINGLE_DUDI_EVENT:%2x.";  // level 5
inline constexpr std::uint8_t kMyMultipleDudiEvent = 0x81;  // count n, n key codes
inline constexpr char kMyMultipleDudiEventTrace[] = "MY_MULTIPLE_DUDI_EVENT:";  // level 5
inline constexpr std::uint8_t kFeatureEvt = 0x82;  // feature, parameter
inline constexpr char kFeatureEvtTrace[] = "FeatureEvt:%d,";

// Keys in one MY_MULTIPLE_DUDI_EVENT: the payload less the header and count.
inline constexpr std::size_t kMaxKeysPerMessage = kMaxPayload - 2;

}  // namespace orvel::link::outgoing

#pragma once

// Message codes on the ZEX line, as the ZEX sees them. A message starts with a
// 16-bit code (high byte below 0x80, the group) or with one header byte of
// 0x80 or more; multi-byte values are big-endian. Codes of answers often equal
// the code of the request they answer.

#include <cstdint>

namespace orvel::zexsim::code {

// Requests from the attendant console.
inline constexpr std::uint16_t kLogOnReq = 0x0002;
inline constexpr std::uint16_t kLogOffReq = 0x0003;
inline constexpr std::uint16_t kLogStateReq = 0x0005;
inline constexpr std::uint16_t kKeepAlive = 0x0006;
inline constexpr std::uint16_t kLogVersionReq = 0x0008;
inline constexpr std::uint16_t kLogPacketMissAck = 0x000A;
inline constexpr std::uint16_t kLogCommand = 0x000B;
inline constexpr std::uint16_t kLogLifeTime = 0x000C;
inline constexpr std::uint16_t kSysiExtNumsReq = 0x0101;
inline constexpr std::uint16_t kSysiTrkNumsReq = 0x0102;
inline constexpr std::uint16_t kZexParaTrkBaseNumber = 0x0104;
inline constexpr std::uint16_t kSysiMyId = 0x0105;
inline constexpr std::uint16_t kSysiMpbVerS = 0x0107;
inline constexpr std::uint16_t kSysiMpbVerL = 0x0108;
inline constexpr std::uint16_t kSysiMpbNation = 0x0109;
inline constexpr std::uint16_t kSysiCoNameNum = 0x010A;
inline constexpr std::uint16_t kIntPageNum = 0x010B;
inline constexpr std::uint16_t kSysiSysSpdRange = 0x010C;
inline constexpr std::uint16_t kSysiZexTime = 0x010D;
inline constexpr std::uint16_t kZexParaStatusClear = 0x0201;
inline constexpr std::uint16_t kZexParaStatusTime = 0x0202;
inline constexpr std::uint16_t kExtiAsc = 0x0301;
inline constexpr std::uint16_t kExtiZexState = 0x0302;
inline constexpr std::uint16_t kExtiNumber = 0x0303;
inline constexpr std::uint16_t kExtiName = 0x0304;
inline constexpr std::uint16_t kExtiMulti1 = 0x0305;
inline constexpr std::uint16_t kExtiMulti2 = 0x0308;
inline constexpr std::uint16_t kExtiMulti3 = 0x0309;
inline constexpr std::uint16_t kTrkiAsc = 0x0401;
inline constexpr std::uint16_t kTrkiZexState = 0x0402;
inline constexpr std::uint16_t kTrkiCallerId = 0x0403;
inline constexpr std::uint16_t kTrkiCoName = 0x0404;
inline constexpr std::uint16_t kTrkiCoNameBin = 0x0405;
inline constexpr std::uint16_t kDynBtnDss = 0x0502;
inline constexpr std::uint16_t kDynBtnDls = 0x0503;
inline constexpr std::uint16_t kDynBtnCoGrp = 0x0504;
inline constexpr std::uint16_t kDynBtnGeneral = 0x0505;
inline constexpr std::uint16_t kAdmStaNo = 0x0601;
inline constexpr std::uint16_t kEvtExt = 0x0701;
inline constexpr std::uint16_t kEvtTrk = 0x0702;
inline constexpr std::uint16_t kAtdiDayNight = 0x0901;
inline constexpr std::uint16_t kAtdiBgm = 0x0902;
inline constexpr std::uint16_t kAtdiExtWakeup = 0x0903;
inline constexpr std::uint16_t kAtdiExtTempCos = 0x0904;
inline constexpr std::uint16_t kExtiWakeup = 0x0906;
inline constexpr std::uint16_t kExtiTempCos = 0x0907;
inline constexpr std::uint16_t kSpdiReq = 0x0A01;
inline constexpr std::uint16_t kSpdiWrite = 0x0A02;
inline constexpr std::uint16_t kSctlRestartExt = 0x0B01;
inline constexpr std::uint16_t kSctlRestartTrk = 0x0B02;
inline constexpr std::uint16_t kSctlLcdDaytime = 0x0B03;
inline constexpr std::uint8_t kSingleKeyEvent = 0x80;    // MY_SINGLE_DUDI_EVENT: key code
inline constexpr std::uint8_t kMultipleKeyEvent = 0x81;  // MY_MULTIPLE_DUDI_EVENT: count, keys
inline constexpr std::uint8_t kFeatureEvent = 0x82;      // FeatureEvt: feature, parameter

// Answers and reports of the ZEX.
inline constexpr std::uint16_t kLogOnAck = 0x0001;
inline constexpr std::uint16_t kLogOnNak = 0x0002;
inline constexpr std::uint16_t kLogOffAck = 0x0003;
inline constexpr std::uint16_t kLogOffNak = 0x0004;
inline constexpr std::uint16_t kLogOnState = 0x0006;
inline constexpr std::uint16_t kLogOffState = 0x0007;
inline constexpr std::uint16_t kLogVersion = 0x0008;
inline constexpr std::uint16_t kLogPacketMissRep = 0x0009;
inline constexpr std::uint16_t kSysiExtNums = 0x0101;
inline constexpr std::uint16_t kSysiTrkNums = 0x0102;
inline constexpr std::uint16_t kTrkBaseNumber = 0x0104;
inline constexpr std::uint16_t kSysiIntPageNum = 0x010B;
inline constexpr std::uint16_t kSpdiSysRange = 0x010C;
inline constexpr std::uint16_t kAdmEnable = 0x0601;
inline constexpr std::uint16_t kAdmDisable = 0x0602;
inline constexpr std::uint16_t kAdmSuccess = 0x0603;
inline constexpr std::uint16_t kAdmFail = 0x0604;
inline constexpr std::uint16_t kAdmInvalidStaNo = 0x0605;
inline constexpr std::uint16_t kMyiIcmRingStart = 0x0801;
inline constexpr std::uint16_t kMyiIcmRingStop = 0x0802;
inline constexpr std::uint16_t kMyiCoRingStart = 0x0803;
inline constexpr std::uint16_t kMyiCoRingStop = 0x0804;
inline constexpr std::uint16_t kSpdiEmpty = 0x0A01;
inline constexpr std::uint16_t kSpdiRep = 0x0A02;
inline constexpr std::uint8_t kKeysetCommand = 0x82;  // command, a, b
inline constexpr std::uint8_t kStationStates = 0x83;  // n, pairs (index, state)
inline constexpr std::uint8_t kTrunkStates = 0x84;    // n, pairs (index, state)
inline constexpr std::uint8_t kOwnState = 0x85;       // state character, value
inline constexpr std::uint8_t kDebugText = 0x86;      // n, characters

}  // namespace orvel::zexsim::code

namespace orvel::zexsim {

// State bytes of stations and CO lines, reported unchanged to the console.
namespace state {
inline constexpr std::uint8_t kInvalid = 0x01;
inline constexpr std::uint8_t kBusy = 0x10;
inline constexpr std::uint8_t kHold = 0x11;
inline constexpr std::uint8_t kRing = 0x12;
inline constexpr std::uint8_t kStaIdle = 0x40;
inline constexpr std::uint8_t kStaIdleDnd = 0x41;
inline constexpr std::uint8_t kStaIdleRing = 0x42;
inline constexpr std::uint8_t kStaIcm = 0x43;
inline constexpr std::uint8_t kStaCol = 0x44;
inline constexpr std::uint8_t kStaPgm = 0x45;
inline constexpr std::uint8_t kCoIdle = 0x80;
inline constexpr std::uint8_t kCoHoldRecall = 0x81;
inline constexpr std::uint8_t kCoHoldAtdRecall = 0x82;
inline constexpr std::uint8_t kCoIdleDisabled = 0x83;
}  // namespace state

// Ring kinds of MYI_CoRingStart.
namespace ring_kind {
inline constexpr std::uint8_t kStop = 0;
inline constexpr std::uint8_t kIncoming = 1;
inline constexpr std::uint8_t kTransfer = 2;
inline constexpr std::uint8_t kRecall = 3;
inline constexpr std::uint8_t kAttendantRecall = 4;
}  // namespace ring_kind

// ASC kinds: what a station or CO line is connected to.
namespace asc {
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kStation = 1;
inline constexpr std::uint8_t kCoLine = 2;
inline constexpr std::uint8_t kVoiceUnit = 3;
}  // namespace asc

// Speed-bin destination kinds.
namespace bin_kind {
inline constexpr std::uint8_t kPlain = 0;
inline constexpr std::uint8_t kCoLine = 1;
inline constexpr std::uint8_t kCoGroup = 2;
}  // namespace bin_kind

// Attendant keyset key codes.
namespace key {
inline constexpr std::uint8_t kDigit1 = 0x90;  // 0x90..0x98 are 1..9
inline constexpr std::uint8_t kDigit0 = 0x99;
inline constexpr std::uint8_t kStar = 0x9A;
inline constexpr std::uint8_t kHash = 0x9B;
inline constexpr std::uint8_t kRedial = 0x62;
inline constexpr std::uint8_t kTransfer = 0x63;
inline constexpr std::uint8_t kSpeed = 0x64;
inline constexpr std::uint8_t kConference = 0x65;
inline constexpr std::uint8_t kCallback = 0x66;
inline constexpr std::uint8_t kMute = 0x67;
inline constexpr std::uint8_t kDnd = 0x68;
inline constexpr std::uint8_t kFlash = 0x69;
inline constexpr std::uint8_t kIntercom = 0x6A;
inline constexpr std::uint8_t kMonitor = 0x6B;
inline constexpr std::uint8_t kHold = 0x6C;
inline constexpr std::uint8_t kFlexibleFirst = 0x20;  // flexible keys 1..24: 0x20..0x37
inline constexpr std::uint8_t kFlexibleLast = 0x37;
}  // namespace key

// Attendant keyset lamp numbers (flexible key n has lamp n).
namespace lamp {
inline constexpr int kRedial = 25;
inline constexpr int kTransfer = 26;
inline constexpr int kConference = 27;
inline constexpr int kCallback = 28;
inline constexpr int kMute = 29;
inline constexpr int kDnd = 30;
inline constexpr int kIntercom = 31;
inline constexpr int kMonitor = 32;
inline constexpr int kHold = 33;
inline constexpr int kCount = 33;
}  // namespace lamp

// Lamp blink patterns.
namespace pattern {
inline constexpr std::uint8_t kOff = 0;
inline constexpr std::uint8_t kOn = 1;
inline constexpr std::uint8_t kSlowBlink = 3;  // 500 ms steps
inline constexpr std::uint8_t kFastBlink = 5;  // 125 ms steps
inline constexpr std::uint8_t kFlash = 10;     // 250 ms steps
inline constexpr std::uint8_t kWink = 4;       // 250 ms, long-short
}  // namespace pattern

}  // namespace orvel::zexsim

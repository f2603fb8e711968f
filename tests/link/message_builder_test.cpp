/*
 * Tests that each MessageBuilder call offers the expected bytes to a PacketSender and posts the
 * expected trace line through Trace to a TraceSink. Rig wires a fake UI poster, a trace with a
 * fixed clock, a recording sender and the builder, and trace lines only reach the view once the
 * poster is drained. The tests cover failed sends, log-on and log-off wait timers, hex dumps, raw
 * assembly, the shared dynamic button sequence, parameter range checks, gathering of packed
 * requests into shared packets, the version-dependent station request, speed bin layout and the
 * send hook.
 */
#include "link/message_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/fake/fake_ui_poster.h"

namespace orvel::link {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A constant time gives every trace line a prefix of the same width, so Lines can cut it off by
// length.
std::int64_t fixed_seconds() { return 1'700'012'345; }

// Records every payload offered to it; refuses them while `fail` is set.
struct RecordingSender : PacketSender {
  std::vector<Bytes> packets;
  bool fail = false;
  // The bytes are recorded even when the send is refused, so the failure tests can still check
  // exactly what was offered.
  bool send_packet(const std::uint8_t* bytes, std::size_t count) override {
    packets.emplace_back(bytes, bytes + count);
    return !fail;
  }
};

struct Line {
  int level;
  std::string text;  // without the time and mark
  bool operator==(const Line&) const = default;
};

struct Lines : TraceSink {
  std::vector<Line> lines;
  void trace_line(int level, const std::string& line) override {
    // Cutting nine characters leaves only the message text, which is what each Case's trace string
    // holds.
    lines.push_back({level, line.substr(9)});  // "2345[S..]"
  }
};

// A builder with a recording sender and an open trace view that shows every
// level.
struct Rig {
  platform::FakeUiPoster poster;
  // Trace delivers lines through the poster, so the view sees nothing until lines() drains it.
  Trace trace{poster, &fixed_seconds};
  RecordingSender sender;
  // Declared after sender and trace, so both are constructed before the builder and destroyed
  // after it.
  MessageBuilder builder{sender, trace};
  Lines view;
  int sends_seen = 0;
  std::vector<std::pair<int, int>> waits;

  Rig() {
    trace.attach(&view);
    // The DUDI cases expect their lines at kTraceKeysetEvent, and this switch lets those lines
    // through.
    trace.keyset_events = true;
    // The hook checks that the packet count still equals the sends seen so far, which proves it
    // runs exactly once per send and before send_packet records the bytes.
    builder.set_on_send([this] {
      // The hook runs before the bytes leave.
      EXPECT_EQ(sender.packets.size(), static_cast<std::size_t>(sends_seen));
      ++sends_seen;
    });
    // Each requested wait is recorded as a (timer id, milliseconds) pair for
    // LogOnAndLogOffRequestsAskForTheirWaitTimers.
    builder.set_on_wait([this](int id, int ms) { waits.emplace_back(id, ms); });
  }
  // The view is detached in the destructor body, before any member is destroyed, so the trace
  // never holds a pointer to a destroyed view.
  ~Rig() { trace.detach(&view); }

  // Draining first runs the posted trace calls, so the returned lines include everything traced so
  // far.
  std::vector<Line> lines() {
    poster.drain();
    return view.lines;
  }
};

// One message case: `send` returns the builder's result, `bytes` is the single packet expected and
// `level` is the trace level the line must carry.
struct Case {
  const char* name;
  std::function<bool(MessageBuilder&)> send;
  Bytes bytes;
  const char* trace;  // nullptr: no trace line
  int level = kTraceSent;
};

// Built once and shared by the first two tests.
const std::vector<Case>& every_message() {
  using B = MessageBuilder;
  // Numbers appear in hex in some traces and in decimal in others: statustime(30, 2, 60) traces
  // "1e", " 2" and "3c", each padded to two characters, and ADM_StaNo 0x0201 traces " 201". Packed
  // requests trace three-digit decimals ("005,"). Every DYNBTN packet carries 45 as its third
  // byte, because each Rig starts a fresh sequence.
  static const std::vector<Case> cases = {
      {"LOG_ON_REQ", &B::log_on_req, {0x00, 0x02}, "LOG_ON_REQ"},
      {"LOG_OFF_REQ", &B::log_off_req, {0x00, 0x03}, "LOG_OFF_REQ"},
      {"LOG_STATE_REQ", &B::log_state_req, {0x00, 0x05}, "LOG_STATE_REQ"},
      {"keep-alive", &B::keep_alive, {0x00, 0x06}, nullptr},
      {"LOG_VersionReq", &B::log_version_req, {0x00, 0x08}, "LOG_VersionReq"},
      {"LOG_PacketmissAck", &B::log_packetmiss_ack, {0x00, 0x0A}, "LOG_PacketmissAck"},
      {"LOG_Command", &B::log_command, {0x00, 0x0B}, "LOG_Command"},
      {"LOG_LifeTime", &B::log_life_time, {0x00, 0x0C}, "LOG_LifeTime"},
      {"SYSI_EXTNUMS_REQ", &B::sysi_extnums_req, {0x01, 0x01}, "SYSI_EXTNUMS_REQ"},
      {"SYSI_TRKNUMS_REQ", &B::sysi_trknums_req, {0x01, 0x02}, "SYSI_TRKNUMS_REQ"},
      {"ZEXPARA_TrkBaseNumber", &B::zexpara_trk_base_number, {0x01, 0x04}, "ZEXPARA_TrkBaseNumber"},
      {"SYSI_MyID", &B::sysi_my_id, {0x01, 0x05}, "SYSI_MyID"},
      {"SYSI_MpbVerS", &B::sysi_mpb_ver_s, {0x01, 0x07}, "SYSI_MpbVerS"},
      {"SYSI_MpbVerL", &B::sysi_mpb_ver_l, {0x01, 0x08}, "SYSI_MpbVerL"},
      {"SYSI_MpbNation", &B::sysi_mpb_nation, {0x01, 0x09}, "SYSI_MpbNation"},
      {"SYSI_CoNameNum", &B::sysi_co_name_num, {0x01, 0x0A}, "SYSI_CoNameNum"},
      {"IntPageNum", &B::int_page_num, {0x01, 0x0B}, "IntPageNum"},
      {"SYSI_Sysspdrange", &B::sysi_sysspdrange, {0x01, 0x0C}, "SYSI_Sysspdrange"},
      {"SYSI_ZexTime", &B::sysi_zex_time, {0x01, 0x0D}, "SYSI_ZexTime"},
      {"ZEXPARA_STATUSCLEAR", &B::zexpara_statusclear, {0x02, 0x01}, "ZEXPARA_STATUSCLEAR"},
      {"ZEXPARA_STATUSTIME",
       [](B& b) { return b.zexpara_statustime(5, 1, 9); },
       {0x02, 0x02, 0x05, 0x01, 0x09},
       "ZEXPARA_STATUSTIME:period: 5.min 1.max 9."},
      {"ZEXPARA_STATUSTIME hex",
       [](B& b) { return b.zexpara_statustime(30, 2, 60); },
       {0x02, 0x02, 0x1E, 0x02, 0x3C},
       "ZEXPARA_STATUSTIME:period:1e.min 2.max3c."},
      {"EXTI_Asc", [](B& b) { return b.exti_asc(7); }, {0x03, 0x01, 0x07}, "EXTI_Asc:7,"},
      {"EXTI_ZexState",
       [](B& b) { return b.exti_zex_state(8); },
       {0x03, 0x02, 0x08},
       "EXTI_ZexState:8,"},
      {"EXTI_Number",
       [](B& b) { return b.exti_number(255); },
       {0x03, 0x03, 0xFF},
       "EXTI_Number:255,"},
      {"EXTI_Name", [](B& b) { return b.exti_name(10); }, {0x03, 0x04, 0x0A}, "EXTI_Name:10,"},
      {"EXTI_Multi1",
       [](B& b) { return b.exti_multi(5, true); },
       {0x03, 0x05, 0x05},
       "EXTI_Multi1:005,"},
      {"EXTI_Multi2",
       [](B& b) { return b.exti_multi2(11); },
       {0x03, 0x08, 0x0B},
       "EXTI_Multi2(11,)"},
      {"EXTI_Multi3",
       [](B& b) {
         // Version 0x0103 switches the packed station request to code 0x09 and the name
         // EXTI_Multi3.
         b.set_zex_version(0x0103);
         return b.exti_multi(123, true);
       },
       {0x03, 0x09, 0x7B},
       "EXTI_Multi3:123,"},
      {"EXTI_Wakeup",
       [](B& b) { return b.exti_wakeup(12); },
       {0x09, 0x06, 0x0C},
       "EXTI_Wakeup(12,)"},
      {"EXTI_Tempcos",
       [](B& b) { return b.exti_tempcos(13); },
       {0x09, 0x07, 0x0D},
       "EXTI_Tempcos(13,)"},
      {"TRKI_Asc", [](B& b) { return b.trki_asc(1); }, {0x04, 0x01, 0x01}, "TRKI_Asc:1,"},
      {"TRKI_ZexState",
       [](B& b) { return b.trki_zex_state(2); },
       {0x04, 0x02, 0x02},
       "TRKI_ZexState:2,"},
      {"TRKI_CallerID",
       [](B& b) { return b.trki_caller_id(3); },
       {0x04, 0x03, 0x03},
       "TRKI_CallerID:3,"},
      {"TRKI_Coname", [](B& b) { return b.trki_coname(4); }, {0x04, 0x04, 0x04}, "TRKI_Coname:4,"},
      {"TRKI_Conamebin",
       [](B& b) { return b.trki_conamebin(200, true); },
       {0x04, 0x05, 0xC8},
       "TRKI_Conamebin:200,"},
      {"DYNBTN_DSS",
       [](B& b) { return b.dynbtn_dss(7); },
       {0x05, 0x02, 45, 0x07},
       "DYNBTN_DSS:45,7,"},
      {"DYNBTN_DLS",
       [](B& b) { return b.dynbtn_dls(3); },
       {0x05, 0x03, 45, 0x03},
       "DYNBTN_DLS:45,3,"},
      {"DYNBTN_CoGrp",
       [](B& b) { return b.dynbtn_co_grp(2); },
       {0x05, 0x04, 45, 0x02},
       "DYNBTN_CoGrp:45,2,"},
      {"DYNBTN_General LOOP",
       [](B& b) { return b.dynbtn_general(outgoing::kDynbtnLoop); },
       {0x05, 0x05, 45, 0x00},
       "DYNBTN_General:45,LOOP,"},
      {"DYNBTN_General Intrusion",
       [](B& b) { return b.dynbtn_general(outgoing::kDynbtnIntrusion); },
       {0x05, 0x05, 45, 0x01},
       "DYNBTN_General:45,Intrusion,"},
      {"ADM_StaNo",
       [](B& b) { return b.adm_sta_no(4, 0x2010); },
       {0x06, 0x01, 0x04, 0x20, 0x10},
       "ADM_StaNo:4,2010."},
      {"ADM_StaNo short",
       [](B& b) { return b.adm_sta_no(4, 0x0201); },
       {0x06, 0x01, 0x04, 0x02, 0x01},
       "ADM_StaNo:4, 201."},
      {"EVT_Ext",
       [](B& b) { return b.evt_ext(5, 0x01, 0x2A, 0xFF); },
       {0x07, 0x01, 0x05, 0x01, 0x2A, 0xFF},
       "EVT_Ext:5,01.2a.ff"},
      {"EVT_Trk",
       [](B& b) { return b.evt_trk(6, 0x00, 0x10, 0x0B); },
       {0x07, 0x02, 0x06, 0x00, 0x10, 0x0B},
       "EVT_Trk:6,00.10.0b"},
      {"ATDI_DayNight", &B::atdi_day_night, {0x09, 0x01}, "ATDI_DayNight"},
      {"ATDI_BGM", &B::atdi_bgm, {0x09, 0x02}, "ATDI_BGM"},
      {"ATDI_ExtWakeup",
       [](B& b) { return b.atdi_ext_wakeup(3); },
       {0x09, 0x03, 0x03},
       "ATDI_ExtWakeup:3,"},
      {"ATDI_ExtTempCos",
       [](B& b) { return b.atdi_ext_temp_cos(9); },
       {0x09, 0x04, 0x09},
       "ATDI_ExtTempCos:9,"},
      {"SPDI_Req", [](B& b) { return b.spdi_req(300); }, {0x0A, 0x01, 0x01, 0x2C}, "SPDI_Req:300,"},
      {"SPDI_Write",
       [](B& b) { return b.spdi_write(300, SpeedBinTarget::kCoLine, 0, "0123", "AB"); },
       {0x0A, 0x02, 0x09, 0x01, 0x2C, 0x01, 0x00, 0xA1, 0x23, 0x00, 0x41, 0x42},
       "SPDI_Write:300,Line01,:0123:AB"},
      {"SCTL_RestartExt",
       [](B& b) { return b.sctl_restart_ext(9); },
       {0x0B, 0x01, 0x09},
       "SCTL_RestartExt:9,"},
      {"SCTL_RestartTrk",
       [](B& b) { return b.sctl_restart_trk(2); },
       {0x0B, 0x02, 0x02},
       "SCTL_RestartTrk:2,"},
      {"SCTL_LcdDaytime", &B::sctl_lcd_daytime, {0x0B, 0x03}, "SCTL_LcdDaytime"},
      {"MY_SINGLE_DUDI_EVENT",
       [](B& b) { return b.my_single_dudi_event(0x90); },
       {0x80, 0x90},
       "MY_SINGLE_DUDI_EVENT:90.",
       kTraceKeysetEvent},
      {"MY_SINGLE_DUDI_EVENT small",
       [](B& b) { return b.my_single_dudi_event(0x05); },
       {0x80, 0x05},
       "MY_SINGLE_DUDI_EVENT: 5.",
       kTraceKeysetEvent},
      {"MY_MULTIPLE_DUDI_EVENT",
       [](B& b) {
         // The packet repeats the key bytes after a count byte, 0x02 here.
         const Bytes keys = {0x63, 0x9B};
         return b.my_multiple_dudi_event(keys);
       },
       {0x81, 0x02, 0x63, 0x9B},
       "MY_MULTIPLE_DUDI_EVENT:63.9b.",
       kTraceKeysetEvent},
      {"FeatureEvt", [](B& b) { return b.feature_evt(3, 1); }, {0x82, 0x03, 0x01}, "FeatureEvt:3,"},
  };
  return cases;
}

// Each case must give one packet with exactly its bytes, one hook call, an empty builder
// afterwards, and its trace line. Keep-alive must give no line at all.
TEST(MessageBuilder, EveryMessageHasItsBytesAndTraceLine) {
  for (const Case& c : every_message()) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // The packed requests pass true, which sends them at once, so they also give a single packet.
    EXPECT_TRUE(c.send(rig.builder));
    ASSERT_EQ(rig.sender.packets.size(), 1u);
    EXPECT_EQ(rig.sender.packets[0], c.bytes);
    EXPECT_EQ(rig.sends_seen, 1);
    EXPECT_EQ(rig.builder.length(), 0u);
    std::vector<Line> expected;
    if (c.trace) expected.push_back({c.level, c.trace});
    EXPECT_EQ(rig.lines(), expected);
  }
}

// A refused send still offers the full message once, returns false and leaves neither the raw
// buffer nor the packed buffer holding anything.
TEST(MessageBuilder, AFailedSendIsReportedAndLeavesTheBuilderEmpty) {
  for (const Case& c : every_message()) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.sender.fail = true;
    EXPECT_FALSE(c.send(rig.builder));
    ASSERT_EQ(rig.sender.packets.size(), 1u);
    EXPECT_EQ(rig.sender.packets[0], c.bytes);
    EXPECT_EQ(rig.builder.length(), 0u);
    // For the packed cases this shows the gathered bytes are dropped along with the failed packet.
    EXPECT_EQ(rig.builder.packed_length(), 0u);
    // Nothing of the failed message rides along with the next one.
    rig.sender.fail = false;
    EXPECT_TRUE(rig.builder.log_state_req());
    // Exactly 00 05, with no leftover bytes of the failed case in front.
    EXPECT_EQ(rig.sender.packets.back(), (Bytes{0x00, 0x05}));
  }
}

// LOG_Command and LOG_ON_REQ each ask for kWaitLogOn at 3000 ms and LOG_OFF_REQ asks for
// kWaitLogOff at 1000 ms. LOG_STATE_REQ and keep-alive ask for nothing.
TEST(MessageBuilder, LogOnAndLogOffRequestsAskForTheirWaitTimers) {
  using B = MessageBuilder;
  const struct {
    const char* name;
    bool (B::*send)();
    std::vector<std::pair<int, int>> waits;
  } cases[] = {
      {"LOG_Command", &B::log_command, {{B::kWaitLogOn, 3000}}},
      {"LOG_ON_REQ", &B::log_on_req, {{B::kWaitLogOn, 3000}}},
      {"LOG_OFF_REQ", &B::log_off_req, {{B::kWaitLogOff, 1000}}},
      {"LOG_STATE_REQ", &B::log_state_req, {}},
      {"keep-alive", &B::keep_alive, {}},
  };
  for (const auto& c : cases) {
    // The same waits are expected when the send fails, so the request for the timer does not
    // depend on the send succeeding.
    for (const bool fail : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fail ? " failing" : ""));
      Rig rig;
      rig.sender.fail = fail;
      (rig.builder.*c.send)();
      EXPECT_EQ(rig.waits, c.waits);
    }
  }
}

// Before dump_sent is set, a named message traces only its name. Afterwards a named message traces
// its name and then a hex dump, and a raw send() traces only the dump. Each byte is written as two
// hex digits followed by a dot.
TEST(MessageBuilder, TheDumpFollowsTheNameWhileItsSwitchIsOn) {
  Rig rig;
  rig.builder.log_state_req();
  rig.trace.dump_sent = true;
  rig.builder.append(0xAB);
  // append16 puts the high byte first: 0x0A02 gives 0a 02.
  rig.builder.append16(0x0A02);
  rig.builder.send();
  rig.builder.log_state_req();
  const std::vector<Line> expected = {{kTraceSent, "LOG_STATE_REQ"},
                                      {kTraceSent, "ab.0a.02."},
                                      {kTraceSent, "LOG_STATE_REQ"},
                                      {kTraceSent, "00.05."}};
  EXPECT_EQ(rig.lines(), expected);
}

// With no view attached nothing is posted, even with the dump switched on and for keyset events,
// yet all three messages are still sent.
TEST(MessageBuilder, WithoutATraceViewNothingIsPosted) {
  Rig rig;
  rig.trace.detach(&rig.view);
  rig.trace.dump_sent = true;
  rig.builder.log_state_req();
  rig.builder.exti_multi(1, true);
  const Bytes keys = {0x90};
  rig.builder.my_multiple_dudi_event(keys);
  EXPECT_EQ(rig.poster.pending(), 0u);
  EXPECT_EQ(rig.sender.packets.size(), 3u);
}

// Raw assembly: append16(0x0A02), then 00 and 7F, then set_at(2, 5) gives 0A 02 05 7F. Index 4
// equals the length, so it throws out_of_range. send() empties the buffer and clear() drops the 01
// before it is sent.
TEST(MessageBuilder, RawBytesAreAssembledAndSentInOrder) {
  Rig rig;
  MessageBuilder& b = rig.builder;
  b.append16(0x0A02);
  b.append(0x00);
  b.append(0x7F);
  b.set_at(2, 0x05);
  EXPECT_EQ(b.length(), 4u);
  EXPECT_EQ(b.at(0), 0x0A);
  EXPECT_EQ(b.at(2), 0x05);
  EXPECT_THROW(b.set_at(4, 0), std::out_of_range);
  EXPECT_TRUE(b.send());
  EXPECT_EQ(b.length(), 0u);
  b.append(0x01);
  b.clear();
  b.append(0x02);
  EXPECT_TRUE(b.send());
  const std::vector<Bytes> expected = {{0x0A, 0x02, 0x05, 0x7F}, {0x02}};
  EXPECT_EQ(rig.sender.packets, expected);
  EXPECT_EQ(rig.sends_seen, 2);
}

// Each accepted button message takes the next number, starting at 45, and the number after 47 is
// 44. dynbtn_general accepts kDynbtnLoop and kDynbtnIntrusion but refuses 2 and -1, and a refused
// call leaves the sequence where it was.
TEST(MessageBuilder, DynamicButtonsShareOneSequenceThatWrapsTo44) {
  Rig rig;
  MessageBuilder& b = rig.builder;
  b.dynbtn_dss(1);
  b.dynbtn_dls(2);
  EXPECT_FALSE(b.dynbtn_general(2));  // refused: does not use up a number
  EXPECT_FALSE(b.dynbtn_general(-1));
  b.dynbtn_general(outgoing::kDynbtnLoop);
  b.dynbtn_co_grp(3);
  b.dynbtn_dss(4);
  b.dynbtn_dls(5);
  b.dynbtn_general(outgoing::kDynbtnIntrusion);
  std::vector<int> sequence;
  // The sequence number is the third byte of each button packet.
  for (const Bytes& p : rig.sender.packets) sequence.push_back(p.at(2));
  EXPECT_EQ(sequence, (std::vector<int>{45, 46, 47, 44, 45, 46, 47}));
}

// Each value lies just outside its field: a station of 256 or -1, a bin of 0x10000, no keys, or 62
// keys. Such a call must return false, send nothing, call no hook, trace nothing and gather
// nothing.
TEST(MessageBuilder, ParametersThatDoNotFitTheirFieldAreNotSent) {
  using B = MessageBuilder;
  const struct {
    const char* name;
    std::function<bool(B&)> send;
  } cases[] = {
      {"station 256", [](B& b) { return b.exti_asc(256); }},
      {"station -1", [](B& b) { return b.exti_number(-1); }},
      {"packed station", [](B& b) { return b.exti_multi(256, true); }},
      {"packed line", [](B& b) { return b.trki_conamebin(-1, true); }},
      {"button", [](B& b) { return b.dynbtn_dss(300); }},
      {"status time", [](B& b) { return b.zexpara_statustime(5, 256, 9); }},
      {"number change", [](B& b) { return b.adm_sta_no(256, 0x1000); }},
      {"event", [](B& b) { return b.evt_trk(999, 0, 0, 0); }},
      {"bin", [](B& b) { return b.spdi_req(0x10000); }},
      {"feature", [](B& b) { return b.feature_evt(1, 256); }},
      {"no keys", [](B& b) { return b.my_multiple_dudi_event({}); }},
      {"62 keys", [](B& b) { return b.my_multiple_dudi_event(Bytes(62, 0x90)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    EXPECT_FALSE(c.send(rig.builder));
    EXPECT_TRUE(rig.sender.packets.empty());
    EXPECT_EQ(rig.sends_seen, 0);
    EXPECT_TRUE(rig.lines().empty());
    EXPECT_EQ(rig.builder.packed_length(), 0u);
    // The dynamic button sequence is untouched.
    rig.builder.dynbtn_dss(0);
    EXPECT_EQ(rig.sender.packets.at(0).at(2), 45);
  }
}

// Packed requests take three bytes each, and 20 of them fill 60 bytes. The 21st does not fit, so
// the twenty gathered go out first as one packet and the 21st follows alone because its flag is
// true. Until then nothing is sent.
TEST(MessageBuilder, TwentyOnePackedRequestsGoOutAsTwoPackets) {
  Rig rig;
  // Only the low 16 bits, 0x0200, count, and they are at least 0x0103, so code 0x09 is used.
  rig.builder.set_zex_version(0x00010200);
  for (int i = 0; i < 21; ++i) {
    EXPECT_TRUE(rig.builder.exti_multi(i * 12, i == 20));
    if (i < 20) {
      EXPECT_TRUE(rig.sender.packets.empty());
    }
  }
  ASSERT_EQ(rig.sender.packets.size(), 2u);
  ASSERT_EQ(rig.sender.packets[0].size(), 60u);
  // The 21st request, 20 × 12 = 240, alone.
  EXPECT_EQ(rig.sender.packets[1], (Bytes{0x03, 0x09, 240}));
  std::string first = "EXTI_Multi3:";
  for (int i = 0; i < 20; ++i) {
    const Bytes& p = rig.sender.packets[0];
    EXPECT_EQ(p[3 * i], 0x03);
    EXPECT_EQ(p[3 * i + 1], 0x09);
    EXPECT_EQ(p[3 * i + 2], i * 12);
    char index[8];
    // The trace lists each station as a three-digit zero-padded decimal followed by a comma, for
    // example "012,".
    std::snprintf(index, sizeof index, "%03d,", i * 12);
    first += index;
  }
  const std::vector<Line> expected = {{kTraceSent, first}, {kTraceSent, "EXTI_Multi3:240,"}};
  EXPECT_EQ(rig.lines(), expected);
  EXPECT_EQ(rig.builder.packed_length(), 0u);
}

// Low 16 bits of 0x0103 or more select code 0x09 and anything below selects 0x05. 0x00020102 has
// low bits 0x0102, so it gets 0x05 despite the higher upper half.
TEST(MessageBuilder, TheZexVersionChoosesTheStationRequest) {
  const struct {
    std::uint32_t version;
    std::uint8_t code;
  } cases[] = {
      {0x0000, 0x05}, {0x0102, 0x05},     {0x0103, 0x09},
      {0x0200, 0x09}, {0x00020102, 0x05},  // only the low 16 bits count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    Rig rig;
    rig.builder.set_zex_version(c.version);
    rig.builder.exti_multi(1, true);
    EXPECT_EQ(rig.sender.packets.at(0), (Bytes{0x03, c.code, 0x01}));
  }
}

// An unpacked message goes out at once without flushing the gathered stations. A packed request of
// another kind flushes the gathered stations before it is gathered. send_packed with nothing
// gathered returns true and sends nothing, and each packet gets one trace line listing its
// entries.
TEST(MessageBuilder, PackedRequestsWaitApartFromOtherMessages) {
  Rig rig;
  MessageBuilder& b = rig.builder;
  b.set_zex_version(0x0103);
  EXPECT_TRUE(b.send_packed());  // nothing gathered: nothing sent
  EXPECT_TRUE(b.exti_multi(1, false));
  EXPECT_TRUE(b.exti_multi(2, false));
  EXPECT_TRUE(b.log_state_req());           // goes out alone
  EXPECT_TRUE(b.trki_conamebin(3, false));  // another kind: the stations go first
  EXPECT_TRUE(b.trki_conamebin(4, false));
  // Two trunk requests of three bytes each are still gathered.
  EXPECT_EQ(b.packed_length(), 6u);
  EXPECT_TRUE(b.send_packed());
  const std::vector<Bytes> expected = {
      {0x00, 0x05}, {0x03, 0x09, 0x01, 0x03, 0x09, 0x02}, {0x04, 0x05, 0x03, 0x04, 0x05, 0x04}};
  EXPECT_EQ(rig.sender.packets, expected);
  const std::vector<Line> lines = {{kTraceSent, "LOG_STATE_REQ"},
                                   {kTraceSent, "EXTI_Multi3:001,002,"},
                                   {kTraceSent, "TRKI_Conamebin:003,004,"}};
  EXPECT_EQ(rig.lines(), lines);
}

// The 21st call flushes the first twenty, and when that send fails the call returns false. The new
// request itself is kept, so it goes out with request 21 in the next packet.
TEST(MessageBuilder, APackedRequestReportsAFailedSendOfEarlierRequests) {
  Rig rig;
  for (int i = 0; i < 20; ++i) rig.builder.trki_conamebin(i, false);
  rig.sender.fail = true;
  EXPECT_FALSE(rig.builder.trki_conamebin(20, false));  // the first twenty are lost
  rig.sender.fail = false;
  EXPECT_TRUE(rig.builder.trki_conamebin(21, true));
  ASSERT_EQ(rig.sender.packets.size(), 2u);
  EXPECT_EQ(rig.sender.packets[1], (Bytes{0x04, 0x05, 20, 0x04, 0x05, 21}));
}

TEST(MessageBuilder, SpeedBinWriteLayout) {
  const struct {
    const char* name;
    int bin;
    SpeedBinTarget kind;
    int number;
    const char* digits;
    const char* text;
    Bytes bytes;
    const char* trace;
  } cases[] = {
      {"odd digit count",
       200,
       SpeedBinTarget::kPlain,
       0,
       "123",
       "",
       {0x0A, 0x02, 0x07, 0x00, 0xC8, 0x00, 0x00, 0x12, 0x30, 0x00},
       "SPDI_Write:200,:123:"},
      {"every dial character to a group",
       201,
       SpeedBinTarget::kCoGroup,
       5,
       "*#PSF9",
       "X",
       {0x0A, 0x02, 0x09, 0x00, 0xC9, 0x02, 0x05, 0xBC, 0xDE, 0xF9, 0x00, 0x58},
       "SPDI_Write:201,Grp.05,:*#PSF9:X"},
      {"emptied bin",
       999,
       SpeedBinTarget::kPlain,
       255,
       "",
       "",
       {0x0A, 0x02, 0x05, 0x03, 0xE7, 0x00, 0xFF, 0x00},
       "SPDI_Write:999,::"},
      {"line 96",
       202,
       SpeedBinTarget::kCoLine,
       95,
       "0",
       "A B",
       {0x0A, 0x02, 0x09, 0x00, 0xCA, 0x01, 0x5F, 0xA0, 0x00, 0x41, 0x20, 0x42},
       "SPDI_Write:202,Line96,:0:A B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    EXPECT_TRUE(rig.builder.spdi_write(c.bin, c.kind, c.number, c.digits, c.text));
    ASSERT_EQ(rig.sender.packets.size(), 1u);
    EXPECT_EQ(rig.sender.packets[0], c.bytes);
    EXPECT_EQ(rig.lines(), (std::vector<Line>{{kTraceSent, c.trace}}));
  }
}

// Characters without a digit code (a hyphen, a lower-case p) and kind 3 are refused. Size: 3
// header bytes + 2 bin + 1 kind + 1 number + 12 digit bytes + 1 end byte + 43 text bytes = 63
// fills kMaxPayload exactly, and one more text byte is refused.
TEST(MessageBuilder, SpeedBinWriteRefusesWhatTheZexWouldMisread) {
  const std::string digits24(24, '5');
  const struct {
    const char* name;
    SpeedBinTarget kind;
    std::string digits;
    std::string text;
    bool sent;
  } cases[] = {
      // A digit code 0 would end the number at the ZEX.
      {"hyphen in the number", SpeedBinTarget::kPlain, "12-3", "", false},
      {"lower case in the number", SpeedBinTarget::kPlain, "12p3", "", false},
      {"unknown kind", static_cast<SpeedBinTarget>(3), "1", "", false},
      {"fills a frame", SpeedBinTarget::kPlain, digits24, std::string(43, 'N'), true},
      {"one byte over a frame", SpeedBinTarget::kPlain, digits24, std::string(44, 'N'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    EXPECT_EQ(rig.builder.spdi_write(300, c.kind, 0, c.digits, c.text), c.sent);
    EXPECT_EQ(rig.sender.packets.size(), c.sent ? 1u : 0u);
    if (c.sent) {
      EXPECT_EQ(rig.sender.packets[0].size(), outgoing::kMaxPayload);
      // The length byte counts everything after the three header bytes.
      EXPECT_EQ(rig.sender.packets[0][2], outgoing::kMaxPayload - 3);
    }
  }
}

// The count is 5: keep_alive gives 1, the unflushed exti_multi gives 0, the flushed one 1, the
// 62-character key string 2 and the failing log_off_req 1. So the hook also runs for refused sends
// and for each packet of a split key string.
TEST(MessageBuilder, TheSendHookRunsForEverySend) {
  Rig rig;
  MessageBuilder& b = rig.builder;
  b.keep_alive();
  b.exti_multi(1, false);
  b.exti_multi(2, true);
  b.send_key_string(std::string(62, '1'));
  rig.sender.fail = true;
  b.log_off_req();
  EXPECT_EQ(rig.sends_seen, 5);
  EXPECT_EQ(rig.sender.packets.size(), 5u);
}

}  // namespace
}  // namespace orvel::link

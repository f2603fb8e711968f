#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "link/message_codes.h"
#include "link/packet_sender.h"
#include "link/trace.h"

namespace orvel::link {

// Destination of a speed bin: the kind byte of SPDI_Write.
enum class SpeedBinTarget : std::uint8_t { kPlain = 0, kCoLine = 1, kCoGroup = 2 };

// Assembles the messages the console sends to the ZEX and sends them as the
// payload of one type-16 frame each. Every outgoing message has a named send
// operation here, called after its trace name (LOG_STATE_REQ ->
// log_state_req()); other parts pass parameters and never build bytes.
//
// A named operation writes its trace line (level 1 unless noted), appends its
// bytes to whatever the builder holds and sends. Each returns the result of
// the send: false when the packet could not be queued (main port closed, ring
// full) or when a parameter does not fit its field, in which case nothing is
// sent. A failed send is not retried.
//
// Indexes, counts and other one-byte parameters are taken as int and refused
// outside 0..255, so that a 16-bit table index never reaches the wire
// truncated to another station's index.
//
// User-interface thread only.
class MessageBuilder {
 public:
  // Called on every send, before the bytes go out: restarts the keep-alive.
  using SendHook = std::function<void()>;
  // Called after LOG_ON_REQ and LOG_Command (timer 2, 3000 ms) and after
  // LOG_OFF_REQ (timer 3, 1000 ms) with the wait timer to start, whether or
  // not the send succeeded: an answer that cannot come is then noticed by
  // the time-out as usual.
  using WaitHook = std::function<void(int wait, int ms)>;
  // The waits a WaitHook is told to start (also their timers' trace labels).
  static constexpr int kWaitLogOn = 2;
  static constexpr int kWaitLogOff = 3;

  static constexpr int kLogOnWaitMs = 3000;
  static constexpr int kLogOffWaitMs = 1000;

  MessageBuilder(PacketSender& sender, Trace& trace);
  MessageBuilder(const MessageBuilder&) = delete;
  MessageBuilder& operator=(const MessageBuilder&) = delete;

  // The log-on supervisor owns the keep-alive and wait timers; it sets
  // these hooks to start them.
  void set_on_send(SendHook hook) { on_send_ = std::move(hook); }
  void set_on_wait(WaitHook hook) { on_wait_ = std::move(hook); }

  // The ZEX version learned at log-on; its low 16 bits choose between
  // EXTI_Multi1 (below 0x0103) and EXTI_Multi3.
  void set_zex_version(std::uint32_t version) { zex_version_ = version; }

  // The byte array of the message being assembled.
  void append(std::uint8_t byte) { bytes_.push_back(byte); }
  // Appends high byte first.
  void append16(std::uint16_t value);
  // Overwrites a byte already appended; `position` < length().
  void set_at(std::size_t position, std::uint8_t byte);
  std::size_t length() const { return bytes_.size(); }
  std::uint8_t at(std::size_t position) const { return bytes_.at(position); }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  void clear() { bytes_.clear(); }

  // Sends what the builder holds and clears it: writes the "%02x." dump at
  // level 1 while the dump-sent switch is on, calls the send hook, passes
  // the bytes to the packet sender and returns its result.
  bool send();

  // Log-on group.
  bool log_on_req();
  bool log_off_req();
  bool log_state_req();
  bool keep_alive();  // code 0x0006, no trace line
  bool log_version_req();
  bool log_packetmiss_ack();
  bool log_command();
  bool log_life_time();

  // System information group.
  bool sysi_extnums_req();
  bool sysi_trknums_req();
  bool zexpara_trk_base_number();
  bool sysi_my_id();
  bool sysi_mpb_ver_s();
  bool sysi_mpb_ver_l();
  bool sysi_mpb_nation();
  bool sysi_co_name_num();
  bool int_page_num();
  bool sysi_sysspdrange();
  bool sysi_zex_time();

  // ZEX parameters.
  bool zexpara_statusclear();
  bool zexpara_statustime(int period, int min, int max);

  // Station information.
  bool exti_asc(int station);
  bool exti_zex_state(int station);
  bool exti_number(int station);
  bool exti_name(int station);
  bool exti_multi2(int station);
  bool exti_wakeup(int station);
  bool exti_tempcos(int station);

  // Trunk information.
  bool trki_asc(int line);
  bool trki_zex_state(int line);
  bool trki_caller_id(int line);
  bool trki_coname(int name_index);

  // Packed requests: EXTI_Multi1 or EXTI_Multi3 (by the ZEX version) for a
  // station, TRKI_Conamebin for a CO line. Requests gather in a packet of
  // their own, apart from the message being assembled, three bytes each;
  // the packet goes out before a request that would bring it to 63 bytes or
  // more, before a request of another kind, and right after a request with
  // `last` set. Sending it writes the trace line: the kind's name, then
  // "%03d," for every packed index. Returns false when a send made during
  // the call failed (the requests in it are lost) or the index is refused.
  bool exti_multi(int station, bool last);
  bool trki_conamebin(int line, bool last);
  // Sends the packed requests gathered so far; true when there were none.
  bool send_packed();
  std::size_t packed_length() const { return packed_.size(); }

  // Dynamic buttons. Each send advances the shared sequence number first:
  // 45, 46, 47, 44, 45, ...
  bool dynbtn_dss(int station);
  bool dynbtn_dls(int line);
  bool dynbtn_co_grp(int group);
  // Function outgoing::kDynbtnLoop or kDynbtnIntrusion; any other is not
  // sent and gives false.
  bool dynbtn_general(int function);

  // Administration: the station's new number, four digit codes.
  bool adm_sta_no(int station, std::uint16_t number);

  // Events: index and three event bytes.
  bool evt_ext(int station, std::uint8_t a, std::uint8_t b, std::uint8_t c);
  bool evt_trk(int line, std::uint8_t a, std::uint8_t b, std::uint8_t c);

  // Attendant information.
  bool atdi_day_night();
  bool atdi_bgm();
  bool atdi_ext_wakeup(int station);
  bool atdi_ext_temp_cos(int station);

  // Speed bins.
  bool spdi_req(int bin);
  // Writes one bin: length byte, bin (16 bits), kind, line or group number
  // (a CO line zero-based), the digits two per byte (high nibble first, an
  // odd last digit with low nibble 0), a 0x00 byte, the name bytes. Digits
  // outside the ZEX dial set, or a message longer than a frame carries, are
  // refused: a digit code 0 would end the number early in the ZEX.
  bool spdi_write(int bin, SpeedBinTarget kind, int line_or_group, std::string_view digits,
                  std::string_view name);

  // System control.
  bool sctl_restart_ext(int station);
  bool sctl_restart_trk(int line);
  bool sctl_lcd_daytime();

  // Keyset and feature messages (trace level 5 for the keyset ones).
  bool my_single_dudi_event(std::uint8_t key);
  // One message of 1 to 61 key codes; more or none are refused.
  bool my_multiple_dudi_event(std::span<const std::uint8_t> keys);
  bool feature_evt(int feature, int parameter);

  // Presses the keys of a key string (key_string.h) in as many
  // MY_MULTIPLE_DUDI_EVENT messages as needed. False, with nothing sent, for
  // an invalid string; false when a send fails, the earlier messages staying
  // sent. An empty string sends nothing and gives true.
  bool send_key_string(std::string_view key_string);
  // Takes a line first (DYNBTN_General "LOOP"), then presses the key string
  // only if that was sent. An invalid string gives false before the line is
  // taken.
  bool dial_key_string(std::string_view key_string);

 private:
  bool send_bytes(std::span<const std::uint8_t> bytes);
  // Appends the code and parameters, then sends.
  bool send_coded(std::uint16_t code, std::initializer_list<std::uint8_t> params = {});
  bool send_plain(std::uint16_t code, const char* trace_text);
  bool send_indexed(std::uint16_t code, const char* format, int index);
  bool pack(std::uint16_t code, const char* name, int index, bool last);
  bool send_dynbtn(std::uint16_t code, const char* format, int argument);
  std::uint8_t next_sequence();

  PacketSender& sender_;
  Trace& trace_;
  SendHook on_send_;
  WaitHook on_wait_;
  std::uint32_t zex_version_ = 0;
  std::uint8_t sequence_ = 44;
  std::vector<std::uint8_t> bytes_;
  std::vector<std::uint8_t> packed_;
  std::uint16_t packed_code_ = 0;      // kind of the packed requests
  const char* packed_name_ = nullptr;  // and its trace name
};

}  // namespace orvel::link

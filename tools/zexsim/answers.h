#pragma once

// Messages of the ZEX to the console, one function per message, each
// returning the message's bytes (code or header byte first, big-endian).
// Names and texts are sent as one byte per character.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clock.h"
#include "digits.h"
#include "protocol.h"
#include "system_config.h"

namespace orvel::zexsim::answer {

// Log-on group.
Bytes log_on_ack();                        // 00 01
Bytes log_on_nak(std::uint8_t reason);     // 00 02 reason
Bytes log_off_ack();                       // 00 03
Bytes log_off_nak();                       // 00 04
Bytes log_on_state();                      // 00 06
Bytes log_off_state();                     // 00 07
Bytes log_version(std::uint32_t version);  // 00 08 v32
Bytes log_packet_miss_rep();               // 00 09
Bytes log_life_time(std::uint32_t value);  // 00 0C v32

// System information.
Bytes sysi_ext_nums(std::uint16_t count);  // 01 01 n16
Bytes sysi_trk_nums(std::uint16_t count);  // 01 02 n16
// 01 04 access base16, access count, retrieve base16, retrieve count
Bytes trk_base_number(std::uint16_t access_base, std::uint8_t access_count,
                      std::uint16_t retrieve_base, std::uint8_t retrieve_count);
Bytes sysi_my_id(std::uint8_t station);                            // 01 05 index
Bytes sysi_mpb_ver_s(std::string_view six);                        // 01 07 six characters
Bytes sysi_mpb_ver_l(std::string_view text);                       // 01 08 n text
Bytes sysi_mpb_nation(std::uint16_t code, std::string_view text);  // 01 09 n code16 text 0
Bytes sysi_co_name_num(std::uint8_t count);                        // 01 0A count
Bytes sysi_int_page_num(std::uint8_t zones);                       // 01 0B zones
Bytes spdi_sys_range(std::uint16_t first, std::uint16_t last);     // 01 0C first16 last16
// 01 0D year-1900, month, day, day of week, hour, minute, second
Bytes sysi_zex_time(const ZexTime& t);

// Station information.
Bytes exti_asc(std::uint8_t index, std::uint8_t kind, std::uint8_t value);  // 03 01
Bytes exti_zex_state(std::uint8_t index, std::uint8_t zex_state);           // 03 02
Bytes exti_number(std::uint8_t index, std::uint16_t number);                // 03 03
Bytes exti_name(std::uint8_t index, std::string_view name);                 // 03 04 n index name
Bytes exti_multi1(std::uint8_t index, std::uint16_t number, std::string_view name);  // 03 05
// 03 08 index, wake-up type, hour, minute, temporary COS
Bytes exti_multi2(std::uint8_t index, const WakeUp& wake_up, std::uint8_t temp_cos);
// 03 09 n index attribute number16 name
Bytes exti_multi3(std::uint8_t index, std::uint8_t attribute, std::uint16_t number,
                  std::string_view name);

// Trunk information.
Bytes trki_asc(std::uint8_t index, std::uint8_t kind, std::uint8_t value);  // 04 01
Bytes trki_zex_state(std::uint8_t index, std::uint8_t zex_state);           // 04 02
Bytes trki_caller_id(std::uint8_t index, std::string_view digits);          // 04 03 n index packed
Bytes trki_co_name(std::uint8_t position, std::string_view name);           // 04 04 n position name
Bytes trki_co_name_bin(std::uint8_t index, std::uint8_t name_number);       // 04 05

// Administration.
Bytes adm(std::uint16_t code);  // 06 01 .. 06 05, no parameters

// Ring indications of the attendant station.
Bytes myi_icm_ring_start(std::uint8_t station);  // 08 01
Bytes myi_icm_ring_stop(std::uint8_t station);   // 08 02
// 08 03 n, CO line, ring kind, packed caller digits
Bytes myi_co_ring_start(std::uint8_t line, std::uint8_t kind, std::string_view caller);
Bytes myi_co_ring_stop(std::uint8_t line);  // 08 04

// Attendant information.
Bytes atdi_day_night(const DayNight& d);  // 09 01 day h, day m, night h, night m
Bytes atdi_bgm(std::uint8_t channel);     // 09 02 channel
Bytes atdi_ext_wakeup(std::uint8_t station, const WakeUp& w);       // 09 03 index type h m
Bytes atdi_ext_temp_cos(std::uint8_t station, std::uint8_t state);  // 09 04 index state

// Speed bins.
Bytes spdi_empty(std::uint16_t bin);  // 0A 01 bin16
// 0A 02 n, bin16, kind, number, packed digits, 0, name
Bytes spdi_rep(std::uint16_t bin, const SpeedBin& b);

// Single-byte headers.
Bytes keyset_command(std::uint8_t command, std::uint8_t a, std::uint8_t b);  // 82 c a b
// 83 n (index, state)...; 84 likewise
Bytes station_states(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& pairs);
Bytes trunk_states(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& pairs);
Bytes own_state(std::uint8_t state_char, std::uint8_t value);  // 85 state value
Bytes debug_text(std::string_view text);                       // 86 n text

// Longest name that keeps an answer inside one frame.
inline constexpr std::size_t kMaxNameBytes = 56;

}  // namespace orvel::zexsim::answer

#pragma once

// Splitting payloads into messages and naming them for the log, in both
// directions. Requests (console to ZEX) have fixed lengths by code, except
// SPDI_Write (code, count, count bytes) and MY_MULTIPLE_DUDI_EVENT (header,
// count, count keys). Messages of the ZEX have fixed lengths or a count in
// their third byte (second for the single-byte headers 0x83, 0x84, 0x86).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace orvel::zexsim {

// Length of the request starting at `msg`, nullopt for an unknown code or a
// request cut before its count byte.
std::optional<std::size_t> request_length(std::span<const std::uint8_t> msg);
// The request's name, such as "LOG_Command" or "EXTI_Multi3"; empty when unknown.
std::string request_name(std::span<const std::uint8_t> msg);

// Length and name of a message of the ZEX (for the log and for test clients).
std::optional<std::size_t> event_length(std::span<const std::uint8_t> msg);
std::string event_name(std::span<const std::uint8_t> msg);

// Splits a payload; `complete` is false when it stopped at an unknown or cut
// message.
struct Split {
  std::vector<std::span<const std::uint8_t>> messages;
  bool complete = true;
};
Split split_requests(std::span<const std::uint8_t> payload);
Split split_events(std::span<const std::uint8_t> payload);

// "00 0b 01" for bytes.
std::string hex(std::span<const std::uint8_t> bytes);

}  // namespace orvel::zexsim

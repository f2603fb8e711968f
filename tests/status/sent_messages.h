#pragma once

// The messages a test's builder sent, as short words that a table of
// expectations can hold: "DSS 5", "DLS 2", "FEATURE 0,0", "KEYS T",
// "GENERAL Intrusion", "RESTART_TRK 3", "STA_NO 4 0x0123", "EXTI_NUMBER 4".

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "link/key_string.h"
#include "link/message_codes.h"
#include "link/packet_sender.h"

namespace orvel::status::testing {

using Bytes = std::vector<std::uint8_t>;

// The key string whose codes `codes` are, among the few the tests press.
inline std::string key_text(const std::vector<std::uint8_t>& codes) {
  for (const char* candidate : {"T", "M", "K", "*", "H", "T*8", "T42", "T*9", "T*4"}) {
    if (link::key_codes(candidate) == codes) return candidate;
  }
  std::string hex;
  char b[8];
  for (auto c : codes) {
    std::snprintf(b, sizeof b, "%02x.", c);
    hex += b;
  }
  return hex;
}

inline std::string describe(const std::vector<std::uint8_t>& p) {
  namespace out = link::outgoing;
  if (p.empty()) return "EMPTY";
  if (p[0] == out::kMyMultipleDudiEvent && p.size() >= 2) {
    return "KEYS " + key_text(std::vector<std::uint8_t>(p.begin() + 2, p.end()));
  }
  if (p[0] == out::kFeatureEvt && p.size() >= 3) {
    return "FEATURE " + std::to_string(p[1]) + "," + std::to_string(p[2]);
  }
  if (p.size() < 2) return "SHORT";
  const std::uint16_t code = static_cast<std::uint16_t>(p[0] << 8 | p[1]);
  auto arg = [&](std::size_t i) { return i < p.size() ? std::to_string(p[i]) : std::string("?"); };
  switch (code) {
    case out::kDynbtnDss:
      return "DSS " + arg(3);
    case out::kDynbtnDls:
      return "DLS " + arg(3);
    case out::kDynbtnGeneral:
      return std::string("GENERAL ") +
             (p.size() > 3 && p[3] == out::kDynbtnIntrusion ? "Intrusion" : "LOOP");
    default: {
      char b[16];
      std::snprintf(b, sizeof b, "CODE %04x", code);
      return b;
    }
  }
}

inline std::vector<std::string> describe_all(
    const std::vector<std::vector<std::uint8_t>>& packets) {
  std::vector<std::string> words;
  for (const auto& p : packets) words.push_back(describe(p));
  return words;
}

// A packet sender that keeps what it was given.
struct RecordingSender : link::PacketSender {
  std::vector<Bytes> packets;
  bool send_packet(const std::uint8_t* bytes, std::size_t count) override {
    packets.emplace_back(bytes, bytes + count);
    return true;
  }
  std::vector<std::string> words() const { return describe_all(packets); }
};

}  // namespace orvel::status::testing

#pragma once

// A Zex on a manual clock, driven with request payloads; what it sends is
// read back with the console-side decoding of the tests.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "console_side.h"
#include "system_config.h"
#include "zex.h"

namespace zexsim_test {

// A small system: stations 100, 101, 102 (the attendant at port 1), two CO
// lines, bins 200..202.
inline std::vector<orvel::zexsim::Setting> small_system() {
  return {
      {"stations", "3", ""},
      {"cos", "2", ""},
      {"co_names", "CITY, LOCAL", ""},
      {"own", "1", ""},
      {"station.0.name", "RECEPT", ""},
      {"station.1.name", "ATTEND", ""},
      {"station.2.name", "SALES", ""},
      {"station.2.attribute", "0x21", ""},
      {"station.2.wakeup", "daily 06:30", ""},
      {"station.2.tempcos", "1", ""},
      {"sw_short", "V2.14A", ""},
      {"sw_long", "ZEX 1", ""},
      {"nation", "0x0044 UK", ""},
      {"zones", "3", ""},
      {"bins", "200-202", ""},
      {"bin_fill", "none", ""},
      {"bin.200", "0123, AB, line 1", ""},
      {"clock", "2024-06-15 10:30:05", ""},
      {"day", "08:30", ""},
      {"night", "none", ""},
      {"music", "4", ""},
      {"trunk_base", "801 2 901 2", ""},
      {"answer_delay", "4s", ""},
      {"hold_recall", "45s", ""},
      {"attendant_recall", "30s", ""},
  };
}

inline orvel::zexsim::SystemConfig build(std::vector<orvel::zexsim::Setting> settings) {
  std::string error;
  auto config = orvel::zexsim::build_config(settings, &error);
  EXPECT_TRUE(config) << error;
  return config ? *config : orvel::zexsim::SystemConfig{};
}

class ZexFixture {
 public:
  explicit ZexFixture(std::vector<orvel::zexsim::Setting> settings = small_system())
      : zex_(build(std::move(settings)), clock_, 7) {}

  // Sends one request payload; returns every message the ZEX sent back,
  // after checking that each packet fits a frame and splits by the layouts.
  std::vector<Msg> request(const Bytes& payload) {
    zex_.on_packet(payload);
    return take();
  }

  std::vector<Msg> take() {
    std::vector<Msg> all;
    for (const auto& p : zex_.take_packets()) {
      EXPECT_LE(p.size(), 63u);
      bool ok = false;
      auto msgs = split(p, &ok);
      EXPECT_TRUE(ok) << "packet does not split by the layouts";
      for (auto& m : msgs) all.push_back(std::move(m));
    }
    track(all);
    return all;
  }

  std::vector<Msg> advance(orvel::zexsim::Millis ms) {
    // Step through the deadlines so that everything due fires in order.
    const orvel::zexsim::Millis end = clock_.now() + ms;
    std::vector<Msg> all;
    while (true) {
      const auto due = zex_.next_deadline();
      if (!due || *due > end) break;
      if (*due > clock_.now()) clock_.advance(*due - clock_.now());
      zex_.tick();
      for (auto& m : take()) all.push_back(std::move(m));
    }
    clock_.advance(end - clock_.now());
    zex_.tick();
    for (auto& m : take()) all.push_back(std::move(m));
    return all;
  }

  // Logs on and switches state reporting on, as the console does after its
  // download.
  void log_on_and_report() {
    request({0x00, 0x0B});
    request({0x02, 0x01});
    request({0x02, 0x02, 0x03, 0x01, 0x14});
  }

  // Keys of a key string as one MY_MULTIPLE_DUDI_EVENT message.
  static Bytes keys(const std::string& text) {
    Bytes b{0x81, static_cast<std::uint8_t>(text.size())};
    for (char c : text) {
      std::uint8_t k = 0;
      if (c >= '1' && c <= '9') k = static_cast<std::uint8_t>(0x90 + (c - '1'));
      if (c == '0') k = 0x99;
      if (c == '*') k = 0x9A;
      if (c == '#') k = 0x9B;
      const std::string letters = "RTSOKUNFIMH";
      const auto pos = letters.find(c);
      if (pos != std::string::npos) k = static_cast<std::uint8_t>(0x62 + pos);
      b.push_back(k);
    }
    return b;
  }

  orvel::zexsim::ManualClock& clock() { return clock_; }
  orvel::zexsim::Zex& zex() { return zex_; }
  const KeysetDisplay& display() const { return display_; }
  const std::vector<Lamp>& lamps() const { return lamps_; }
  // States as last reported to the console.
  int station(int s) const { return sta_[static_cast<std::size_t>(s)]; }
  int co(int c) const { return co_[static_cast<std::size_t>(c)]; }
  int own() const { return own_; }

 private:
  void track(const std::vector<Msg>& msgs) {
    for (const auto& m : msgs) {
      if (m.code == 0x83 || m.code == 0x84) {
        auto& table = m.code == 0x83 ? sta_ : co_;
        for (std::size_t i = 2; i + 1 < m.bytes.size(); i += 2) {
          if (table.size() <= m.bytes[i]) table.resize(m.bytes[i] + 1u, -1);
          table[m.bytes[i]] = m.bytes[i + 1];
        }
      }
      if (m.code == 0x85) own_ = m.bytes[1];
    }
    display_.apply(msgs);
    apply_lamps(msgs, &lamps_);
  }

  orvel::zexsim::ManualClock clock_;
  orvel::zexsim::Zex zex_;
  KeysetDisplay display_;
  std::vector<Lamp> lamps_;
  std::vector<int> sta_, co_;
  int own_ = -1;
};

inline const Msg* find(const std::vector<Msg>& msgs, std::uint16_t code) {
  for (const auto& m : msgs)
    if (m.code == code) return &m;
  return nullptr;
}

}  // namespace zexsim_test

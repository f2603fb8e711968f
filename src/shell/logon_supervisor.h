#pragma once

#include <cstdint>
#include <string>

#include "link/message_builder.h"
#include "link/trace.h"
#include "platform/timer_service.h"
#include "platform/user_notifier.h"
#include "texts/text_table.h"

namespace orvel::shell {

// Told of every change of the log state.
class LogListener {
 public:
  virtual ~LogListener() = default;
  virtual void logged_on() = 0;
  // `text_key`: why (a message key), or empty for a quiet local log-off.
  virtual void logged_off(const std::string& text_key) = 0;
};

// The log state of the attendant and the supervision of the link: the
// log-on and log-off waits (timers 2 and 3), the keep-alive after 9230 ms
// without sending (timer 4), and the idle supervision that asks the ZEX for
// its state after 9230 ms without a packet and gives up 3000 ms later
// (timers 5 and 6). User-interface thread only.
class LogonSupervisor : public platform::TimerClient {
 public:
  static constexpr int kLogOnWaitMs = 3000;
  static constexpr int kLogOffWaitMs = 1000;
  static constexpr int kKeepAliveMs = 9230;
  static constexpr int kZexIdleMs = 9230;
  static constexpr int kIdleConfirmMs = 3000;
  // Its timers (their numbers are the trace labels).
  static constexpr int kLogOnWaitTimer = link::MessageBuilder::kWaitLogOn;
  static constexpr int kLogOffWaitTimer = link::MessageBuilder::kWaitLogOff;
  static constexpr int kKeepAliveTimer = 4;
  static constexpr int kZexIdleTimer = 5;
  static constexpr int kIdleConfirmTimer = 6;

  // Installs itself as the builder's send and wait hooks. Its messages go
  // to `notices`: they follow received bytes and timers, so they are posted.
  LogonSupervisor(platform::TimerService& timers, link::MessageBuilder& builder, link::Trace& trace,
                  texts::Language& language, platform::UserNotifier& notices,
                  LogListener& listener);

  bool is_logged_on() const { return logged_on_; }
  std::uint32_t zex_version() const { return zex_version_; }
  bool packet_miss() const { return packet_miss_; }
  // The log-off request is out and its answer not in yet.
  bool waiting_for_log_off() const { return is_running(kLogOffWaitTimer); }

  // The single place where the log state changes: 1 logged on, 0 logged off
  // (with the reason's message key, shown when there was nothing to change).
  void set_log_state(int state, const std::string& text_key);

  // Answers and events from the dispatcher.
  void packet_received();
  void log_on_ack();
  void log_on_nak();
  void log_off_ack();
  void log_off_nak();
  void log_on_state();
  void log_off_state();
  void set_zex_version(std::uint32_t version);
  void report_packet_miss();

 protected:
  void on_timer(int id) override;

 private:
  void show(const char* text_key);

  link::MessageBuilder& builder_;
  link::Trace& trace_;
  texts::Language& language_;
  platform::UserNotifier& notices_;
  LogListener& listener_;
  bool logged_on_ = false;
  std::uint32_t zex_version_ = 0;
  bool packet_miss_ = false;
};

}  // namespace orvel::shell

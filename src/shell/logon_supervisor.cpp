/*
 * Tracks whether the attendant is logged on and supervises the link with one-shot timers. The
 * builder's hooks start the keep-alive timer after each send and the wait timers for log-on and
 * log-off requests. The dispatcher's answer methods stop those waits and funnel every change
 * through set_log_state(), which tells the listener only on a real change. Each received packet
 * starts the idle timer. If it fires while logged on, the supervisor asks the ZEX for its state. A
 * log_on_state() answer stops the confirm timer, otherwise the session is dropped when that timer
 * fires.
 */
#include "shell/logon_supervisor.h"

#include "texts/message_box.h"

namespace orvel::shell {

using namespace platform;

namespace {
constexpr BoxStyle kExclamation{Buttons::kOk, Icon::kExclamation};
}

LogonSupervisor::LogonSupervisor(TimerService& timers, link::MessageBuilder& builder,
                                 link::Trace& trace, texts::Language& language,
                                 UserNotifier& notices, LogListener& listener)
    : TimerClient(timers),
      builder_(builder),
      trace_(trace),
      language_(language),
      notices_(notices),
      listener_(listener) {
  // Each send starts the keep-alive timer, and the builder's wait requests start the timer with
  // the id and time the builder gives.
  builder_.set_on_send([this] { start(kKeepAliveTimer, kKeepAliveMs); });
  builder_.set_on_wait([this](int id, int ms) { start(id, ms); });
}

void LogonSupervisor::show(const char* text_key) {
  texts::message_box(notices_, language_, text_key, "#:log_info", kExclamation);
}

// State 1 is idempotent. Any other value means logged off. Example: log_on_nak() while already
// logged off does not call the listener but shows "#:log_on_denied" instead.
void LogonSupervisor::set_log_state(int state, const std::string& text_key) {
  if (state == 1) {
    if (!logged_on_) {
      logged_on_ = true;
      listener_.logged_on();
    }
    return;
  }
  if (logged_on_) {
    logged_on_ = false;
    listener_.logged_off(text_key);
  } else if (!text_key.empty()) {
    show(text_key.c_str());
  }
}

// Each packet starts the idle timer again, so the idle query goes out only when the line has been
// quiet.
void LogonSupervisor::packet_received() { start(kZexIdleTimer, kZexIdleMs); }

void LogonSupervisor::log_on_ack() {
  kill(kLogOnWaitTimer);
  set_log_state(1, {});
}

void LogonSupervisor::log_on_nak() {
  kill(kLogOnWaitTimer);
  set_log_state(0, "#:log_on_denied");
}

void LogonSupervisor::log_off_ack() {
  kill(kLogOffWaitTimer);
  set_log_state(0, "#:log_off_ok");
}

void LogonSupervisor::log_off_nak() {
  kill(kLogOffWaitTimer);
  // A refused log-off leaves the log state as it was. Only the wait ends.
  show("#:log_off_denied");
}

void LogonSupervisor::log_on_state() {
  // This is the answer to the log_state_req sent from the idle timer, so the give-up timer must
  // stop here.
  kill(kIdleConfirmTimer);
  // The ZEX still counts the attendant as logged on: make both sides agree.
  if (!logged_on_) builder_.log_off_req();
}

void LogonSupervisor::log_off_state() { set_log_state(0, "#:log_off_by_zex"); }

void LogonSupervisor::set_zex_version(std::uint32_t version) {
  zex_version_ = version;
  builder_.set_zex_version(version);
}

void LogonSupervisor::report_packet_miss() {
  builder_.log_packetmiss_ack();
  packet_miss_ = true;
  show("#:log_packet_miss");
}

void LogonSupervisor::on_timer(int id) {
  // The timers are used as one-shots: each one is killed before it is handled and is started again
  // only by the code paths above.
  kill(id);
  switch (id) {
    case kLogOnWaitTimer:
      trace_.trace_text(link::kTraceTimer, "IDT_G1_LOGONWAIT");
      show("#:log_on_no_response");
      break;
    case kLogOffWaitTimer:
      trace_.trace_text(link::kTraceTimer, "IDT_G1_LOGOFFWAIT");
      set_log_state(0, "#:log_off_no_response");
      break;
    case kKeepAliveTimer:
      if (logged_on_) {
        // The message itself writes no line; the trace still shows that
        // the console kept the line alive.
        trace_.trace_text(link::kTraceSent, "Keep alive");
        builder_.keep_alive();
      }
      break;
    case kZexIdleTimer:
      trace_.trace_text(link::kTraceTimer, "IDT_G1_ZEXIDLE");
      if (logged_on_) {
        builder_.log_state_req();
        // If no log_on_state() answer arrives within kIdleConfirmMs, the confirm case below logs
        // off.
        start(kIdleConfirmTimer, kIdleConfirmMs);
      }
      break;
    case kIdleConfirmTimer:
      trace_.trace_text(link::kTraceTimer, "IDT_G1_ZEXIDLE_CONFIRM");
      if (logged_on_) set_log_state(0, "#:log_nomore_response");
      break;
    default:
      break;
  }
}

}  // namespace orvel::shell

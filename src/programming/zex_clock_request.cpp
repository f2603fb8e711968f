/*
 * Drives one clock request at a time. start() or resume() registers a client and sends; answer()
 * hands the time to the registered client and unregisters it. on_timer() resends, or after
 * kWaitsBeforeAsking waits parks the client in asked_ until resume() or cancel().
 */
#include "programming/zex_clock_request.h"

namespace orvel::programming {

void ZexClockRequest::start(ZexClockClient* client) {
  client_ = client;
  asked_ = nullptr;
  send();
}

void ZexClockRequest::resume() {
  if (!asked_) return;
  client_ = asked_;
  asked_ = nullptr;
  send();
}

void ZexClockRequest::cancel(ZexClockClient* client) {
  if (client_ == client) {
    client_ = nullptr;
    kill(kWaitTimer);
  }
  if (asked_ == client) asked_ = nullptr;
}

void ZexClockRequest::answer(const link::ZexTime& time) {
  if (!client_) return;
  kill(kWaitTimer);
  ZexClockClient* client = client_;
  client_ = nullptr;
  client->zex_clock(clock_fields(time.year, time.month, time.day, time.hour, time.minute));
}

void ZexClockRequest::send() {
  builder_.sysi_zex_time();
  start_without_fallback(kWaitTimer, kWaitMs);
}

void ZexClockRequest::on_timer(int label) {
  if (label != kWaitTimer) return;
  kill(kWaitTimer);
  if (!client_) return;
  // With kWaitsBeforeAsking at 2, the first expiry raises unanswered_ to 1 and resends, and the
  // second raises it to 2 and asks the operator.
  if (++unanswered_ < kWaitsBeforeAsking) {
    send();
    return;
  }
  unanswered_ = 0;
  // The registration waits for the operator's answer.
  asked_ = client_;
  client_ = nullptr;
  asked_->zex_clock_silent();
}

}  // namespace orvel::programming

#pragma once

// Asks the ZEX for its clock, for the clock-setting dialog: SYSI_ZexTime,
// sent again after each 500 ms without an answer; after two unanswered
// waits the operator is asked whether to go on waiting. The count of
// unanswered waits lives as long as the request object (one for the
// program): an answer does not reset it, so a later retrieval may ask after
// its first wait.

#include "link/dispatcher.h"
#include "link/message_builder.h"
#include "platform/timer_service.h"
#include "programming/feature_strings.h"

namespace orvel::programming {

class ZexClockClient {
 public:
  virtual ~ZexClockClient() = default;
  // The ZEX's clock arrived; the client is no longer registered.
  virtual void zex_clock(const ClockFields& clock) = 0;
  // Two waits went unanswered: ask the operator whether to wait on
  // (resume()) or give up (cancel()). Called from a timer: the question
  // must not run a nested event loop here.
  virtual void zex_clock_silent() = 0;
};

class ZexClockRequest final : private platform::TimerClient {
 public:
  static constexpr int kWaitTimer = 1;
  static constexpr int kWaitMs = 500;
  static constexpr int kWaitsBeforeAsking = 2;

  ZexClockRequest(platform::TimerService& timers, link::MessageBuilder& builder)
      : TimerClient(timers), builder_(builder) {}
  ~ZexClockRequest() override { kill_all(); }

  // Registers `client` as the receiver of the ZEX's time, sends the request
  // and starts the wait.
  void start(ZexClockClient* client);
  // The operator chose to wait on: registered again, sent again.
  void resume();
  // Gives up the registration of `client` (the dialog closes, or the
  // operator gave up); harmless when it is not registered.
  void cancel(ZexClockClient* client);
  // SYSI_ZexTime arrived: to the registered client, if any.
  void answer(const link::ZexTime& time);

  ZexClockClient* client() const { return client_; }
  bool waiting() const { return is_running(kWaitTimer); }
  int unanswered() const { return unanswered_; }

 private:
  void on_timer(int label) override;
  void send();

  link::MessageBuilder& builder_;
  ZexClockClient* client_ = nullptr;
  ZexClockClient* asked_ = nullptr;  // the client asked whether to wait on
  int unanswered_ = 0;
};

}  // namespace orvel::programming

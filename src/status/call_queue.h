#pragma once

// The calls waiting for the attendant: incoming, transferred and recalling
// CO calls, CO lines on hold, and stations ringing the attendant, each with
// its waiting time. The queue lives in the session from log-on to log-off,
// whether or not a window shows it; the queue window is one observer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "link/dispatcher.h"
#include "platform/observer_list.h"
#include "platform/timer_service.h"
#include "status/table_events.h"

namespace orvel::link {
class MessageBuilder;
class Trace;
}  // namespace orvel::link

namespace orvel::status {

class StationTable;
class TrunkTable;

// Queue types (kQltnTrkHold is in table_events.h).
inline constexpr int kQltnTrkIncoming = 0;
inline constexpr int kQltnTrkXfer = 1;
inline constexpr int kQltnTrkRecall = 2;
inline constexpr int kQltnTrkAtdRecall = 3;
inline constexpr int kQltnExtRing = 5;
inline constexpr int kQltnNone = -1;  // a notice that does nothing

// "QLTN_TRK_INCOMING", ... or "Unknown(0x%X)".
std::string queue_type_name(int type);
// The message key of a type's text ("#:queue_type_incoming", ...); empty
// for a type outside 0..5.
const char* queue_type_key(int type);
// The waiting time shown: "MM:SS" below an hour, "H:MM:SS" from an hour on.
std::string waiting_text(std::int64_t seconds);

struct QueueEntry {
  int type = 0;
  int index = 0;            // CO line index, or station index for type 5
  std::string key;          // "CO 03", "STA 201"
  std::string description;  // the caller's number, or the station's name
  std::int64_t waited = 0;  // seconds in the queue
};

// What a queue's observers hear.
class CallQueueObserver {
 public:
  virtual ~CallQueueObserver() = default;
  // The rows changed (added, removed, a second passed, cleared).
  virtual void queue_changed() = 0;
  // A call that wants the attendant arrived (types 0 to 3 and 5): a window
  // showing the queue comes to the front.
  virtual void queue_wants_attention() {}
};

struct CallQueueServices {
  link::MessageBuilder& builder;
  link::Trace& trace;
  platform::TimerService& timers;
  const StationTable& stations;
  const TrunkTable& trunks;
};

// User-interface thread only.
class CallQueue final : public QueueNotices {
 public:
  static constexpr int kTickTimer = 1;  // label of the one-second tick

  explicit CallQueue(CallQueueServices services);
  ~CallQueue() override;
  CallQueue(const CallQueue&) = delete;
  CallQueue& operator=(const CallQueue&) = delete;

  void add_observer(CallQueueObserver* observer) { observers_.add(observer); }
  void remove_observer(CallQueueObserver* observer) { observers_.remove(observer); }

  // QueueNotices: remove the entry of the notice's key, then add (action
  // add, type 0..5) a new one at the end. A line or station has one entry
  // at most; a type outside 0..5 only removes (keyed like a CO line), type
  // kQltnNone does nothing. Types 0 to 3 and 5 also ask for attention.
  void queue_notice(int type, int index, bool add, const std::string& text) override;
  // The attendant's ring events, as notices.
  void ring(const link::RingEvent& event);
  // Log-off: every entry goes.
  void clear();

  const std::vector<QueueEntry>& entries() const { return entries_; }
  // Answers the entry of `row` by pressing its key (DYNBTN_DLS for a CO
  // line, DYNBTN_DSS for the station whose number the entry shows); an
  // entry whose line or station is gone or not reported yet is removed
  // instead. False when nothing was sent (also for a row that is none).
  bool answer(int row);
  // One second: every waiting time grows, and CO entries whose line state
  // no longer matches their type are removed with a trace line. Run by the
  // queue's own timer while it has entries; public for tests.
  void tick();
  // True while the one-second tick runs (exactly while there are entries).
  bool ticking() const;

 private:
  // After a change: the tick runs while there are entries; observers hear it.
  void changed();

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<QueueEntry> entries_;
  platform::ObserverList<CallQueueObserver> observers_;
};

}  // namespace orvel::status

#include "status/call_queue.h"

#include <algorithm>
#include <cstdio>

#include "link/message_builder.h"
#include "link/trace.h"
#include "status/port_status.h"
#include "status/station_table.h"
#include "status/trunk_table.h"

namespace orvel::status {
namespace {

constexpr int kTickMs = 1000;

struct TypeInfo {
  const char* name;
  const char* key;
};
constexpr TypeInfo kTypes[] = {
    {"QLTN_TRK_INCOMING", "#:queue_type_incoming"},
    {"QLTN_TRK_XFER", "#:queue_type_xfer"},
    {"QLTN_TRK_RECALL", "#:queue_type_recall"},
    {"QLTN_TRK_ATDRECALL", "#:queue_type_atdrecall"},
    {"QLTN_TRK_HOLD", "#:queue_type_hold"},
    {"QLTN_EXT_RING", "#:queue_type_icm"},
};

bool known_type(int type) { return type >= kQltnTrkIncoming && type <= kQltnExtRing; }
bool is_co_type(int type) { return type >= kQltnTrkIncoming && type <= kQltnTrkHold; }

// The calls that ask for the attendant: everything but a line on hold.
bool wants_attention(int type) {
  return (type >= kQltnTrkIncoming && type <= kQltnTrkAtdRecall) || type == kQltnExtRing;
}

// Whether a CO entry still describes its line: an incoming call rings or
// has been taken, a transferred one is in conversation, recalls and holds
// stay in one of the hold states.
bool state_matches(int type, std::uint8_t state) {
  switch (type) {
    case kQltnTrkIncoming:
      return state == kStRing || state == kStBusy;
    case kQltnTrkXfer:
      return state == kStBusy;
    default:
      return is_hold_state(state);
  }
}

// The decimal value of every digit of a key ("STA 201" -> 201), kept within
// an int.
int key_number(const std::string& key) {
  std::int64_t value = 0;
  for (const char c : key) {
    if (c < '0' || c > '9') continue;
    value = std::min<std::int64_t>(value * 10 + (c - '0'), 0x7FFFFFFF);
  }
  return static_cast<int>(value);
}

}  // namespace

std::string queue_type_name(int type) {
  if (known_type(type)) return kTypes[type].name;
  char s[24];
  std::snprintf(s, sizeof s, "Unknown(0x%X)", static_cast<unsigned>(type));
  return s;
}

const char* queue_type_key(int type) { return known_type(type) ? kTypes[type].key : ""; }

std::string waiting_text(std::int64_t seconds) {
  seconds = std::max<std::int64_t>(seconds, 0);
  const long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  char text[32];
  if (h == 0) {
    std::snprintf(text, sizeof text, "%02lld:%02lld", m, s);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, s);
  }
  return text;
}

struct CallQueue::Impl {
  Impl(CallQueueServices s, CallQueue& queue)
      : services(s), tick_timer(s.timers, kTickTimer, [&queue] { queue.tick(); }) {}

  // A station's entry is keyed by its number, a CO line's by its 1-based
  // number; any other type is keyed like a CO line (so that it can remove
  // one).
  std::string key_of(int type, int index) const {
    if (type == kQltnExtRing) {
      const StationStatus* station = services.stations.record(index);
      return "STA " + (station ? station->number().text() : std::string());
    }
    char key[16];
    std::snprintf(key, sizeof key, "CO %02d", index + 1);
    return key;
  }

  // A ringing station is described by its full name, else by the name the
  // ZEX knows; other calls by the notice's text (the caller's number).
  std::string description_of(int type, int index, const std::string& text) const {
    if (type != kQltnExtRing) return text;
    const StationStatus* station = services.stations.record(index);
    if (!station) return {};
    return station->full_name().empty() ? station->name() : station->full_name();
  }

  CallQueueServices services;
  platform::Timer tick_timer;
};

CallQueue::CallQueue(CallQueueServices services) : impl_(std::make_unique<Impl>(services, *this)) {}

CallQueue::~CallQueue() = default;

void CallQueue::queue_notice(int type, int index, bool add, const std::string& text) {
  if (type == kQltnNone) return;
  const std::string key = impl_->key_of(type, index);
  const auto before = entries_.size();
  std::erase_if(entries_, [&key](const QueueEntry& e) { return e.key == key; });
  bool any = entries_.size() != before;
  if (add && known_type(type)) {
    entries_.push_back(QueueEntry{type, index, key, impl_->description_of(type, index, text), 0});
    any = true;
  }
  if (any) changed();
  if (wants_attention(type))
    observers_.for_each([](CallQueueObserver& o) { o.queue_wants_attention(); });
}

void CallQueue::ring(const link::RingEvent& event) {
  // The dispatcher gives CO rings their queue type as kind (a stop as an
  // incoming one, which removes whatever the line has) and stations ringing
  // the attendant kind 5.
  queue_notice(event.kind, event.index, event.start, event.digits);
}

void CallQueue::clear() {
  if (entries_.empty()) return;
  entries_.clear();
  changed();
}

bool CallQueue::answer(int row) {
  if (row < 0 || row >= static_cast<int>(entries_.size())) return false;
  const QueueEntry& entry = entries_[static_cast<std::size_t>(row)];
  const CallQueueServices& s = impl_->services;
  // The key is pressed whether or not the port takes the message: the entry
  // stays until its ring stops or its line no longer matches.
  bool sent = false;
  if (is_co_type(entry.type)) {
    const int line = key_number(entry.key) - 1;
    const TrunkStatus* trunk = s.trunks.record(line);
    if (trunk && trunk->state() != kStInvalid) {
      s.builder.dynbtn_dls(line);
      sent = true;
    }
  } else if (entry.type == kQltnExtRing) {
    // By the number the entry shows: the station that has it now.
    const std::uint16_t index = s.stations.index_of_number(key_number(entry.key));
    const StationStatus* station =
        index == StationTable::kNoIndex ? nullptr : s.stations.record(index);
    if (station && station->state() != kStInvalid) {
      s.builder.dynbtn_dss(index);
      sent = true;
    }
  }
  if (!sent) {
    entries_.erase(entries_.begin() + row);
    changed();
  }
  return sent;
}

void CallQueue::tick() {
  if (entries_.empty()) {
    impl_->tick_timer.stop();
    return;
  }
  const CallQueueServices& s = impl_->services;
  for (std::size_t i = entries_.size(); i-- > 0;) {
    QueueEntry& entry = entries_[i];
    ++entry.waited;
    // The first two seconds of each minute leave the line's state time to
    // settle (a ring that was just answered, a hold being taken back).
    if (entry.waited % 60 <= 1 || !is_co_type(entry.type)) continue;
    const TrunkStatus* trunk = s.trunks.record(key_number(entry.key) - 1);
    const std::uint8_t state = trunk ? trunk->state() : kStInvalid;
    if (state_matches(entry.type, state)) continue;
    s.trace.trace_general("QueueView:mismatch %s:%s", queue_type_name(entry.type).c_str(),
                          state_name(state).c_str());
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  changed();
}

bool CallQueue::ticking() const { return impl_->tick_timer.running(); }

void CallQueue::changed() {
  if (entries_.empty()) {
    impl_->tick_timer.stop();
  } else if (!impl_->tick_timer.running()) {
    impl_->tick_timer.start(kTickMs);
  }
  observers_.for_each([](CallQueueObserver& o) { o.queue_changed(); });
}

}  // namespace orvel::status

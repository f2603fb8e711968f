#include "shell/dialog_registry.h"

#include <utility>

namespace orvel::shell {

long DialogRegistry::add(EndWithOk end) {
  if (!end) return -1;
  for (Slot& slot : slots_) {
    if (!slot.end) {
      slot.ticket = next_ticket_++;
      slot.end = std::move(end);
      return slot.ticket;
    }
  }
  return -1;
}

void DialogRegistry::remove(long ticket) {
  if (ticket < 0) return;
  for (Slot& slot : slots_) {
    if (slot.end && slot.ticket == ticket) {
      slot = Slot{};
      return;
    }
  }
}

std::size_t DialogRegistry::open_count() const {
  std::size_t n = 0;
  for (const Slot& slot : slots_) n += slot.end ? 1 : 0;
  return n;
}

std::size_t DialogRegistry::end_all() {
  // Take the slots first: ending a dialog usually unregisters it (and may
  // register another), which must not disturb this walk.
  std::array<Slot, kSlots> ending;
  ending.swap(slots_);
  std::size_t n = 0;
  for (Slot& slot : ending) {
    if (!slot.end) continue;
    slot.end();
    ++n;
  }
  return n;
}

}  // namespace orvel::shell

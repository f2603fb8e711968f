#pragma once

#include <array>
#include <cstddef>
#include <functional>

namespace orvel::shell {

// The open dialogs that a log-off must end before its clean-up may run: up
// to 20 modal or modeless dialogs, each with the operation that ends it as
// if OK had been chosen. User-interface thread only.
class DialogRegistry {
 public:
  static constexpr std::size_t kSlots = 20;
  using EndWithOk = std::function<void()>;

  // A ticket for the dialog, or -1 when all slots are taken (the dialog then
  // stays open through a log-off). Tickets are never reused, so that a
  // dialog that unregisters late cannot free a newer dialog's slot.
  long add(EndWithOk end);
  // Frees the ticket's slot; harmless for a ticket no longer registered.
  void remove(long ticket);
  std::size_t open_count() const;
  // Ends every registered dialog and frees its slot; returns how many were
  // ended. A dialog that registers another while it ends is left to the
  // next call.
  std::size_t end_all();

 private:
  struct Slot {
    long ticket = -1;
    EndWithOk end;
  };
  std::array<Slot, kSlots> slots_{};
  long next_ticket_ = 0;
};

}  // namespace orvel::shell

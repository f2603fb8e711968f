#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace orvel::platform {

// The observers of one subject (a live table, the session), told in the
// order they were added. Telling them allocates nothing, so it may sit on
// the dispatch path. An observer may remove itself or another while told:
// one removed is not told any more; one added while told is told in the
// same round. One added twice is held once. Single-threaded.
template <typename Observer>
class ObserverList {
 public:
  void add(Observer* observer) {
    if (observer && std::find(list_.begin(), list_.end(), observer) == list_.end())
      list_.push_back(observer);
  }
  void remove(Observer* observer) {
    const auto it = std::find(list_.begin(), list_.end(), observer);
    if (it == list_.end()) return;
    // While telling, the slot is only emptied: the round's indexes stay valid.
    if (depth_ > 0) {
      *it = nullptr;
    } else {
      list_.erase(it);
    }
  }

  template <typename F>
  void for_each(F&& tell) {
    ++depth_;
    for (std::size_t i = 0; i < list_.size(); ++i) {
      if (Observer* o = list_[i]) tell(*o);
    }
    if (--depth_ == 0) std::erase(list_, nullptr);
  }

 private:
  std::vector<Observer*> list_;
  int depth_ = 0;
};

}  // namespace orvel::platform

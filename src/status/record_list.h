#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvel::status {

// The records of a live table, one per station port or CO line, addressed by
// index. Every index at or above the count is nobody: at() gives none.
template <typename Record>
class RecordList {
 public:
  using Items = std::vector<std::unique_ptr<Record>>;

  int count() const { return static_cast<int>(records_.size()); }
  Record* at(int index) {
    return index >= 0 && index < count() ? records_[static_cast<std::size_t>(index)].get()
                                         : nullptr;
  }
  const Record* at(int index) const {
    return index >= 0 && index < count() ? records_[static_cast<std::size_t>(index)].get()
                                         : nullptr;
  }

  // Drops every record and makes `count` new ones; record i is built from
  // (i, now).
  void rebuild(int count, std::int64_t now) {
    records_.clear();
    if (count <= 0) return;
    records_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      records_.push_back(std::make_unique<Record>(static_cast<std::uint16_t>(i), now));
    }
  }

  typename Items::const_iterator begin() const { return records_.begin(); }
  typename Items::const_iterator end() const { return records_.end(); }
  const std::unique_ptr<Record>& operator[](std::size_t i) const { return records_[i]; }

 private:
  Items records_;
};

}  // namespace orvel::status

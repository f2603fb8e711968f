#pragma once

// A pseudo-terminal pair for tests of serial code: the code under test opens
// slave_path() as its device, the test plays the far end on master().

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvel::test {

using namespace std::chrono_literals;

// Puts the tty `fd` into raw mode (8 bits, no echo, no line editing).
bool make_raw(int fd);

// Reads until `count` bytes have arrived or `timeout` has passed in all;
// returns what arrived (fewer bytes on a time-out, a hang-up or an error).
std::vector<std::uint8_t> read_for(int fd, std::size_t count,
                                   std::chrono::milliseconds timeout = 5000ms);

// Writes all bytes, waiting for room up to `timeout` in all.
bool write_all(int fd, const void* bytes, std::size_t count,
               std::chrono::milliseconds timeout = 5000ms);

class PtyPair {
 public:
  // Opens the pair in raw mode; the test fails (throws) when it cannot.
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int master() const { return master_; }
  // The slave stays open here too, so that the master keeps working while
  // the code under test closes and reopens slave_path(). -1 once closed.
  int slave() const { return slave_; }
  const std::string& slave_path() const { return slave_path_; }

  // Closing the master hangs the line up for the slave side.
  void close_master();
  void close_slave();

  std::vector<std::uint8_t> read_master(std::size_t count,
                                        std::chrono::milliseconds timeout = 5000ms) {
    return read_for(master_, count, timeout);
  }
  bool write_master(const void* bytes, std::size_t count) {
    return write_all(master_, bytes, count);
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};

}  // namespace orvel::test

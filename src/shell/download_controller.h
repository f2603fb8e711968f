#pragma once

#include <string>

#include "link/message_builder.h"
#include "link/trace.h"
#include "platform/timer_service.h"

namespace orvel::shell {

// Items of the system-information download, one bit each.
enum DownloadFlag : int {
  kDlStationCount = 0x001,
  kDlTrunkCount = 0x002,
  kDlStationInfo = 0x004,
  kDlBaseNumbers = 0x008,
  kDlOwnStation = 0x010,
  kDlPagingZones = 0x020,
  kDlSpeedBinRange = 0x040,
  kDlCoNameCount = 0x080,
  kDlCoNames = 0x100,
  kDlTrunkInfo = 0x200,
  kDlVersion = 0x400,
  kDlLongVersion = 0x800,
  kDlAll = 0xFFF,
};

// What the download asks of the station and trunk tables.
class DownloadTables {
 public:
  virtual ~DownloadTables() = default;
  virtual int station_count() const = 0;
  // Sends packed requests for up to 10 stations still lacking information;
  // returns how many were sent.
  virtual int request_missing_stations() = 0;
  virtual bool all_stations_received() const = 0;
  virtual int co_name_count() const = 0;
  // Sends one request for the first CO name not received yet.
  virtual void request_next_co_name() = 0;
  virtual bool all_co_names_received() const = 0;
  virtual int trunk_count() const = 0;
  // Sends packed requests for up to 20 CO lines; returns how many were sent.
  virtual int request_missing_trunks() = 0;
  virtual bool all_trunks_received() const = 0;
};

// Told how the download goes.
class DownloadListener {
 public:
  virtual ~DownloadListener() = default;
  // A message key ("#:LogStatusSysInfo", ...) and a percentage.
  virtual void download_progress(const std::string& text_key, int percent) = 0;
  virtual void all_system_info_received() = 0;
  // Nothing arrived for 10000 ms: LOG_OFF_REQ has been sent.
  virtual void download_failed() = 0;
};

// The ordered download of system information that follows every log-on:
// one group of requests at a time, each step repeated every 400 ms (timer 9)
// until its answers are in, and a watchdog (timer 8) that gives up after
// 10000 ms without progress. User-interface thread only.
class DownloadController : public platform::TimerClient {
 public:
  static constexpr int kStepMs = 400;
  static constexpr int kWatchdogMs = 10000;
  // Its timers (their numbers are the trace labels).
  static constexpr int kWatchdogTimer = 8;
  static constexpr int kStepTimer = 9;

  DownloadController(platform::TimerService& timers, link::MessageBuilder& builder,
                     link::Trace& trace, DownloadTables& tables, DownloadListener& listener);

  // Starts with the given items; an item pulls in the items it depends on.
  void start_download(int mask);
  void abort();
  bool done() const { return done_; }
  bool running() const { return flags_ != 0; }
  int flags() const { return flags_; }
  bool awaits(int bit) const { return (flags_ & bit) != 0; }

  // An awaited answer arrived: clears its bit and goes on, but only when
  // the bit was set (a late duplicate does nothing), and for the items asked
  // together only when the last of them is in.
  void answer(int bit);

  // From the tables, each time an awaited item arrives (p in percent).
  void station_progress(int percent);
  void coname_progress(int percent);
  void trunk_progress(int percent);

 protected:
  void on_timer(int id) override;

 private:
  void next_step();
  void restart_watchdog();
  void progress(const char* key, int percent) { listener_.download_progress(key, percent); }

  link::MessageBuilder& builder_;
  link::Trace& trace_;
  DownloadTables& tables_;
  DownloadListener& listener_;
  int flags_ = 0;
  int watched_flags_ = 0;
  int outstanding_ = 0;
  bool done_ = false;
};

}  // namespace orvel::shell

/*
 * Runs the post-log-on download as a bit mask of the items still awaited. next_step() picks the
 * first group left in a fixed order (system info, base numbers, station info, CO names, trunk
 * info) and sends its requests. answer() and the progress callbacks clear bits and advance, while
 * the step timer resends the current group. The watchdog compares the mask with its value at the
 * last restart and logs off only when nothing has changed.
 */
#include "shell/download_controller.h"

namespace orvel::shell {

namespace {

// The items of a group are asked together, and answer() waits for every item of the group before
// moving on.
constexpr int kGroupA = kDlOwnStation | kDlVersion | kDlLongVersion;
constexpr int kGroupD = kDlPagingZones | kDlSpeedBinRange | kDlCoNameCount;
constexpr int kSystemInfo = kDlStationCount | kDlTrunkCount | kGroupA | kGroupD;

}  // namespace

DownloadController::DownloadController(platform::TimerService& timers,
                                       link::MessageBuilder& builder, link::Trace& trace,
                                       DownloadTables& tables, DownloadListener& listener)
    : TimerClient(timers), builder_(builder), trace_(trace), tables_(tables), listener_(listener) {}

void DownloadController::start_download(int mask) {
  // This pulls in dependencies: asking for station info or the station count sets both bits, and
  // any trunk item sets all three trunk bits.
  if (mask & (kDlStationCount | kDlStationInfo)) mask |= kDlStationCount | kDlStationInfo;
  if (mask & (kDlTrunkCount | kDlBaseNumbers | kDlTrunkInfo)) {
    mask |= kDlTrunkCount | kDlBaseNumbers | kDlTrunkInfo;
  }
  flags_ = mask & kDlAll;
  outstanding_ = 0;
  restart_watchdog();
  done_ = false;
  next_step();
}

void DownloadController::restart_watchdog() {
  watched_flags_ = flags_;
  start(kWatchdogTimer, kWatchdogMs);
}

void DownloadController::abort() {
  kill(kWatchdogTimer);
  kill(kStepTimer);
  flags_ = 0;
  outstanding_ = 0;
  done_ = false;
}

void DownloadController::answer(int bit) {
  if (!(flags_ & bit)) return;
  flags_ &= ~bit;
  // For example, with all of group A set, the version answer clears one bit and returns;
  // next_step() runs only after the last of the three is in.
  if ((bit & kGroupA) && (flags_ & kGroupA)) return;
  if ((bit & kGroupD) && (flags_ & kGroupD)) return;
  next_step();
}

void DownloadController::next_step() {
  if (flags_ == 0) {
    progress("#:LogStatusAllDone", 100);
    kill(kWatchdogTimer);
    kill(kStepTimer);
    done_ = true;
    listener_.all_system_info_received();
    return;
  }
  // This starts before the requests, so that a lost answer makes the same group be sent again
  // after kStepMs.
  start(kStepTimer, kStepMs);

  if (flags_ & kSystemInfo) {
    progress("#:LogStatusSysInfo", 0);
    if (flags_ & kGroupA) {
      if (flags_ & kDlOwnStation) builder_.sysi_my_id();
      if (flags_ & kDlVersion) builder_.log_version_req();
      if (flags_ & kDlLongVersion) builder_.sysi_mpb_ver_l();
    } else if (flags_ & kDlStationCount) {
      progress("", 4);
      builder_.sysi_extnums_req();
    } else if (flags_ & kDlTrunkCount) {
      progress("", 9);
      builder_.sysi_trknums_req();
    } else {
      progress("", 14);
      if (flags_ & kDlSpeedBinRange) builder_.sysi_sysspdrange();
      if (flags_ & kDlPagingZones) builder_.int_page_num();
      if (flags_ & kDlCoNameCount) builder_.sysi_co_name_num();
    }
    return;
  }

  if (flags_ & kDlBaseNumbers) {
    progress("", 18);
    builder_.zexpara_trk_base_number();
    return;
  }
  if (flags_ & kDlStationInfo) {
    // Nothing left to ask (none, or all in already): the item is complete,
    // and waiting for answers that cannot come would only end in the
    // watchdog.
    outstanding_ = tables_.station_count() != 0 ? tables_.request_missing_stations() : 0;
    if (outstanding_ == 0) {
      flags_ &= ~kDlStationInfo;
      // A 1 ms step timer moves on to the next item from the timer, rather than by recursing here.
      start(kStepTimer, 1);
    }
    return;
  }
  if (flags_ & kDlCoNames) {
    if (tables_.co_name_count() != 0 && !tables_.all_co_names_received()) {
      tables_.request_next_co_name();
    } else {
      flags_ &= ~kDlCoNames;
      start(kStepTimer, 1);
    }
    return;
  }
  if (flags_ & kDlTrunkInfo) {
    outstanding_ = tables_.trunk_count() != 0 ? tables_.request_missing_trunks() : 0;
    if (outstanding_ == 0) {
      flags_ &= ~kDlTrunkInfo;
      start(kStepTimer, 1);
    }
  }
}

void DownloadController::station_progress(int percent) {
  // Station info takes the 21-60 band of the overall percentage: 50 % of stations shows 21 + 50 *
  // 39 / 100 = 40.
  progress("#:LogStatusStaInfo", 21 + percent * 39 / 100);
  if (!(flags_ & kDlStationInfo)) return;
  start(kStepTimer, kStepMs);
  restart_watchdog();
  if (tables_.all_stations_received()) {
    flags_ &= ~kDlStationInfo;
    outstanding_ = 0;
  }
  // outstanding_ counts the answers still due from the last batch. The next batch is asked when it
  // reaches zero, or at once when all items are in, since outstanding_ was then set to 0 and drops
  // below 1.
  if (--outstanding_ < 1) next_step();
}

void DownloadController::coname_progress(int percent) {
  progress("#:LogStatusCoInfo", 60 + percent * 10 / 100);
  if (!(flags_ & kDlCoNames)) return;
  start(kStepTimer, kStepMs);
  restart_watchdog();
  if (tables_.all_co_names_received()) flags_ &= ~kDlCoNames;
  next_step();
}

void DownloadController::trunk_progress(int percent) {
  progress("#:LogStatusCoInfo", 70 + percent * 30 / 100);
  if (!(flags_ & kDlTrunkInfo)) return;
  start(kStepTimer, kStepMs);
  restart_watchdog();
  if (tables_.all_trunks_received()) {
    flags_ &= ~kDlTrunkInfo;
    outstanding_ = 0;
  }
  if (--outstanding_ < 1) next_step();
}

void DownloadController::on_timer(int id) {
  // Each timer is killed when it fires, so each start gives one expiry.
  kill(id);
  if (id == kStepTimer) {
    next_step();
    return;
  }
  if (id != kWatchdogTimer) return;
  if (flags_ == watched_flags_) {
    // Nothing arrived since the watchdog was last started.
    abort();
    builder_.log_off_req();
    listener_.download_failed();
  } else {
    restart_watchdog();
  }
}

}  // namespace orvel::shell

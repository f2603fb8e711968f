/*
 * Keeps the local speed-bin table in step with the ZEX: a download asks for each bin from first_
 * to last_, an upload writes each one, and every speed-bin report that arrives is routed by mode_
 * to the download, upload or edit handler, or simply stored. One timer label paces both transfers;
 * each bin is sent up to kAttempts times and then the run ends as failed. Observers hear of
 * progress, changed bins and the end; failures are shown in deferred message boxes. busy_,
 * initialised_ and the two failure flags decide how the window may open.
 */
#include "directories/phone_book_db.h"

#include <cstdio>
#include <utility>

#include "texts/message_box.h"

namespace orvel::directories {

namespace sql = platform::sqlite;

namespace {

// The bytes of a write: the kind from the CO type, the number as stored,
// the digits the ZEX can dial.
link::SpeedBinTarget target_of(const SpeedBinRecord& r) {
  // The CO type's code is cast straight to the target, so it relies on the codes and
  // SpeedBinTarget's values being the same numbers.
  return static_cast<link::SpeedBinTarget>(type_code(r.co_type));
}

}  // namespace

CPhoneBookDB::CPhoneBookDB(platform::TimerService& timers, link::MessageBuilder& builder,
                           link::Trace& trace, texts::Language& language,
                           platform::UserNotifier& notices)
    : TimerClient(timers),
      builder_(builder),
      trace_(trace),
      language_(language),
      notices_(notices) {}

CPhoneBookDB::~CPhoneBookDB() = default;

void CPhoneBookDB::attach(std::unique_ptr<DirectoryFile> file) {
  // The shared recordset reads through the old file's database, so it is dropped before that file
  // is replaced.
  shared_.reset();
  file_ = std::move(file);
}

bool CPhoneBookDB::open_shared(int bin) {
  if (!file_) return false;
  // Created on first use and reused; find_bin positions it on the given bin.
  if (!shared_) shared_ = std::make_unique<CPhoneBookSet>(file_->database());
  return shared_->find_bin(bin);
}

void CPhoneBookDB::set_range(int first, int last) {
  first_ = first;
  last_ = last;
  notify([&](PhoneBookObserver& o) { o.sync_range(first, last); });
}

void CPhoneBookDB::trim_to_range() {
  if (!file_) return;
  CPhoneBookSet set(file_->database());
  // Removes every bin numbered above last_; a failure shows the cannot-open message, deferred.
  if (!set.remove_where(sql::Filter::where("SpdNo", sql::Filter::Op::kGt, std::int64_t{last_}))) {
    texts::message_box(notices_, language_, kCannotOpenSpeedRecordKey, "", platform::kDeferredBox);
  }
}

void CPhoneBookDB::start_download() {
  busy_ = true;
  mode_ = Mode::kDownload;
  retries_ = 0;
  current_ = first_;
  // The download asks for the first bin only; each answer, in download_answer, asks for the next.
  builder_.spdi_req(current_);
  start(kSyncTimer, kFirstWaitMs);
}

void CPhoneBookDB::start_upload() {
  busy_ = true;
  mode_ = Mode::kUpload;
  retries_ = 0;
  current_ = first_;
  send_upload_bin(true);
}

void CPhoneBookDB::skip() {
  // A skip counts as initialised with both transfers failed, so opening() offers a new
  // initialisation and previous_init_status() gives "Cancel Initialization".
  initialised_ = true;
  download_failed_ = true;
  upload_failed_ = true;
}

void CPhoneBookDB::reset() {
  kill(kSyncTimer);
  initialised_ = false;
  busy_ = false;
  mode_ = Mode::kIdle;
  retries_ = 0;
  // The failure flags are kept, and the shared recordset is dropped.
  shared_.reset();
}

void CPhoneBookDB::speed_bin(const link::SpeedBinReport& report) {
  switch (mode_) {
    case Mode::kDownload:
      download_answer(report);
      break;
    case Mode::kUpload:
      upload_answer(report);
      break;
    case Mode::kEdit:
      // With no editor registered, an edit-mode report is stored like an idle one.
      if (edit_sink_) {
        edit_sink_->edit_answer(report);
      } else {
        store_report(report);
      }
      break;
    case Mode::kIdle:
      store_report(report);
      break;
  }
}

void CPhoneBookDB::store_report(const link::SpeedBinReport& r) {
  if (open_shared(r.bin)) {
    SpeedBinRecord record{
        0, r.bin, r.name, r.digits, type_text(r.kind), static_cast<std::uint8_t>(r.number), ""};
    if (shared_->eof()) {
      // A report without digits for a bin that has no local record changes nothing.
      if (!r.digits.empty() && !shared_->add(record)) write_failed_ = true;
    } else {
      // Every local record of this bin is rewritten, or removed when the report has no digits, so
      // duplicate records of one bin all follow the report.
      while (!shared_->eof()) {
        if (r.digits.empty()) {
          if (!shared_->remove()) {  // stands on the next record afterwards
            write_failed_ = true;
            break;
          }
          continue;
        }
        const SpeedBinRecord old = shared_->record();
        // The memo survives only when the phone number is unchanged; a new number clears it.
        record.memo = old.number == r.digits ? old.memo : std::string();
        if (!shared_->update_current(record)) write_failed_ = true;
        shared_->move_next();
      }
    }
  }
  // During a download or upload a report is only stored: write failures are told at the end and
  // observers hear in completed().
  if (busy_) return;
  report_write_failure();
  if (window_open_) {
    // Reports shown while the window is open are numbered from 1, counting on across calls.
    texts::message_box(notices_, language_, keyset_report_text(r, ++reports_shown_), "",
                       platform::kDeferredBox);
  }
  notify([](PhoneBookObserver& o) { o.bins_changed(); });
}

std::string CPhoneBookDB::keyset_report_text(const link::SpeedBinReport& r, long number) const {
  const texts::TextTable table(language_);
  const char* kind = r.kind == 0   ? kCoTypeNone
                     : r.kind == 1 ? kCoTypeLine
                     : r.kind == 2 ? kCoTypeGroup
                                   : "";
  // A line is shown one higher (stored 0 shows "1"), "None" shows nothing, and a group or any
  // other kind shows the number as stored.
  const std::string co = r.kind == 1   ? std::to_string(r.number + 1)
                         : r.kind == 0 ? std::string()
                                       : std::to_string(r.number);
  char head[64];
  // Closes the "(message no" bracket, e.g. " 3)", followed by a blank line before the fields.
  std::snprintf(head, sizeof head, " %ld)\n\n", number);
  std::string text = table.tr("#:speed_bin_input_by_keyset") + " (" + table.tr("#:message_no") +
                     head + table.tr("#:pb_bin_no") + " [" + std::to_string(r.bin) + "]    ";
  text += table.tr("#:pb_name") + " [" + r.name + "]    ";
  text += table.tr("#:pb_phone_no") + " [" + r.digits + "]    ";
  text += table.tr("#:pb_co_type") + " [" + kind + "]    ";
  text += table.tr("#:pb_co_no") + " [" + co + "]";
  return text;
}

void CPhoneBookDB::step_shown(int bin) {
  const std::string text =
      texts::TextTable(language_).tr("#:pb_now_processing_bin_no") + " " + std::to_string(bin);
  notify([&](PhoneBookObserver& o) { o.sync_progress(text, bin); });
}

void CPhoneBookDB::download_answer(const link::SpeedBinReport& r) {
  store_report(r);
  kill(kSyncTimer);
  step_shown(r.bin);
  // Every report is stored first, whichever bin it names; another bin's report restarts the full
  // wait without counting a retry.
  if (r.bin != current_) {
    // Another bin's report (a keyset's change): stored; the wait for the
    // current bin starts again.
    start(kSyncTimer, kFirstWaitMs);
    return;
  }
  retries_ = 0;
  if (current_ < last_) {
    builder_.spdi_req(++current_);
    start(kSyncTimer, kFirstWaitMs);
    return;
  }
  completed();
}

void CPhoneBookDB::upload_answer(const link::SpeedBinReport& r) {
  if (r.bin != current_) {
    // A keyset's change while the upload runs is told like any other.
    busy_ = false;
    store_report(r);
    busy_ = true;
    if (current_ <= last_) start(kSyncTimer, kFirstWaitMs);
    return;
  }
  kill(kSyncTimer);
  retries_ = 0;
  step_shown(r.bin);
  if (current_ < last_) {
    ++current_;
    send_upload_bin(false);
    return;
  }
  completed();
}

void CPhoneBookDB::send_upload_bin(bool first) {
  // A bin the file cannot be read for is not sent as empty: that would
  // empty the ZEX's bin.
  if (!open_shared(current_)) {
    // The upload ends as failed instead of sending this bin.
    failed(false);
    return;
  }
  if (shared_->eof()) {
    // An empty local bin is written as plain with no digits or name; only the run's first write
    // carries 0 in the number, later ones 255.
    builder_.spdi_write(current_, link::SpeedBinTarget::kPlain, first ? 0 : 255, "", "");
  } else {
    const SpeedBinRecord r = shared_->record();
    builder_.spdi_write(current_, target_of(r), r.co_no, dial_digits(r.number), r.name);
  }
  start(kSyncTimer, kFirstWaitMs);
}

void CPhoneBookDB::report_write_failure() {
  // Said once for a whole download, not once a bin; the bin stays as it was.
  if (!write_failed_) return;
  // Cleared before the box, so a later failure is told again.
  write_failed_ = false;
  texts::message_box(notices_, language_, kSpeedEditFailedKey, kSpeedDbCaption,
                     platform::kDeferredBox);
}

void CPhoneBookDB::completed() {
  busy_ = false;
  report_write_failure();
  mode_ = Mode::kIdle;
  initialised_ = true;
  // Success clears both failure flags, so opening() gives kOpen.
  download_failed_ = upload_failed_ = false;
  notify([](PhoneBookObserver& o) {
    o.bins_changed();
    o.sync_ended(true);
  });
}

void CPhoneBookDB::failed(bool download) {
  kill(kSyncTimer);
  download_failed_ = download;
  upload_failed_ = !download;
  busy_ = false;
  mode_ = Mode::kIdle;  // a late answer must not start the requests again
  retries_ = 0;
  report_write_failure();
  const char* key = download ? "#:pb_db_init_failed" : "#:zex_speed_bin_init_failed";
  const std::string text = texts::TextTable(language_).tr(key);
  notify([&](PhoneBookObserver& o) {
    o.sync_progress(text, first_);
    o.bins_changed();
    o.sync_ended(false);
  });
  // The failure box is shown straight through notices_, with the text already translated.
  notices_.message_box(text, "", platform::kDeferredBox);
}

void CPhoneBookDB::on_timer(int label) {
  if (label != kSyncTimer) return;
  trace_.trace_general("CPhoneBookDB::OnTimer");
  kill(kSyncTimer);
  // A timeout after the run ended, or in edit mode, sends nothing.
  if (mode_ != Mode::kDownload && mode_ != Mode::kUpload) return;
  const bool download = mode_ == Mode::kDownload;
  // retries_ counts timeouts, so a bin is sent kAttempts times in all: with 4 it is resent at
  // timeouts 1 to 3 and the fourth calls failed().
  if (++retries_ < kAttempts) {
    // The same bin again, with a longer wait: an upload that the ZEX does
    // not answer ends as failed, never as in step.
    if (download) {
      builder_.spdi_req(current_);
    } else {
      send_upload_bin(current_ == first_);
      // send_upload_bin may have ended the run through failed(), which leaves the mode idle; no
      // new wait is started then.
      if (mode_ != Mode::kUpload) return;
    }
    start(kSyncTimer, kRetryWaitMs);
    return;
  }
  failed(download);
}

bool CPhoneBookDB::write_edit(EditOperation operation, const SpeedBinRecord& record) {
  // Edit mode routes the answer to the edit sink; nothing here sets the mode back.
  mode_ = Mode::kEdit;
  if (operation == EditOperation::kDelete) {
    // A delete writes the bin as plain and empty.
    return builder_.spdi_write(record.spd_no, link::SpeedBinTarget::kPlain, 0, "", "");
  }
  return builder_.spdi_write(record.spd_no, target_of(record), record.co_no,
                             dial_digits(record.number), record.name);
}

CPhoneBookDB::Opening CPhoneBookDB::opening() const {
  // A running transfer wins over every other state, then a first opening, then an earlier failure.
  if (busy_) return Opening::kStillInitialising;
  if (!initialised_) return Opening::kWarnThenOpen;
  if (download_failed_ || upload_failed_) return Opening::kOfferReinit;
  return Opening::kOpen;
}

std::string CPhoneBookDB::previous_init_status() const {
  // Both flags are set only by skip(); failed() sets exactly one of them.
  if (download_failed_ && upload_failed_) return "Cancel Initialization";
  if (download_failed_) return "Download Failure";
  if (upload_failed_) return "Upload Failure";
  return {};
}

}  // namespace orvel::directories

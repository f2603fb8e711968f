#pragma once

// The speed bins kept in step with the ZEX: after each log-on every bin of
// the ZEX's range is downloaded into SpeedDB.mdb, or the local table is
// uploaded into the ZEX; while the console runs, every bin the ZEX reports
// on its own is stored; and each edit of the speed-bin window goes to the
// ZEX before it changes the local table (SpeedBinEditor).

#include <memory>
#include <string>

#include "directories/speed_bin.h"
#include "link/dispatcher.h"
#include "link/message_builder.h"
#include "link/trace.h"
#include "platform/observer_list.h"
#include "platform/timer_service.h"
#include "platform/user_notifier.h"
#include "texts/text_table.h"

namespace orvel::directories {

// What the synchronisation shows: the log-on progress dialog's speed-bin
// group, and the speed-bin window's list. User-interface thread.
class PhoneBookObserver {
 public:
  virtual ~PhoneBookObserver() = default;
  // The ZEX's range is known: the progress bar runs from `first` to `last`.
  virtual void sync_range(int /*first*/, int /*last*/) {}
  // A download or upload moved on: a translated text and the bar's bin.
  virtual void sync_progress(const std::string& /*text*/, int /*bin*/) {}
  // It ended: in step with the ZEX, or failed (the text was shown).
  virtual void sync_ended(bool /*in_step*/) {}
  // Records of the table changed on the ZEX's word (a keyset's change, a
  // completed download): an open list reads them again.
  virtual void bins_changed() {}
};

// The speed-bin edit dialog while it is open: the ZEX's answers in edit mode
// go to it.
class EditAnswerSink {
 public:
  virtual ~EditAnswerSink() = default;
  virtual void edit_answer(const link::SpeedBinReport& report) = 0;
};

// One write of the edit dialog: 0 add, 1 modify, 2 delete.
enum class EditOperation { kAdd = 0, kModify = 1, kDelete = 2 };

// The whole program's speed-bin synchronisation; the session owns it and
// the dispatcher hands it every SPDI_Rep and SPDI_Empty. User-interface
// thread only.
class CPhoneBookDB final : public link::SpeedBinEvents, private platform::TimerClient {
 public:
  static constexpr int kSyncTimer = 13;
  static constexpr int kFirstWaitMs = 500;
  static constexpr int kRetryWaitMs = 1000;
  // Requests of one bin in all before the download (or, here, the upload)
  // gives up.
  static constexpr int kAttempts = 4;
  enum class Mode { kIdle = 0, kDownload = 1, kUpload = 2, kEdit = 3 };

  // What answers and timers make it say goes to `notices` (posted boxes).
  CPhoneBookDB(platform::TimerService& timers, link::MessageBuilder& builder, link::Trace& trace,
               texts::Language& language, platform::UserNotifier& notices);
  ~CPhoneBookDB() override;

  // The open SpeedDB.mdb (nothing: the features stay unusable).
  void attach(std::unique_ptr<DirectoryFile> file);
  DirectoryFile* file() { return file_.get(); }
  bool usable() const { return file_ != nullptr; }

  void add_observer(PhoneBookObserver* o) { observers_.add(o); }
  void remove_observer(PhoneBookObserver* o) { observers_.remove(o); }
  // The speed-bin window is open: a keyset's change is told to the operator.
  void set_window_open(bool open) { window_open_ = open; }
  bool window_open() const { return window_open_; }
  // The edit dialog opened (a sink) or closed (nullptr).
  void set_edit_sink(EditAnswerSink* sink) { edit_sink_ = sink; }

  // ---- the log-on's steps ----
  // The ZEX's range (SPDI_SysRange).
  void set_range(int first, int last);
  // All system information is in: bins beyond the range are deleted.
  void trim_to_range();
  void start_download();
  void start_upload();
  // The operator skipped the initialisation: counted as in step, with both
  // failed flags set so that the window offers it again.
  void skip();
  // Log-off: timer stopped, not in step, idle, the shared records closed.
  void reset();

  // SpeedBinEvents: every SPDI_Rep and SPDI_Empty.
  void speed_bin(const link::SpeedBinReport& report) override;

  // Stores what the ZEX reports of a bin (a download's answer, a keyset's
  // change): adds, edits (the memo goes when the number changed) or, for an
  // empty bin, deletes every record of the bin. Outside a download or
  // upload, the operator is told when the window is open.
  void store_report(const link::SpeedBinReport& report);

  // The edit dialog's write of one bin (a delete empties the bin). False
  // when it could not be sent.
  bool write_edit(EditOperation operation, const SpeedBinRecord& record);

  // ---- state ----
  Mode mode() const { return mode_; }
  bool busy() const { return busy_; }
  bool initialised() const { return initialised_; }
  bool download_failed() const { return download_failed_; }
  bool upload_failed() const { return upload_failed_; }
  void clear_failed_flags() { download_failed_ = upload_failed_ = false; }
  int first_bin() const { return first_; }
  int last_bin() const { return last_; }
  int current_bin() const { return current_; }
  long reports_shown() const { return reports_shown_; }

  // What opening the speed-bin window does (the window open already is
  // activated before this is asked).
  enum class Opening {
    kStillInitialising,  // an information box, no window
    kWarnThenOpen,       // not in step: a warning, then the window
    kOfferReinit,        // the last initialisation failed or was skipped
    kOpen,
  };
  Opening opening() const;
  // The re-initialisation dialog's status line: "Cancel Initialization",
  // "Download Failure" or "Upload Failure".
  std::string previous_init_status() const;

  // The keyset-report text of `report` with message number `number`.
  std::string keyset_report_text(const link::SpeedBinReport& report, long number) const;

 private:
  void on_timer(int label) override;
  void download_answer(const link::SpeedBinReport& report);
  void upload_answer(const link::SpeedBinReport& report);
  void send_upload_bin(bool first);
  void step_shown(int bin);
  void completed();
  // A report the file refused is told to the operator (once a download).
  void report_write_failure();
  void failed(bool download);
  bool open_shared(int bin);
  template <typename F>
  void notify(F&& f) {
    observers_.for_each(f);
  }

  link::MessageBuilder& builder_;
  link::Trace& trace_;
  texts::Language& language_;
  platform::UserNotifier& notices_;
  std::unique_ptr<DirectoryFile> file_;
  std::unique_ptr<CPhoneBookSet> shared_;
  platform::ObserverList<PhoneBookObserver> observers_;
  EditAnswerSink* edit_sink_ = nullptr;
  bool window_open_ = false;

  Mode mode_ = Mode::kIdle;
  bool busy_ = false;
  bool initialised_ = false;
  bool download_failed_ = false;
  bool upload_failed_ = false;
  int first_ = 0;
  int last_ = 0;
  int current_ = 0;
  int retries_ = 0;
  long reports_shown_ = 0;
  bool write_failed_ = false;
};

}  // namespace orvel::directories

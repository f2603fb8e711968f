#pragma once

// What the edit dialogs of the two directory windows do with their buttons:
// the checks, the refusals with their messages, the local change, and for
// the speed bins the write to the ZEX that must be confirmed before the
// local table changes. The dialogs show the outcome; the rules are here.

#include <optional>
#include <string>

#include "directories/phone_book_db.h"
#include "directories/phone_number.h"
#include "directories/speed_bin.h"
#include "platform/timer_service.h"
#include "platform/user_notifier.h"
#include "texts/text_table.h"

namespace orvel::directories {

// The outcome of a button, or of the ZEX's answer to the write it sent.
struct EditOutcome {
  enum class Kind {
    kRefused,        // nothing changed: the message says why
    kWaitingForZex,  // the write is on its way; the local table waits
    kDone,           // the local table changed: the information box, then
                     // the fields are cleared and the list read again
    kFailed,         // the ZEX did not confirm, or the file refused
  };
  Kind kind = Kind::kRefused;
  std::string text;     // translated
  std::string caption;  // translated; may be empty
  platform::Icon icon = platform::Icon::kNone;
};

// The edit dialog, told what its write came to.
class SpeedBinEditListener {
 public:
  virtual ~SpeedBinEditListener() = default;
  // kDone or kFailed; comes from a received answer or a timer, so a box it
  // shows goes through the posted path.
  virtual void edit_finished(const EditOutcome& outcome) = 0;
};

// Whether the bin number is 200 to 999 and a phone number is entered: the
// condition of the add and modify buttons.
bool bin_and_number_entered(const SpeedBinFields& fields);

// The speed-bin edit dialog's work. While the table is in step with the
// ZEX, add, modify and delete go to the ZEX first (CPhoneBookDB::write_edit)
// and change the local table only when the ZEX answers with what was sent;
// a silent ZEX gets the write four times, 500 ms apart, and then the
// operator is told. Otherwise they change the local table at once.
class SpeedBinEditor final : public EditAnswerSink, private platform::TimerClient {
 public:
  static constexpr int kEditTimer = 14;
  static constexpr int kWaitMs = 500;
  static constexpr int kAttempts = 4;

  // Registers itself for the ZEX's answers for as long as it lives.
  SpeedBinEditor(CPhoneBookDB& db, platform::TimerService& timers, texts::Language& language,
                 SpeedBinEditListener& listener);
  ~SpeedBinEditor() override;

  // The record the dialog opened on, or nothing (opened empty).
  void load(std::optional<SpeedBinRecord> record);
  const std::optional<SpeedBinRecord>& loaded() const { return loaded_; }
  // A write waits for the ZEX's answer.
  bool in_progress() const { return pending_.has_value(); }

  // A button: kAdd, kModify or kDelete with the dialog's fields (checked
  // fields are written back trimmed and in upper case).
  EditOutcome request(EditOperation operation, SpeedBinFields& fields);

  // EditAnswerSink: the ZEX's answer in edit mode.
  void edit_answer(const link::SpeedBinReport& report) override;

 private:
  struct Pending {
    EditOperation operation;
    SpeedBinRecord record;
  };
  void on_timer(int label) override;
  EditOutcome apply_locally(EditOperation operation, const SpeedBinRecord& record, bool whole_bin);
  EditOutcome refused(const std::string& text, const char* caption_key) const;
  // The answer holds what was written.
  static bool confirms(const Pending& pending, const link::SpeedBinReport& report);

  CPhoneBookDB& db_;
  texts::Language& language_;
  SpeedBinEditListener& listener_;
  std::optional<SpeedBinRecord> loaded_;
  std::optional<Pending> pending_;
  int retries_ = 0;
};

// The phone-number edit dialog's work: local only, at once.
class PhoneNoEditor {
 public:
  PhoneNoEditor(DirectoryFile* file, texts::Language& language)
      : file_(file), language_(language) {}

  // The record the dialog opened on (its name is the starting name).
  void load(std::optional<PhoneNoRecord> record) { loaded_ = std::move(record); }
  const std::optional<PhoneNoRecord>& loaded() const { return loaded_; }

  // kAdd, kModify or kDelete with the three fields as typed.
  EditOutcome request(EditOperation operation, const std::string& name, const std::string& phone_no,
                      const std::string& memo);

 private:
  EditOutcome refused(const std::string& text, const char* caption_key) const;
  EditOutcome done(const char* info_key, const std::string& name) const;
  EditOutcome failed_write(const CPhoneNoSet& set) const;

  DirectoryFile* file_;
  texts::Language& language_;
  std::optional<PhoneNoRecord> loaded_;
};

// The digits "0" to "9" of a phone-number entry, in order: what dialling it
// presses after taking a line.
std::string phone_dial_digits(const std::string& number);

}  // namespace orvel::directories

/*
 * Applies operator edits to the speed-bin and phone-number directories. For a speed bin, request
 * first checks the fields against the record the dialog loaded. If the database is not
 * initialised, the edit goes straight to the local file. Otherwise it is sent to the ZEX, kept
 * pending, and timed. edit_answer applies it locally only when the ZEX's report matches what was
 * sent, and on_timer resends it a bounded number of times. Phone numbers are written locally at
 * once. Every result is an EditOutcome carrying a translated text, caption and icon.
 */
#include "directories/directory_editors.h"

#include <utility>

namespace orvel::directories {

namespace {

using Kind = EditOutcome::Kind;

// Accepts one to four digits after trimming spaces, so 0..9999; " 12 " gives 12, while "12a", "-1"
// or "12345" give nothing. The bin range is checked by callers.
std::optional<int> bin_number(const std::string& text) {
  const std::string t = trim_spaces(text);
  if (t.empty() || t.size() > 4) return std::nullopt;
  int n = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

bool bin_and_number_entered(const SpeedBinFields& fields) {
  const auto bin = bin_number(fields.bin);
  return bin && *bin >= kFirstBin && *bin <= kLastBin && !trim_spaces(fields.number).empty();
}

// ---- speed bins ----

SpeedBinEditor::SpeedBinEditor(CPhoneBookDB& db, platform::TimerService& timers,
                               texts::Language& language, SpeedBinEditListener& listener)
    : TimerClient(timers), db_(db), language_(language), listener_(listener) {
  // Registers as the database's edit sink; the destructor clears it again so the database is not
  // left pointing at a destroyed editor.
  db_.set_edit_sink(this);
}

SpeedBinEditor::~SpeedBinEditor() { db_.set_edit_sink(nullptr); }

// The record the dialog shows; nullopt means none is selected, which refuses delete and modify.
void SpeedBinEditor::load(std::optional<SpeedBinRecord> record) { loaded_ = std::move(record); }

EditOutcome SpeedBinEditor::refused(const std::string& text, const char* caption_key) const {
  return EditOutcome{Kind::kRefused, text, texts::TextTable(language_).tr(caption_key),
                     platform::Icon::kStop};
}

EditOutcome SpeedBinEditor::request(EditOperation operation, SpeedBinFields& fields) {
  const texts::TextTable table(language_);
  if (!db_.usable()) return refused(table.tr(kCannotCreateSpeedDbKey), kSpeedDbCaption);
  SpeedBinRecord record;
  // A delete ignores the fields and uses the loaded record.
  if (operation == EditOperation::kDelete) {
    if (!loaded_)
      return refused(table.tr("#:pbe_bin_must_be_selected_b4_call"), kInputErrorCaption);
    record = *loaded_;
  } else {
    if (const auto refusal = validate_record(fields)) {
      return refused(refusal->prefix + table.tr(refusal->key), kInputErrorCaption);
    }
    const auto checked = to_record(fields);
    if (!checked) return refused(table.tr("#:pbe_bin_no_invalid"), kInputErrorCaption);
    record = *checked;
    const std::string bin = std::to_string(record.spd_no);
    if (operation == EditOperation::kAdd) {
      CPhoneBookSet set(db_.file()->database());
      // A failed lookup means the set could not be read; a lookup that is not at eof means the bin
      // number is taken.
      if (!set.find_bin(record.spd_no)) {
        return refused(table.tr(kCannotOpenSpeedRecordKey), kSpeedDbCaption);
      }
      if (!set.eof()) {
        return refused(
            table.tr("#:pbi_bin_no") + " " + bin + " : " + table.tr("#:pbe_record_already_exists"),
            kInputErrorCaption);
      }
    } else if (!loaded_ || loaded_->spd_no != record.spd_no) {
      const std::string starting = loaded_ ? std::to_string(loaded_->spd_no) : std::string();
      return refused(table.tr("#:pbe_modified_bin_no_not_allowed") + "\n" +
                         table.tr("#:pbi_original_bin_no") + " : " + starting,
                     kInputErrorCaption);
    } else {
      // Carries the loaded row's index so a local-only apply touches exactly that row.
      record.internal_index = loaded_->internal_index;
    }
  }
  // With whole_bin false, only the row with the record's internal index is changed.
  if (!db_.initialised()) return apply_locally(operation, record, false);

  // In step with the ZEX: the ZEX first.
  pending_ = Pending{operation, record};
  retries_ = 0;
  if (!db_.write_edit(operation, record)) {
    pending_.reset();
    return EditOutcome{Kind::kFailed, table.tr(kSpeedEditFailedKey), "", platform::Icon::kNone};
  }
  start(kEditTimer, kWaitMs);
  // The final outcome arrives later through the listener's edit_finished.
  return EditOutcome{Kind::kWaitingForZex, {}, {}, platform::Icon::kNone};
}

// A delete is confirmed by an empty report: no digits, kind 0 and no name. Other edits must match
// the dialled digits, type code and name. The CO number is compared only when the kind is not 0.
bool SpeedBinEditor::confirms(const Pending& pending, const link::SpeedBinReport& r) {
  const bool deleting = pending.operation == EditOperation::kDelete;
  const SpeedBinRecord& sent = pending.record;
  const int kind = deleting ? 0 : type_code(sent.co_type);
  const std::string digits = deleting ? std::string() : dial_digits(sent.number);
  const std::string name = deleting ? std::string() : sent.name;
  return r.bin == sent.spd_no && r.digits == digits && r.kind == kind &&
         (kind == 0 || r.number == sent.co_no) && r.name == name;
}

void SpeedBinEditor::edit_answer(const link::SpeedBinReport& report) {
  // The timer keeps running, so this does not reset the retry count.
  if (!pending_ || report.bin != pending_->record.spd_no) {
    // Not the answer awaited (a keyset's change meanwhile): stored as the
    // ZEX's word; the write still waits for its own.
    db_.store_report(report);
    return;
  }
  kill(kEditTimer);
  retries_ = 0;
  // Pending is cleared before the listener runs, so the editor is idle when edit_finished is
  // called.
  const Pending pending = std::move(*pending_);
  pending_.reset();
  if (confirms(pending, report)) {
    // The ZEX has one bin of that number, so every local row of it is updated.
    listener_.edit_finished(apply_locally(pending.operation, pending.record, true));
    return;
  }
  // The ZEX holds something else in the bin than was written: its content
  // is stored, and the operator learns that the edit did not go through.
  db_.store_report(report);
  listener_.edit_finished(EditOutcome{Kind::kFailed,
                                      texts::TextTable(language_).tr(kSpeedEditFailedKey), "",
                                      platform::Icon::kNone});
}

void SpeedBinEditor::on_timer(int label) {
  // The timer is killed first, so each start fires once.
  kill(label);
  if (label != kEditTimer || !pending_) return;
  // No outcome is sent to the listener in this case.
  if (db_.mode() != CPhoneBookDB::Mode::kEdit) {
    pending_.reset();  // a download or upload took over the line
    retries_ = 0;
    return;
  }
  // The counter rises before the test, so the write goes out kAttempts times in all, the first
  // send included. A failed resend ends the edit at once.
  if (++retries_ < kAttempts && db_.write_edit(pending_->operation, pending_->record)) {
    start(kEditTimer, kWaitMs);
    return;
  }
  retries_ = 0;
  pending_.reset();
  listener_.edit_finished(EditOutcome{Kind::kFailed,
                                      texts::TextTable(language_).tr(kSpeedEditFailedKey), "",
                                      platform::Icon::kNone});
}

EditOutcome SpeedBinEditor::apply_locally(EditOperation operation, const SpeedBinRecord& record,
                                          bool whole_bin) {
  const texts::TextTable table(language_);
  const auto db_failure = [&](const std::string& text) {
    return EditOutcome{Kind::kFailed, text, table.tr(kSpeedDbCaption), platform::Icon::kStop};
  };
  CPhoneBookSet set(db_.file()->database());
  // Gives nullopt on success. A text-length failure becomes a refusal naming the field; any other
  // failure is a database error.
  const auto written = [&](bool ok) -> std::optional<EditOutcome> {
    if (ok) return std::nullopt;
    if (const auto& too_long = set.too_long()) {
      return refused(too_long_message(*too_long, table.tr(kTextTooLongKey)), kInputErrorCaption);
    }
    return db_failure(table.tr(kSpeedEditFailedKey));
  };
  const char* info = "#:pbi_new_record_added";
  if (operation == EditOperation::kAdd) {
    if (auto failure = written(set.add(record))) return *failure;
  } else {
    if (!set.find_bin(record.spd_no)) return db_failure(table.tr(kCannotOpenSpeedRecordKey));
    info = operation == EditOperation::kModify ? "#:pbi_record_modified" : "#:pbi_record_deleted";
    // No move_next follows a removal; the loop goes on from wherever remove leaves the set.
    while (!set.eof()) {
      // The record the dialog holds; after the ZEX's word, every record of
      // the bin (the ZEX has one bin of that number).
      if (!whole_bin && set.record().internal_index != record.internal_index) {
        set.move_next();
        continue;
      }
      if (operation == EditOperation::kDelete) {
        if (auto failure = written(set.remove())) return *failure;
        continue;
      }
      SpeedBinRecord updated = record;
      // Each row keeps its own index even when the dialog's record carries another.
      updated.internal_index = set.record().internal_index;
      if (auto failure = written(set.update_current(updated))) return *failure;
      set.move_next();
    }
  }
  loaded_.reset();  // the dialog clears its fields
  // The information text is followed by the bin number in parentheses.
  return EditOutcome{Kind::kDone,
                     table.tr(info) + " (" + table.tr("#:pbi_bin_no") + " : " +
                         std::to_string(record.spd_no) + ")",
                     table.tr("#:information"), platform::Icon::kInformation};
}

// ---- phone numbers ----

EditOutcome PhoneNoEditor::refused(const std::string& text, const char* caption_key) const {
  return EditOutcome{Kind::kRefused, text, texts::TextTable(language_).tr(caption_key),
                     platform::Icon::kStop};
}

// The information text is followed by the name in parentheses.
EditOutcome PhoneNoEditor::done(const char* info_key, const std::string& name) const {
  const texts::TextTable table(language_);
  return EditOutcome{Kind::kDone,
                     table.tr(info_key) + " (" + table.tr("#:pni_name") + " : " + name + ")",
                     table.tr("#:information"), platform::Icon::kInformation};
}

// Text that is too long is a refusal naming the field; any other failed write is a database error.
EditOutcome PhoneNoEditor::failed_write(const CPhoneNoSet& set) const {
  const texts::TextTable table(language_);
  if (const auto& too_long = set.too_long()) {
    return refused(too_long_message(*too_long, table.tr(kTextTooLongKey)), kInputErrorCaption);
  }
  return EditOutcome{Kind::kFailed, table.tr(kPhoneEditFailedKey), table.tr(kSpeedDbCaption),
                     platform::Icon::kStop};
}

// Phone numbers are changed only in the local file; no ZEX step and no timer are involved.
EditOutcome PhoneNoEditor::request(EditOperation operation, const std::string& name,
                                   const std::string& phone_no, const std::string& memo) {
  const texts::TextTable table(language_);
  if (!file_) return refused(table.tr(kCannotCreatePhoneDbKey), kSpeedDbCaption);
  CPhoneNoSet set(file_->database());
  if (operation == EditOperation::kDelete) {
    if (!loaded_)
      return refused(table.tr("#:pne_name_must_be_selected_b4_call"), kInputErrorCaption);
    if (!set.find_name(loaded_->name)) {
      return refused(table.tr("#:pne_cannot_open_phone_no_record"), kSpeedDbCaption);
    }
    while (!set.eof() && set.record().internal_index != loaded_->internal_index) set.move_next();
    if (!set.eof() && !set.remove()) return failed_write(set);
    const std::string deleted = loaded_->name;
    loaded_.reset();
    return done("#:pni_record_deleted", deleted);
  }

  auto record = checked_phone_record(name, phone_no, memo);
  // A nullopt from the check is refused as a missing name.
  if (!record) return refused(table.tr(kNameMustBeEnteredKey), kInputErrorCaption);
  if (operation == EditOperation::kModify) {
    const std::string starting = loaded_ ? loaded_->name : std::string();
    // A modify may not change the name, since rows are found by it.
    if (!loaded_ || record->name != starting) {
      return refused(table.tr("#:pne_modified_name_not_allowed") + "\n" +
                         table.tr("#:pni_original_name") + " : " + starting,
                     kInputErrorCaption);
    }
    if (!set.find_name(starting)) {
      return refused(table.tr("#:pne_cannot_open_phone_no_record"), kSpeedDbCaption);
    }
    while (!set.eof() && set.record().internal_index != loaded_->internal_index) set.move_next();
    // If no row carries the loaded index, the first row of the set is updated.
    if (set.eof()) set.move_first();
    if (set.eof() || !set.update_current(*record)) return failed_write(set);
    loaded_.reset();  // the dialog clears its fields
    return done("#:pni_record_modified", record->name);
  }

  if (!set.find_name(record->name)) {
    return refused(table.tr("#:pne_cannot_open_phone_no_record"), kSpeedDbCaption);
  }
  // Any row already under this name refuses the add as a duplicate.
  if (!set.eof()) {
    return refused(table.tr("#:pni_name") + " " + record->name + " : " +
                       table.tr("#:pne_record_already_exists"),
                   kInputErrorCaption);
  }
  if (!set.add(*record)) return failed_write(set);
  return done("#:pni_new_record_added", record->name);
}

// Keeps only ASCII digits, in order: "+49 (30) 123" gives "4930123", and a number with no digits
// gives an empty text.
std::string phone_dial_digits(const std::string& number) {
  std::string digits;
  for (char c : number) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

}  // namespace orvel::directories

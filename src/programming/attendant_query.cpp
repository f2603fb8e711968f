/*
 * Sends the attendant feature questions through the message builder and takes the ZEX's answers in
 * handle, which stores each reply's bytes for the getters. An ask that sets pending_ makes the
 * next matching answer clear the flag and then open its dialog once. Answers that arrive without
 * the flag only update the stored values. The temporary class of service answer opens no dialog:
 * it sends a key string back for the station named by the last ask_wake_up or ask_temp_cos.
 */
#include "programming/attendant_query.h"

namespace orvel::programming {

bool AttendantFeatureQuery::ask_day_night() {
  pending_ = true;
  return builder_.atdi_day_night();
}

bool AttendantFeatureQuery::ask_music() {
  pending_ = true;
  return builder_.atdi_bgm();
}

bool AttendantFeatureQuery::ask_wake_up(const std::string& station_number, int station) {
  station_number_ = station_number;
  pending_ = true;
  return builder_.atdi_ext_wakeup(station);
}

// Leaves pending_ untouched, because the 0x0904 answer never looks at it and acts whenever a
// station number is held.
bool AttendantFeatureQuery::ask_temp_cos(const std::string& station_number, int station) {
  station_number_ = station_number;
  return builder_.atdi_ext_temp_cos(station);
}

void AttendantFeatureQuery::handle(const link::IncomingMessage& info,
                                   std::span<const std::uint8_t> m) {
  switch (info.code) {
    case 0x0901:  // day hour, day minute, night hour, night minute
      // Bytes 2 to 5 in the order of the case comment; an hour of kNotSet stands for a period that
      // is off.
      for (int i = 0; i < 4; ++i) times_[i] = m[2 + i];
      trace_.trace(link::kTraceReceived, "ATDI_DayNight:%02X.%02X.%02X.%02X.", m[2], m[3], m[4],
                   m[5]);
      if (pending_) {
        pending_ = false;
        if (dialogs_) dialogs_->show_day_night(times_[0], times_[1], times_[2], times_[3]);
      }
      break;
    case 0x0902:  // music channel
      music_ = m[2];
      trace_.trace(link::kTraceReceived, "ATDI_BGM:%d", music_);
      if (pending_) {
        pending_ = false;
        if (dialogs_) dialogs_->show_music(music_);
      }
      break;
    case 0x0903:  // station, alarm type, hour, minute
      wake_type_ = m[3];
      wake_hour_ = m[4];
      wake_minute_ = m[5];
      trace_.trace(link::kTraceReceived, "ATDI_ExtWakeup:%d,%d,%02d:%02d", m[2], wake_type_,
                   wake_hour_, wake_minute_);
      if (pending_) {
        pending_ = false;
        if (dialogs_) dialogs_->show_wake_up(station_number_, wake_type_, wake_hour_, wake_minute_);
      }
      break;
    case 0x0904: {  // station, state
      temp_cos_ = m[3];
      trace_.trace(link::kTraceReceived, "ATDI_ExtTempCos:%d,%d", m[2], temp_cos_);
      // The answer toggles the station's temporary class of service at once
      // (an answer nobody asked for names no station and changes nothing).
      if (station_number_.empty()) return;
      // A nonzero state sends the remove form and zero the activate form, with the station as both
      // first and last: state 1 for station "205" gives "T#3205205H".
      const std::string keys =
          (temp_cos_ != 0 ? "T#3" : "T#2") + station_number_ + station_number_ + "H";
      builder_.send_key_string(keys);
      break;
    }
    default:
      break;
  }
}

}  // namespace orvel::programming

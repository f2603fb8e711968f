#pragma once

#include <cstdint>
#include <string>

#include "link/message_builder.h"
#include "link/message_handler.h"
#include "link/trace.h"

namespace orvel::programming {

// Opens the dialogs that an answer of the ZEX was awaited for. Implemented by
// the main window once the feature dialogs exist.
class AttendantDialogs {
 public:
  virtual ~AttendantDialogs() = default;
  virtual void show_day_night(int day_hour, int day_minute, int night_hour, int night_minute) = 0;
  virtual void show_music(int channel) = 0;
  virtual void show_wake_up(const std::string& station_number, int type, int hour, int minute) = 0;
};

// The attendant feature query: asks the ZEX for a feature's current setting
// and keeps the answers (messages 0x0901..0x0904). One for the whole
// program; user-interface thread only.
class AttendantFeatureQuery final : public link::MessageHandler {
 public:
  static constexpr int kNotSet = 0xFF;  // an hour byte of a period that is not set

  AttendantFeatureQuery(link::MessageBuilder& builder, link::Trace& trace)
      : builder_(builder), trace_(trace) {}

  void set_dialogs(AttendantDialogs* dialogs) { dialogs_ = dialogs; }

  bool ask_day_night();
  bool ask_music();
  bool ask_wake_up(const std::string& station_number, int station);
  bool ask_temp_cos(const std::string& station_number, int station);

  void handle(const link::IncomingMessage& info, std::span<const std::uint8_t> message) override;

  bool pending() const { return pending_; }
  const std::string& station_number() const { return station_number_; }
  int day_hour() const { return times_[0]; }
  int day_minute() const { return times_[1]; }
  int night_hour() const { return times_[2]; }
  int night_minute() const { return times_[3]; }
  int music_channel() const { return music_; }
  int wake_up_type() const { return wake_type_; }
  int wake_up_hour() const { return wake_hour_; }
  int wake_up_minute() const { return wake_minute_; }
  int temp_cos_state() const { return temp_cos_; }

 private:
  link::MessageBuilder& builder_;
  link::Trace& trace_;
  AttendantDialogs* dialogs_ = nullptr;
  bool pending_ = false;
  std::string station_number_;
  int times_[4] = {kNotSet, 0, kNotSet, 0};
  int music_ = 0;
  int wake_type_ = 0, wake_hour_ = 0, wake_minute_ = 0;
  int temp_cos_ = 0;
};

}  // namespace orvel::programming

#pragma once

// The attendant's keyset as the ZEX runs it: the line and station buttons
// and keys the console presses, the number or program keys being entered,
// the calls that ring the attendant, and the display and lamps that show
// all of it to the console.
//
// The keyset owns the attendant's side of its calls; the stations, the CO
// lines and the system's tables belong to the ZEX, which the keyset reaches
// through KeysetHost only. The Zex hands it the console's button and key
// messages and tells it what happens to the attendant's calls elsewhere.

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "call_records.h"
#include "clock.h"
#include "keyset_host.h"
#include "program_codes.h"

namespace orvel::zexsim {

class AttendantKeyset {
 public:
  explicit AttendantKeyset(KeysetHost& zex);

  // --- The console's buttons and keys ------------------------------------
  void dss(int s);  // a station's button
  void dls(int c);  // a CO line's button
  void loop();      // a free CO line for an outside call
  void intrude();   // into the call of the busy station called
  void feature(std::uint8_t feature, std::uint8_t parameter);  // paging and pickup
  void key(std::uint8_t key_code);

  // --- Calls ringing the attendant -----------------------------------------
  // CO line c rings the attendant with a MYI ring kind, or stops ringing it.
  void ring_co(int c, std::uint8_t kind);
  void stop_co_ring(int c);
  // Station s rings the attendant (it calls, or a callback is due), or stops.
  void ring_from_station(int s);
  void stop_station_ring(int s);

  // --- What happens to the attendant's calls elsewhere --------------------
  void station_answered(int s);
  void station_hung_up(int s);  // off-hook station s, engaged with the attendant, hung up
  void co_released(int c);
  // Station s became free: a callback the attendant asked for rings.
  void callback_due(int s);
  // Station s became free: true when the attendant camped on it, which now rings.
  bool ring_camped_station(int s);

  // --- State --------------------------------------------------------------
  // The attendant's own station state byte.
  std::uint8_t own_state() const;
  // A state byte forced by command; 0 goes back to what the keyset says.
  void set_raw_state(std::uint8_t state);
  void set_dnd(bool on);
  // The CO line or station the attendant is engaged with, -1 none.
  int party_co() const { return atd_.co; }
  int party_station() const { return atd_.station; }
  // The attendant's station was restarted: idle, display drawn afresh.
  void restart();

  // --- Display and lamps -------------------------------------------------
  // Reports the own state and brings display and lamps up to date.
  void refresh();
  void redraw();
  // Date and time are drawn afresh (the clock or the daytime display changed).
  void redraw_date_and_time();
  // Redraws when the minute shown is past.
  void show_minute();
  void update_lamps() { update_lamps(false); }
  // Everything again, for a console that starts state reporting: the calls
  // ringing, the whole display, every lamp.
  void show_all();
  // The display fields and lit lamps, for `show keyset`.
  std::string describe() const;

 private:
  enum class Mode { kIdle, kDialing, kIntercom, kCoCall, kProgramming, kFeature, kPaging };

  struct Attendant {
    Mode mode = Mode::kIdle;
    bool dnd = false;
    int station = -1;         // intercom party: called, ringing, or connected
    bool connected = false;   // intercom party answered
    int co = -1;              // CO line in the call
    int transfer_co = -1;     // CO line on transfer hold
    bool camp_on = false;     // '*' pressed at a busy or DND station
    bool pickup = false;      // FeatureEvt pickup waits for its DSS
    bool speed = false;       // speed key waits for the bin number
    std::string speed_keys;   // bin digits after the speed key
    bool intruding = false;   // joined a busy station's call
    std::string keys;         // digits or programming keys entered
    std::string last_number;  // for redial
    Millis since = 0;         // call start, for the call clock
    bool muted = false;
    std::uint8_t raw_state = 0;  // own state set by command, 0 none
    std::string notice;          // a message shown in the top field until the next change
  };

  int own() { return zex_.system().own_station; }
  bool valid_station(int s) { return s >= 0 && s < zex_.system().station_count(); }
  bool valid_co(int c) { return c >= 0 && c < zex_.system().co_count(); }
  bool busy_keyset() const {
    return atd_.mode == Mode::kProgramming || atd_.mode == Mode::kFeature ||
           atd_.mode == Mode::kPaging;
  }
  int free_co_line();

  // Calls.
  void call_station(int s);
  void drop_station();
  void take_co(int c);
  void seize_co(int c);  // takes an idle line for an outside call
  void dial_digit(char d);
  void dial_number(const std::string& k);
  void dial_out(int c, const std::string& digits);
  void dial_speed_bin();
  void transfer_key();
  void back_to_held_caller();  // the transfer given up
  void release();              // monitor key or hang-up in a call
  void release_intercom();     // in an intercom call, perhaps a transfer
  void hold();
  void answer_next();  // answers the oldest call ringing the attendant
  void to_idle();

  // Programming and feature codes.
  void feature_key(char k);
  void program_key(char k);
  // Runs the keys entered as one of `codes`: true for a good entry; `*shown`
  // is what the display then shows.
  bool run_entry(std::span<const ProgramCode> codes, std::string* shown);
  // Back to idle, showing `shown`.
  void show_result(const std::string& shown);

  // Display and lamps.
  // A field not drawn yet: it differs from every text, so the next redraw
  // sends it.
  static constexpr const char* kNotDrawn = "\x01";
  void update_lamps(bool all);
  std::uint8_t co_lamp_pattern(int c, bool* green);

  KeysetHost& zex_;
  Attendant atd_;
  KeysetSettings settings_;
  std::deque<Link> rings_;                // calls ringing the attendant, oldest first
  std::vector<int> callbacks_;            // stations the attendant asked a callback from
  std::vector<std::uint8_t> lamp_state_;  // last pattern|colour sent per lamp, 0xFF unknown
  std::string display_[3];                // what the keyset shows, for describe()
  bool clock_running_ = false;
  int shown_minute_ = -1;
};

}  // namespace orvel::zexsim

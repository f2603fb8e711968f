#pragma once

// What the attendant keyset may ask of the rest of the ZEX: the system's
// tables and time, the stations and CO lines with the call handling that
// keeps them consistent, and the messages to the console. The Zex is the
// one implementation; the keyset never sees the Zex itself.

#include <cstdint>
#include <string>

#include "call_records.h"
#include "clock.h"
#include "digits.h"
#include "system_config.h"

namespace orvel::zexsim {

class KeysetHost {
 public:
  // --- The system ------------------------------------------------------
  // The system's tables; programming at the keyset changes them.
  virtual SystemConfig& system() = 0;
  virtual Millis now() const = 0;
  virtual ZexTime now_time() const = 0;
  // Programming that goes through the ZEX's own commands, so that the
  // console hears of the change as it would from anywhere else.
  virtual std::string set_clock(const ZexTime& t) = 0;
  virtual std::string set_station_name(int station, const std::string& name) = 0;
  virtual std::string station_dnd(int station, bool on) = 0;

  // --- The console -----------------------------------------------------
  // Logged on with state reporting on: only then do the display, the lamps
  // and the ring indications go out.
  virtual bool console_watching() const = 0;
  virtual void send(Bytes message) = 0;
  virtual void note(const std::string& text) = 0;
  // The attendant's own station state is now `state`: reported as the ZEX
  // reports every state change.
  virtual void own_state_changed(std::uint8_t state) = 0;

  // --- Stations and CO lines ---------------------------------------------
  // Records by index; REQUIRES a valid index. The operations below keep the
  // records consistent and reported; the keyset writes a field directly
  // only where it is the attendant's own side of the call.
  virtual Station& station(int s) = 0;
  virtual CoLine& co(int c) = 0;
  virtual bool station_free(int s) const = 0;
  virtual void refresh_station(int s) = 0;
  virtual void station_becomes_free(int s) = 0;
  virtual void set_co(int c, std::uint8_t state) = 0;
  virtual void ring_station(int s, Link from) = 0;
  virtual void start_hold(int c, int holder) = 0;
  virtual void release_co(int c) = 0;
  // CO line c comes to the attendant: the station it rang, or the station
  // that held it, lets go of it.
  virtual void take_co_from_stations(int c) = 0;
  // Station s and CO line c talk (a transfer the station answered).
  virtual void put_through(int s, int c) = 0;
  // The caller on CO line c rings on at station s, which the attendant
  // rang, and comes back to the attendant if nobody answers.
  virtual void ring_on_at(int c, int s) = 0;

 protected:
  ~KeysetHost() = default;
};

}  // namespace orvel::zexsim

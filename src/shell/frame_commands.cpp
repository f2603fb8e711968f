/*
 * Describes every menu command in one constant table and derives each command's enabled and
 * checked state from a FrameState. command_info() finds a row by using the Command value as an
 * index, so the rows of kCommands must follow the enum order exactly. command_state() builds its
 * result in layers. First comes the built-in or available test, then a per-command rule from the
 * switch, then the can_program gate for the programming and date/time menus. Last, a window slot's
 * open bit overrides the check mark. The main window reads the tables once to build its menus and
 * can call command_state() again at any time, because the function keeps no state.
 */
#include "shell/frame_commands.h"

#include <array>

namespace orvel::shell {
namespace {

using C = Command;
using M = FrameMenu;

// Each row holds the command, its pop-up menu, its text key, whether a separator comes before it,
// whether it is checkable, and its window slot. Rows must stay in Command order because
// command_info() indexes by enum value. Within one menu, the row order is also the item order.
constexpr CommandInfo kCommands[] = {
    {C::kExcelImport, M::kFile, "#:excel_import_MENU(&E)", false, false, kNoSlot},
    {C::kDbExport, M::kFile, "#:db_export_MENU(&D)", false, false, kNoSlot},
    {C::kPrint, M::kFile, "#:print_MENU(&P)", true, false, kNoSlot},
    {C::kExit, M::kFile, "#:exit_MENU(&X)", true, false, kNoSlot},

    {C::kLogOn, M::kConnection, "#:orvel_log_on_MENU(&P)", false, false, kNoSlot},
    {C::kLogOff, M::kConnection, "#:orvel_log_off_MENU(&C)", false, false, kNoSlot},
    {C::kZexConnect, M::kConnection, "#:zex_connect_MENU(&G)", true, false, kNoSlot},
    {C::kZexDisconnect, M::kConnection, "#:zex_disconnect_MENU(&D)", false, false, kNoSlot},
    {C::kZexPortSettings, M::kConnection, "#:zex_port_settings_MENU(&K)", false, false, kNoSlot},
    {C::kSubConnect, M::kConnection, "#:sub_connect_MENU(&S)", true, false, kNoSlot},
    {C::kSubDisconnect, M::kConnection, "#:sub_disconnect_MENU(&U)", false, false, kNoSlot},
    {C::kSubPortSettings, M::kConnection, "#:sub_port_settings_MENU(&B)", false, false, kNoSlot},

    {C::kAtdClockSetting, M::kProgramming, "#:atd_clock_setting_MENU(&C)", false, false, kNoSlot},
    {C::kAtdDayNightMode, M::kProgramming, "#:atd_day_night_mode_MENU(&D)", false, false, kNoSlot},
    {C::kAtdWakeUp, M::kProgramming, "#:atd_wake_up_MENU(&W)", true, false, kNoSlot},
    {C::kAtdCancelWakeUp, M::kProgramming, "#:atd_cancel_wake_up_MENU(&N)", false, false, kNoSlot},
    {C::kAtdMusicSelection, M::kProgramming, "#:atd_music_selection_MENU(&M)", true, false,
     kNoSlot},
    {C::kAtdCustomMessage, M::kProgramming, "#:atd_custom_msg_MENU(&U)", false, false, kNoSlot},
    {C::kAtdSystemGreetings, M::kProgramming, "#:atd_sys_greetings_MENU(&G)", false, false,
     kNoSlot},
    {C::kAtdTempCos, M::kProgramming, "#:atd_temp_COS_MENU(&T)", true, false, kNoSlot},
    {C::kAtdAttendantCancel, M::kProgramming, "#:atd_atd_cancel_MENU(&A)", false, false, kNoSlot},
    {C::kAtdEraseAuthoCode, M::kProgramming, "#:atd_erase_autho_code_MENU(&E)", false, false,
     kNoSlot},
    {C::kAtdTrafficAnalysis, M::kProgramming, "#:atd_traffic_analysis_MENU(&R)", true, false,
     kNoSlot},
    {C::kAtdPrintSmdr, M::kProgramming, "#:atd_print_SMDR_MENU(&P)", false, false, kNoSlot},
    {C::kAtdEraseSmdr, M::kProgramming, "#:atd_erase_SMDR_MENU(&S)", false, false, kNoSlot},
    // The texts of the two format items are the display's own words until
    // the keyset has seen which formats the ZEX uses.
    {C::kDateFormat, M::kDateTimeFormat, "#:date_format_MENU(&D)", false, false, kNoSlot},
    {C::kTimeFormat, M::kDateTimeFormat, "#:time_format_MENU(&T)", false, false, kNoSlot},

    {C::kLanguage, M::kOptions, "#:language_MENU(&L)", false, false, kNoSlot},
    {C::kMailServer, M::kOptions, "#:Server_Name_Menu(&S)", false, false, kNoSlot},

    {C::kViewToolbar, M::kView, "#:view_toolbar_MENU(&T)", false, true, kNoSlot},
    {C::kViewStatusbar, M::kView, "#:view_statusbar_MENU(&S)", false, true, kNoSlot},
    {C::kViewLcdScreen, M::kView, "#:view_lcdscreen_MENU(&L)", false, true, kNoSlot},
    {C::kViewKeyset, M::kView, "#:view_dudi_MENU(&K)", true, true, kSlotKeyset},
    {C::kViewStation, M::kView, "#:view_station_MENU(&A)", false, true, kSlotStationStatus},
    {C::kViewTrunk, M::kView, "#:view_trunk_MENU(&C)", false, true, kSlotTrunkStatus},
    {C::kViewQueue, M::kView, "#:view_queue_MENU(&Q)", false, true, kSlotQueue},
    {C::kViewStationDb, M::kView, "#:view_ext_db_MENU(&D)", true, true, kSlotStationDb},
    {C::kViewTrunkDb, M::kView, "#:view_trk_db_MENU(&O)", false, true, kSlotTrunkDb},
    {C::kViewSpeedBinDb, M::kView, "#:view_spd_db_MENU(&B)", false, true, kSlotSpeedBin},
    {C::kViewPhoneNoDb, M::kView, "#:view_phoneno_db_MENU(&P)", false, true, kSlotPhoneNo},
    {C::kViewMiniKeyset, M::kView, "#:view_mini_dudi_MENU(&U)", true, false, kNoSlot},
    {C::kPaging, M::kView, "#:paging_MENU(&M)", false, false, kNoSlot},

    {C::kCascade, M::kWindow, "#:cascade_MENU(&C)", false, false, kNoSlot},
    {C::kTile, M::kWindow, "#:tile_MENU(&T)", false, false, kNoSlot},
    {C::kArrangeIcons, M::kWindow, "#:arrange_icon_MENU(&A)", false, false, kNoSlot},

    {C::kHelpTopics, M::kHelp, "#:help_topics_MENU(&H)", false, false, kNoSlot},
    {C::kAbout, M::kHelp, "#:about_orvel_MENU(&A)", true, false, kNoSlot},
};
// This checks only the row count. It catches a row that is missing or extra, but not two rows that
// have been swapped.
static_assert(std::size(kCommands) == kCommandCount, "every command has one row");

// Unlike kCommands, this table is not indexed by FrameMenu anywhere in this file, but menu_table()
// hands it out in this order as the menu-bar order.
constexpr MenuInfo kMenus[] = {
    {M::kFile, "#:file_MENU(&F)"},
    {M::kConnection, "#:connection_MENU(&C)"},
    {M::kProgramming, "#:atd_program_MENU(&P)"},
    {M::kDateTimeFormat, "#:atd_date_time_format_MENU(&F)"},
    {M::kOptions, "#:option_MENU(&O)"},
    {M::kView, "#:view_MENU(&V)"},
    {M::kWindow, "#:window_MENU(&W)"},
    {M::kHelp, "#:help_MENU(&H)"},
};
// Adding a FrameMenu value without a row here stops the build.
static_assert(std::size(kMenus) == kFrameMenuCount, "every menu has one row");

// The date/time format pop-up counts as programming too, so both of its items pass through the
// can_program gate in command_state().
bool is_programming(Command c) {
  const M menu = command_info(c).menu;
  return menu == M::kProgramming || menu == M::kDateTimeFormat;
}

}  // namespace

// The span views a static constexpr array, so it stays valid for the whole run of the program.
std::span<const CommandInfo> command_table() { return kCommands; }

// The command must be a real command below kCount. The row is found purely by its position in the
// table.
const CommandInfo& command_info(Command command) { return kCommands[static_cast<int>(command)]; }

std::span<const MenuInfo> menu_table() { return kMenus; }

// These twenty commands are enabled whatever the available bits say. kPrint, the import and export
// commands, and every window of a feature need their bit in FrameState::available.
bool built_in(Command c) {
  switch (c) {
    case C::kExit:
    case C::kLogOn:
    case C::kLogOff:
    case C::kZexConnect:
    case C::kZexDisconnect:
    case C::kZexPortSettings:
    case C::kSubConnect:
    case C::kSubDisconnect:
    case C::kSubPortSettings:
    case C::kDateFormat:
    case C::kTimeFormat:
    case C::kLanguage:
    case C::kViewToolbar:
    case C::kViewStatusbar:
    case C::kViewLcdScreen:
    case C::kCascade:
    case C::kTile:
    case C::kArrangeIcons:
    case C::kHelpTopics:
    case C::kAbout:
      return true;
    default:
      return false;
  }
}

// Example: kViewStation is command 33, so it needs bit 33 of available, which is why the mask is
// 64 bits wide. If download_finished is false it ends up disabled. Its slot is 0, so it is checked
// exactly when bit 0 of open_windows is set.
CommandState command_state(Command c, const FrameState& s) {
  CommandState r;
  // This is the base test that every later rule narrows with "&&". No case can enable a command
  // that failed here.
  r.enabled = built_in(c) || (s.available & command_bit(c)) != 0;
  switch (c) {
    case C::kLogOn:
      r.enabled = r.enabled && !s.logged_on;
      break;
    case C::kLogOff:
      r.enabled = r.enabled && s.logged_on;
      break;
    case C::kZexConnect:
      // Connect and disconnect are mutually exclusive: exactly one of each pair is enabled for a
      // given open state of the port, provided its base test passed.
      r.enabled = r.enabled && !s.main_open;
      break;
    case C::kZexDisconnect:
      r.enabled = r.enabled && s.main_open;
      break;
    case C::kSubConnect:
      r.enabled = r.enabled && !s.sub_open;
      break;
    case C::kSubDisconnect:
      r.enabled = r.enabled && s.sub_open;
      break;
    case C::kExcelImport:
    case C::kDbExport:
      // Import and export are offered only while logged off.
      r.enabled = r.enabled && !s.logged_on;
      break;
    case C::kViewStation:
    case C::kViewTrunk:
    case C::kViewQueue:
      // The live status windows wait until the system information of the last log-on has all
      // arrived.
      r.enabled = r.enabled && s.download_finished;
      break;
    case C::kViewKeyset:
    case C::kViewMiniKeyset:
    case C::kPaging:
      // The keys go to the ZEX as the attendant's: only while logged on.
      r.enabled = r.enabled && s.logged_on;
      break;
    case C::kViewToolbar:
      // The three bar items have no window slot, so their check mark comes only from the
      // visibility flags set here.
      r.checked = s.toolbar_visible;
      break;
    case C::kViewStatusbar:
      r.checked = s.statusbar_visible;
      break;
    case C::kViewLcdScreen:
      r.checked = s.lcd_visible;
      break;
    default:
      break;
  }
  // This runs after the switch, so even the built-in kDateFormat and kTimeFormat stay disabled
  // until can_program is true.
  if (is_programming(c)) r.enabled = r.enabled && s.can_program;
  const int slot = command_info(c).window_slot;
  // Example: kViewKeyset has slot 2, so it is checked when open_windows & 4 is nonzero. Items
  // without a slot keep whatever the switch set.
  if (slot != kNoSlot) r.checked = (s.open_windows & (1u << slot)) != 0;
  return r;
}

}  // namespace orvel::shell

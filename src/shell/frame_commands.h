#pragma once

// The command table of the main window: every menu command with its message
// key and menu, and the rules that enable and check the commands from the
// state of the console. The main window builds its menus and toolbar from
// the table and asks command_state() whenever the state may have changed.

#include <cstdint>
#include <span>

namespace orvel::shell {

enum class Command : int {
  // File.
  kExcelImport,
  kDbExport,
  kPrint,
  kExit,
  // Connection.
  kLogOn,
  kLogOff,
  kZexConnect,
  kZexDisconnect,
  kZexPortSettings,
  kSubConnect,
  kSubDisconnect,
  kSubPortSettings,
  // Attendant programming.
  kAtdClockSetting,
  kAtdDayNightMode,
  kAtdWakeUp,
  kAtdCancelWakeUp,
  kAtdMusicSelection,
  kAtdCustomMessage,
  kAtdSystemGreetings,
  kAtdTempCos,
  kAtdAttendantCancel,
  kAtdEraseAuthoCode,
  kAtdTrafficAnalysis,
  kAtdPrintSmdr,
  kAtdEraseSmdr,
  kDateFormat,
  kTimeFormat,
  // Options.
  kLanguage,
  kMailServer,
  // View.
  kViewToolbar,
  kViewStatusbar,
  kViewLcdScreen,
  kViewKeyset,
  kViewStation,
  kViewTrunk,
  kViewQueue,
  kViewStationDb,
  kViewTrunkDb,
  kViewSpeedBinDb,
  kViewPhoneNoDb,
  kViewMiniKeyset,
  kPaging,
  // Window.
  kCascade,
  kTile,
  kArrangeIcons,
  // Help.
  kHelpTopics,
  kAbout,
  kCount
};
inline constexpr int kCommandCount = static_cast<int>(Command::kCount);

// The pop-up menus of the menu bar, in their order.
enum class FrameMenu : int {
  kFile,
  kConnection,
  kProgramming,
  kDateTimeFormat,  // a pop-up inside kProgramming
  kOptions,
  kView,
  kWindow,
  kHelp,
  kCount
};
inline constexpr int kFrameMenuCount = static_cast<int>(FrameMenu::kCount);

// Slots of the open-window table: the child windows of which at most one of
// each kind exists.
enum WindowSlot : int {
  kSlotStationStatus = 0,
  kSlotTrunkStatus = 1,
  kSlotKeyset = 2,
  kSlotQueue = 3,
  kSlotStationDb = 4,
  kSlotTrunkDb = 5,
  kSlotSpeedBin = 6,
  kSlotPhoneNo = 7,
  kSlotCount = 8,
  kNoSlot = -1,
};

struct CommandInfo {
  Command command;
  FrameMenu menu;
  const char* key;        // the menu text: a message key, or a fixed text
  bool separator_before;  // a separator line above the item
  bool checkable;         // shows a check mark
  int window_slot;        // the window the item shows, or kNoSlot
};

// Every command in menu order.
std::span<const CommandInfo> command_table();
const CommandInfo& command_info(Command command);

struct MenuInfo {
  FrameMenu menu;
  const char* key;
};
// The pop-up menus in menu-bar order (kDateTimeFormat is placed inside the
// programming menu, after its other items).
std::span<const MenuInfo> menu_table();

// What the enabling rules look at.
struct FrameState {
  bool logged_on = false;
  bool main_open = false;
  bool sub_open = false;
  bool can_program = false;  // link::can_program() of the console
  bool toolbar_visible = true;
  bool statusbar_visible = true;
  bool lcd_visible = true;
  std::uint32_t open_windows = 0;  // bit (1 << slot) per open window
  // The system information of the last log-on is all in: the windows of
  // the live status may open.
  bool download_finished = false;
  // Commands whose window or feature exists in this build: bit per command.
  // The commands that the main window carries out itself are always
  // available.
  std::uint64_t available = 0;
};

struct CommandState {
  bool enabled = false;
  bool checked = false;
};

// True for commands that the main window carries out itself (ports, log-on
// and log-off, bars, arranging, language, help, about, exit).
bool built_in(Command command);

CommandState command_state(Command command, const FrameState& state);

constexpr std::uint64_t command_bit(Command command) {
  return std::uint64_t{1} << static_cast<int>(command);
}

}  // namespace orvel::shell

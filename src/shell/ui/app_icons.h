#pragma once

// The icons the console draws itself: its own application icon, the help
// icon, and the faded look of a toolbar icon whose command is not available.
// They are painted, not loaded, so that they look the same whatever icon
// theme the desktop has.

#include <QIcon>

namespace orvel::shell {

// The console's icon: a small attendant console, a dark case with a green
// display line above two rows of lamp keys. Sizes 16 to 256.
QIcon application_icon();

// A question mark in a blue disc: the user guide.
QIcon help_icon();

// `icon` with a disabled look of its own: grey and faint. The style's
// generated disabled pixmap leaves icons that are grey already (most of the
// standard ones) looking as if they could be clicked.
QIcon with_faded_disabled(const QIcon& icon);

}  // namespace orvel::shell

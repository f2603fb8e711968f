// Compiled with the link layer's include view only: the shell sits above the
// link layer, so this include must not be found.
#include "link/dispatcher.h"
#include "shell/zex_console.h"

// Compiled with the link layer's include view only: its own headers and
// those of the layers below it are found.
#include "link/dispatcher.h"
#include "platform/timer_service.h"

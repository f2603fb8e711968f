/*
 * Sets and reads line speeds as plain numbers through the termios2 ioctls, reading the current
 * settings first so that only the speed fields change.
 */
#include "platform/posix/serial_rate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

int orvel_set_serial_rate(int fd, unsigned rate) {
  struct termios2 t;
  if (ioctl(fd, TCGETS2, &t) != 0) return -1;
  /* Clearing the output and the input (shifted by IBSHIFT) speed codes before setting BOTHER makes
     the kernel take c_ispeed and c_ospeed as numbers. */
  t.c_cflag &= ~(tcflag_t)(CBAUD | (CBAUD << IBSHIFT));
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  t.c_ispeed = rate;
  t.c_ospeed = rate;
  return ioctl(fd, TCSETS2, &t) == 0 ? 0 : -1;
}

int orvel_get_serial_rate(int fd, unsigned* rate) {
  struct termios2 t;
  if (ioctl(fd, TCGETS2, &t) != 0) return -1;
  *rate = t.c_ospeed;
  return 0;
}

#pragma once

/* Line speeds by number through the kernel's termios2 interface (TCSETS2
 * with BOTHER), for rates that have no B-constant, such as 14400 or 56000.
 * Kept in C of its own: the kernel's termios headers clash with <termios.h>. */

#ifdef __cplusplus
extern "C" {
#endif

/* Sets input and output speed of the tty `fd` to `rate` bits per second,
 * leaving every other setting as it is. 0 on success, -1 with errno. */
int orvel_set_serial_rate(int fd, unsigned rate);

/* The output speed of the tty `fd` in bits per second. 0 on success, -1 with
 * errno. */
int orvel_get_serial_rate(int fd, unsigned* rate);

#ifdef __cplusplus
}
#endif

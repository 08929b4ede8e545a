// Builds or fails: a program that includes the kernel's input codes (whose KEY_*
// macros clash with the kit's console names) before the kit's header, and goes
// without those names, still has every key code and the keyboard calls.
#include <linux/input-event-codes.h>

#define BEVEL_NO_CONIO_NAMES
#include "bevel/kit.h"

static_assert(KEY_ESC == 1, "the kernel's KEY_ESC stays the kernel's");
static_assert(bevel::key::esc == 27 && bevel::key::up == 0x148 && bevel::key::del == 0x153);

int no_conio_names_wait_for_esc() {
  while (!bevel::key_pending()) {
  }
  return getkey() == bevel::key::esc ? 0 : 1;
}

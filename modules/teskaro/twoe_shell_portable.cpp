// The shell-quartet kernel for any x86-64 processor.
#include <utility>

#include "modules/teskaro/twoe_shell.h"

// The kernel's four-wide vectors pass only between its own internal
// functions, so the ABI note on them concerns no caller.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace karvo::teskaro::twoe::shell_portable {
#include "modules/teskaro/twoe_shell_kernel.inc"
}

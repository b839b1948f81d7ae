// The shell-quartet kernel for any x86-64 processor.
#include "modules/teskaro/twoe_shell.h"

namespace karvo::teskaro::twoe::shell_portable {
#include "modules/teskaro/twoe_shell_kernel.inc"
}

// The shell-quartet kernel for processors with AVX2 and FMA (chosen at run
// time by SHELL_QUARTET).
#include "modules/teskaro/twoe_shell.h"

namespace karvo::teskaro::twoe::shell_avx2 {
#include "modules/teskaro/twoe_shell_kernel.inc"
}

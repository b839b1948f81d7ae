// The shell-quartet kernel for processors with AVX2 and FMA (chosen at run
// time by SHELL_QUARTET).  The target is set on this unit's own functions
// only, after every header: compiled whole with -mavx2, the unit's copies of
// inline library and header code are VEX-encoded, and the linker may keep
// those for the whole program.
#include <cmath>
#include <cstring>

#include <utility>

#include "modules/teskaro/twoe_shell.h"

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#elif defined(__GNUC__)
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif

namespace karvo::teskaro::twoe::shell_avx2 {
#include "modules/teskaro/twoe_shell_kernel.inc"
}

#if defined(__clang__)
#pragma clang attribute pop
#elif defined(__GNUC__)
#pragma GCC pop_options
#endif

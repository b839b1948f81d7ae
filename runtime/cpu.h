// What the processor offers the vector paths, asked once at run time, so a
// binary built for any x86-64 takes the AVX2/FMA kernels where they exist
// and the portable ones elsewhere.  KARVO_PORTABLE=1 in the environment
// forces the portable path (for comparing the two on one machine).
#pragma once

namespace karvo::rt {

bool has_avx2_fma();

}  // namespace karvo::rt

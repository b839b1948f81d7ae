/*
 * Tests for AVX2 and FMA at the first has_avx2_fma call and keeps the answer, so a later change of
 * KARVO_PORTABLE has no effect.
 */
#include "runtime/cpu.h"

#include <cstdlib>
#include <cstring>

namespace karvo::rt {

namespace {
bool detect() {
  const char* forced = std::getenv("KARVO_PORTABLE");
  if (forced && std::strcmp(forced, "1") == 0) return false;
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
  return false;
#endif
}
}  // namespace

bool has_avx2_fma() {
  static const bool yes = detect();
  return yes;
}

}  // namespace karvo::rt

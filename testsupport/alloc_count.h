// Counts every operator new of a test program: the global replacements
// below forward to malloc (aligned_alloc for the aligned forms, which the
// block kernels' storage uses).  Include it in exactly one file of a test
// program.  ThreadSanitizer's runtime defines operator new itself, so that
// build takes no count and defines KARVO_NO_NEW_COUNT for the tests to skip.
#pragma once
#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define KARVO_NO_NEW_COUNT 1
#endif
#endif

namespace karvo::testsupport {
inline std::atomic<long> g_allocations{0};
}

#ifndef KARVO_NO_NEW_COUNT
void* operator new(std::size_t n) {
  ++karvo::testsupport::g_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
  ++karvo::testsupport::g_allocations;
  const std::size_t al = std::size_t(a);
  if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al + (n ? 0 : al))) return p;
  throw std::bad_alloc();
}
// The deletes not inlined: GCC would pair their free with a new and warn.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
#endif

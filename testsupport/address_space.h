// Tests that run code in a child with a limited address space: KARVO_ASAN
// when the build carries AddressSanitizer, whose shadow memory such a limit
// does not leave room for, and the limit that lets the child use what this
// process uses now and `extra` bytes more.
#pragma once
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#define KARVO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KARVO_ASAN 1
#endif
#endif

namespace karvo::test {

inline rlim_t address_space_now_plus(rlim_t extra) {
  long pages = 0;
  {
    std::ifstream statm("/proc/self/statm");
    statm >> pages;
  }
  return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + extra;
}

}  // namespace karvo::test

#include "runtime/stop.h"

#include <cstdio>
#include <iostream>
#include <new>

#include "runtime/protect.h"

namespace karvo::rt {

void stop(int code) {
  std::cout.flush();
  std::fflush(stdout);
  throw Stop(code);
}

// Every way out but the normal return is a fatal stop: the files go back to
// what the run found.
int run_main(int (*body)(int, char**), int argc, char** argv) {
  int rc = 0;
  try {
    rc = body(argc, argv);
  } catch (const Stop& s) {
    abort_protected();
    rc = s.code();
  } catch (const std::bad_alloc&) {
    abort_protected();
    std::cout.flush();
    std::printf(" out of memory\n");
    rc = 1;
  } catch (...) {
    abort_protected();
    throw;
  }
  std::cout.flush();
  std::fflush(stdout);
  return rc;
}

}  // namespace karvo::rt

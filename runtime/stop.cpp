#include "runtime/stop.h"

#include <cstdio>
#include <iostream>

namespace karvo::rt {

void stop(int code) {
  std::cout.flush();
  std::fflush(stdout);
  throw Stop(code);
}

int run_main(int (*body)(int, char**), int argc, char** argv) {
  int rc = 0;
  try {
    rc = body(argc, argv);
  } catch (const Stop& s) {
    rc = s.code();
  }
  std::cout.flush();
  std::fflush(stdout);
  return rc;
}

}  // namespace karvo::rt

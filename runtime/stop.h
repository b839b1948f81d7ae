// Fatal stop: the message is printed first, then Stop is thrown and each
// program's main turns it into the exit status.  Keeps stops testable.
#pragma once
#include <exception>

namespace karvo::rt {

class Stop : public std::exception {
 public:
  explicit Stop(int code) : code_(code) {}
  int code() const noexcept { return code_; }
  const char* what() const noexcept override { return "karvo fatal stop"; }

 private:
  int code_;
};

// Flushes standard output and throws Stop(code).
[[noreturn]] void stop(int code);

// Runs body and returns the exit status: 0 on return, the code of a Stop
// otherwise, 1 (after " out of memory") for a failed allocation.  Every exit
// but the normal return first puts the files back (abort_protected).
int run_main(int (*body)(int, char**), int argc, char** argv);

}  // namespace karvo::rt

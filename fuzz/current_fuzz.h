// The input side of SAVRETH's and HASPERN's harnesses: the deck, a log
// ("run.log"), then fort.3, fort.11, fort.23 and fort.28 as container
// parts; the module's frame runs the readers on them with small work areas.
#pragma once
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "modules/frame/frame.h"
#include "runtime/stop.h"

namespace karvo::fuzz {

inline int run_current_module(const uint8_t* data, std::size_t size, const char* program,
                              const frame::MODULE_FRAME& desc, const frame::Driver& readers) {
  Input in(data, size);
  std::stringbuf deck(std::string(in.part(false)), std::ios::in);
  put_file("run.log", in.part(false));
  put_file("fort.3", in.part(false));
  put_file("fort.11", in.part(false));
  put_file("fort.23", in.part(false));
  put_file("fort.28", in.part(true));
  std::streambuf* old = std::cin.rdbuf(&deck);
  std::cin.clear();
  std::string name(program);
  char optr[] = "-memr", sizer[] = "64", opti[] = "-memi", sizei[] = "8";
  char* argv[] = {name.data(), optr, sizer, opti, sizei, nullptr};
  try {
    frame::run(desc, 5, argv, readers);
  } catch (const rt::Stop&) {
  }
  std::cin.rdbuf(old);
  return 0;
}

}  // namespace karvo::fuzz

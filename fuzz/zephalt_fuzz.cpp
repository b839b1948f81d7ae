// ZEPHALT's copy: the input line, then fort.3, fort.11, fort.23, fort.28 and
// the container C.kzv as container parts (fuzz_support.h).  The line says
// which way the copy goes; "PACK C" or "UNPACK C" reaches the files.
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/protect.h"
#include "runtime/stop.h"
#include "utilities/zephalt/zephalt.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("zephalt");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::enter();
  fuzz::Input in(data, size);
  std::istringstream line{std::string(in.part(false))};
  fuzz::put_file("fort.3", in.part(false), true);
  fuzz::put_file("fort.11", in.part(false), true);
  fuzz::put_file("fort.23", in.part(false), true);
  fuzz::put_file("fort.28", in.part(false), true);
  fuzz::put_file("C.kzv", in.part(true), true);
  try {
    zephalt::ZEPHALT_RUN(line);
  } catch (const rt::Stop&) {
    rt::abort_protected();
  }
  return 0;
}

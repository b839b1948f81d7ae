// The -qf orbital-list reader and the selection it feeds.  Input: a byte for
// the occupied count (0..255), a byte for the capacity (scaled to 0..1020),
// then the file's bytes.
#include <vector>

#include "analysis/data/molist.h"
#include "fuzz/fuzz_support.h"
#include "runtime/stop.h"

using namespace karvo;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("molist");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::enter();
  fuzz::Input in(data, size);
  const int nocc = int(in.u8());
  const int capacity = int(in.u8()) * 4;
  fuzz::put_file("mo.txt", in.part(true));
  try {
    const data::MoList list = data::read_mo_list_file("mo.txt", capacity, "FUZZ: ");
    std::vector<int> sel(std::size_t(nocc) + 3, 1);
    data::apply_orbital_selection(list, nocc, sel, "FUZZ: ");
  } catch (const rt::Stop&) {
  }
  return 0;
}

/*
 * Reads an orbital list from a file and folds it into per-orbital selection flags. The signed
 * count travels with the numbers as NSEL, and its sign decides in apply_orbital_selection whether
 * they are kept or dropped. Bad input prints a message and ends the program with code 1, so
 * callers get no error value to test.
 */
#include "analysis/data/molist.h"

#include <cstdlib>
#include <fstream>

#include "runtime/format.h"
#include "runtime/listin.h"
#include "runtime/stop.h"

namespace karvo::data {

namespace {

[[noreturn]] void fail(const std::string& what) {
  rt::lprint(what);
  rt::stop(1);
}

}  // namespace

void check_mo_list_count(long long n, int capacity, const char* too_many) {
  if (std::llabs(n) > capacity) {
    rt::lprint(too_many, capacity);
    rt::stop(1);
  }
}

MoList read_mo_list_file(const std::string& name, int capacity, const std::string& prefix, const char* too_many) {
  std::ifstream in(name);
  if (!in) fail(prefix + "-qf file " + name + " does not exist");
  rt::ListReader r(in, 1, name);
  int n = 0;
  if (!r.read_int(n, "the orbital count")) fail(prefix + "-qf file " + name + " holds no orbital count");
  // Must come before the resize below, so that an oversized count stops the program instead of
  // driving the allocation.
  check_mo_list_count(n, capacity, too_many);
  MoList out;
  out.MO_SEL.resize(std::size_t(std::llabs(n)));
  for (int& k : out.MO_SEL) {
    r.next_record();
    if (!r.read_int(k, "an orbital number"))
      fail(prefix + "-qf file " + name + " holds fewer than " + std::to_string(std::llabs(n)) + " orbital numbers");
  }
  out.NSEL = n;
  return out;
}

void apply_orbital_selection(const MoList& list, int nocc, std::vector<int>& sel, const std::string& prefix) {
  // The whole list is checked before the first flag is written; k - 1 below relies on this range.
  for (int k : list.MO_SEL)
    if (k < 1 || k > nocc)
      fail(prefix + "orbital " + std::to_string(k) + " of -q/-qf is not among the " + std::to_string(nocc) +
           " occupied orbitals");
  if (list.NSEL > 0) {
    // Keeping starts from all zeros: nocc = 4 with orbitals 2 and 3 gives 0 1 1 0. Repeated
    // numbers do no harm.
    for (int k = 0; k < nocc; ++k) sel[std::size_t(k)] = 0;
    for (int k : list.MO_SEL) sel[std::size_t(k - 1)] = 1;
  } else if (list.NSEL < 0) {
    for (int k : list.MO_SEL) sel[std::size_t(k - 1)] = 0;
  }
}

}  // namespace karvo::data

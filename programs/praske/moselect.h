// Interim: the -qf reader and the orbital selection until the shared ones land.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/data/vespilo.h"
#include "runtime/format.h"
#include "runtime/listin.h"
#include "runtime/stop.h"

namespace karvo::praske {

// n and list are assigned only after the whole file has been read. The sign of the count goes out
// through n: -3 followed by three numbers gives n = -3 and a list of three.
inline void read_mo_list_named(const std::string& name, const std::string& prefix, const char* too_many,
                               int capacity, int& n, std::vector<int>& list) {
  auto fail = [&](const std::string& w) {
    rt::lprint(prefix + w);
    rt::stop(1);
  };
  std::ifstream in(name);
  if (!in) fail("-qf file " + name + " does not exist");
  rt::ListReader r(in, 1, name);
  int m = 0;
  if (!r.read_int(m, "the orbital count")) fail("-qf file " + name + " holds no orbital count");
  // Widened before abs because the most negative int has no positive int counterpart; it is
  // refused here, so std::abs(m) below cannot overflow.
  if (std::abs(int64_t(m)) > capacity) {
    rt::lprint(too_many, capacity);
    rt::stop(1);
  }
  std::vector<int> l(std::size_t(std::abs(m)));
  for (int& k : l) {
    r.next_record();
    if (!r.read_int(k, "an orbital number"))
      fail("-qf file " + name + " holds fewer than " + std::to_string(std::abs(m)) + " orbital numbers");
  }
  n = m;
  list = std::move(l);
}

}  // namespace karvo::praske

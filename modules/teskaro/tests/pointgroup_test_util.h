// Shared fixtures of the point-group tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/teskaro/pointgroup.h"
#include "runtime/stop.h"
#include "testsupport/capture_stop.h"

namespace karvo::teskaro::testing_pg {

inline const std::string LATIN = "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";

using Run = karvo::test::StopOutcome;  // code 0: returned

template <class F>
Run capture(F f) {
  return karvo::test::capture_stop(f, 0);
}

// A real work area and the group set up in it, with the listing.
struct Group {
  std::vector<double> work = std::vector<double>(4000, 0.0);
  POINT_GROUP pg;
  int nfound = 0;
  Run run;
  explicit Group(const std::string& name, int prtchar = -1, bool close = true) {
    run = capture([&] {
      LEGGI(work, pg, 1, name, prtchar);
      if (close) nfound = TABIR(pg);
    });
  }
};

// Every name the reader accepts, family by family up to the largest index.
inline std::vector<std::string> all_group_names() {
  std::vector<std::string> v{"C1", "CI", "CS", "S2", "T", "TD", "TH", "O", "OH", "I", "IH"};
  for (int n = 2; n <= 60; ++n) {
    v.push_back("C" + std::to_string(n));
    v.push_back("C" + std::to_string(n) + "V");
    v.push_back("D" + std::to_string(n));
    if (n % 2 == 0 && n >= 4) v.push_back("S" + std::to_string(n));
    if (n <= 30) {
      v.push_back("C" + std::to_string(n) + "H");
      v.push_back("D" + std::to_string(n) + "H");
      v.push_back("D" + std::to_string(n) + "D");
    }
  }
  return v;
}

}  // namespace karvo::teskaro::testing_pg

// Benzene in bohr for the benchmarks that run the module chain, and its
// TESKARO deck in 6-31G* (6-31G on hydrogen), C1 or D2h.
#pragma once
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

namespace bench {

struct Atom {
  char el;
  double x, y;
};

// The first two atoms of each element are those that D2h does not generate.
inline std::vector<Atom> benzene(bool unique) {
  constexpr double RC = 2.6400, RH = 4.6885;
  std::vector<Atom> a;
  for (const char el : {'C', 'H'})
    for (int k = 0; k < (unique ? 2 : 6); ++k) {
      const double t = k * std::numbers::pi / 3, r = el == 'C' ? RC : RH;
      a.push_back({el, r * std::cos(t), r * std::sin(t)});
    }
  return a;
}

inline std::string teskaro_deck(bool c1) {
  std::string s = std::string("BENZENE 6-31G*\n\n") + (c1 ? "C1" : "D2H") + "\n";
  char buf[128];
  int k = 0;
  for (const Atom& a : benzene(!c1)) {
    std::snprintf(buf, sizeof buf, "%c%d %.12f %.12f 0\nPOPLE %s\n", a.el, ++k, a.x, a.y, a.el == 'C' ? "6-31G*" : "6-31G");
    s += buf;
  }
  return s + "\n";
}

}  // namespace bench

// Fixtures of the integral tests: the reference files of tests/data and the
// test basis laid out as the integral driver lays it out.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modules/teskaro/oneint.h"
#include "modules/teskaro/primtable.h"
#include "runtime/stop.h"
#include "testsupport/capture_stop.h"

namespace karvo::teskaro::testing_int {

inline std::string data_path(const std::string& name) {
  return std::string(KARVO_TEST_DATA) + "/" + name;
}

// Non-comment lines of a data file, split into words.
inline std::vector<std::vector<std::string>> read_words(const std::string& name) {
  std::ifstream in(data_path(name));
  EXPECT_TRUE(in.good()) << "missing " << data_path(name);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    std::vector<std::string> w;
    for (std::string s; ss >> s;) w.push_back(s);
    if (!w.empty()) rows.push_back(w);
  }
  return rows;
}

using Run = karvo::test::StopOutcome;  // code 0: returned

template <class F>
Run capture(F f) {
  return karvo::test::capture_stop(f, 0);
}

// For RecordProperty: a number with 3 significant digits.
inline std::string sci(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3e", v);
  return buf;
}

inline const std::string LATIN = "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";

// The basis of integrals_basis.txt: one function per Cartesian component,
// numbered by type code and then in input order, each with its own
// primitive rows; every component carries the normalisation of the x^l
// component of its shell, the contraction of which has norm 1.
struct TestBasis {
  std::vector<double> prim;  // five columns of nprim rows
  PrimTable pt;
  std::vector<BasisFn> fn;  // function k at fn[k - 1]
  std::vector<double> cx, cy, cz, charge;
  Nuclei nuc;

  const BasisFn& f(int k) const { return fn[std::size_t(k - 1)]; }
};

inline double dfact(int n) {  // n!! with (-1)!! = 1
  double r = 1.0;
  for (int k = n; k > 1; k -= 2) r *= k;
  return r;
}

inline TestBasis load_basis(const std::string& file = "integrals_basis.txt") {
  const double pi = 3.141592653589793;
  struct Shell {
    int centre, l;
    std::vector<double> a, d;
  };
  TestBasis b;
  std::vector<Shell> shells;
  const auto rows = read_words(file);
  for (std::size_t k = 0; k < rows.size();) {
    const auto& w = rows[k];
    if (w[0] == "C") {
      b.charge.push_back(std::stod(w[2]));
      b.cx.push_back(std::stod(w[3]));
      b.cy.push_back(std::stod(w[4]));
      b.cz.push_back(std::stod(w[5]));
      ++k;
      continue;
    }
    Shell s{std::stoi(w[1]), int(std::string("spdf").find(w[2][0])), {}, {}};
    const int n = std::stoi(w[3]);
    for (int i = 1; i <= n; ++i) {
      s.a.push_back(std::stod(rows[k + i][0]));
      s.d.push_back(std::stod(rows[k + i][1]));
    }
    shells.push_back(s);
    k += 1 + n;
  }
  // Contraction coefficients of the x^l component of each shell.
  std::vector<std::vector<double>> coef;
  for (const auto& s : shells) {
    const int l = s.l;
    auto prim_norm = [&](double a) {
      return std::sqrt(std::pow(2 * a / pi, 1.5) * std::pow(4 * a, l) / dfact(2 * l - 1));
    };
    double S = 0.0;
    for (std::size_t i = 0; i < s.a.size(); ++i)
      for (std::size_t j = 0; j < s.a.size(); ++j) {
        const double p = s.a[i] + s.a[j];
        S += s.d[i] * s.d[j] * prim_norm(s.a[i]) * prim_norm(s.a[j]) * std::pow(pi / p, 1.5) *
             dfact(2 * l - 1) / std::pow(2 * p, l);
      }
    std::vector<double> c;
    for (std::size_t i = 0; i < s.a.size(); ++i) c.push_back(s.d[i] * prim_norm(s.a[i]) / std::sqrt(S));
    coef.push_back(c);
  }
  // Components by type code, then shell order.
  static const int FIRST[4] = {1, 2, 5, 11}, NCOMP[4] = {1, 3, 6, 10};
  struct Entry {
    int type, shell;
  };
  std::vector<Entry> order;
  for (std::size_t s = 0; s < shells.size(); ++s)
    for (int c = 0; c < NCOMP[shells[s].l]; ++c) order.push_back({FIRST[shells[s].l] + c, int(s)});
  std::stable_sort(order.begin(), order.end(),
                   [](const Entry& x, const Entry& y) { return x.type < y.type; });
  int nprim = 0;
  for (const auto& e : order) nprim += int(shells[std::size_t(e.shell)].a.size());
  b.prim.assign(5 * std::size_t(nprim), 0.0);
  int row = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Shell& s = shells[std::size_t(order[k].shell)];
    BasisFn f;
    f.num = int(k) + 1;
    f.centre = s.centre;
    f.type = order[k].type;
    f.first = row + 1;
    for (std::size_t i = 0; i < s.a.size(); ++i, ++row) {
      const std::size_t c = std::size_t(s.centre - 1);
      b.prim[std::size_t(row)] = b.cx[c];
      b.prim[std::size_t(nprim + row)] = b.cy[c];
      b.prim[std::size_t(2 * nprim + row)] = b.cz[c];
      b.prim[std::size_t(3 * nprim + row)] = s.a[i];
      b.prim[std::size_t(4 * nprim + row)] = coef[std::size_t(order[k].shell)][i];
    }
    f.last = row;
    b.fn.push_back(f);
  }
  b.pt = PrimTable{b.prim.data(), nprim};
  b.nuc = Nuclei{b.cx.data(), b.cy.data(), b.cz.data(), b.charge.data(), int(b.cx.size())};
  return b;
}

}  // namespace karvo::teskaro::testing_int

// Scaffolding of the fchk guess tests: the psi4 fixtures, a parser of them
// that shares nothing with the reader, DOLVASK's basis for a copy of the
// fixture molecule in other axes (normalised as the integrals module does,
// in a shuffled order), its fort.3 and its overlap matrix.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/data/tests/fixtures.h"
#include "modules/dolvask/fchk_guess.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"
#include "testsupport/capture_stop.h"

namespace karvo::dolvask::fchk_test {

inline std::string data_path(const std::string& file) { return std::string(KARVO_TEST_DATA) + "/" + file; }

inline std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void spit(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
}

// The text with the line that begins with `start` replaced (by empty: removed).
inline std::string replace_line(const std::string& text, const std::string& start, const std::string& by) {
  std::size_t b = text.compare(0, start.size(), start) == 0 ? 0 : text.find("\n" + start);
  EXPECT_NE(b, std::string::npos) << start;
  if (b == std::string::npos) return text;
  if (b != 0) ++b;
  const std::size_t e = text.find('\n', b);
  return text.substr(0, b) + (by.empty() ? "" : by + "\n") + text.substr(e + 1);
}

using Outcome = karvo::test::StopOutcome;  // code -1: returned

template <class F>
Outcome run(F&& f) {
  return karvo::test::capture_stop(f);
}

inline constexpr const char* LATIN = "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";

// ---------------------------------------------------------------------------
// The fixture read as plain text: every section by its key.

struct Text {
  std::string text;
  // The values of an array section, or the one value of a scalar key.
  std::vector<double> values(const std::string& key) const {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (line.size() < 44 || line.compare(0, key.size(), key) != 0 ||
          line.find_first_not_of(' ', key.size()) < 40)
        continue;
      std::istringstream head(line.substr(43));
      std::string kind, eq;
      head >> kind >> eq;
      if (eq != "N=") return {std::strtod(eq.c_str(), nullptr)};
      long n = 0;
      head >> n;
      std::vector<double> v;
      while (long(v.size()) < n && std::getline(in, line)) {
        std::istringstream vals(line);
        std::string tok;
        while (vals >> tok) v.push_back(std::strtod(tok.c_str(), nullptr));
      }
      return v;
    }
    ADD_FAILURE() << "no key " << key;
    return {};
  }
  std::vector<int> ints(const std::string& key) const {
    std::vector<int> r;
    for (double x : values(key)) r.push_back(int(std::lround(x)));
    return r;
  }
  double value(const std::string& key) const { return values(key).at(0); }
};

inline Text fixture(const std::string& file) { return Text{slurp(data_path(file))}; }

// ---------------------------------------------------------------------------
// DOLVASK's side

// Powers of DOLVASK's type codes 1 to 20.
inline constexpr std::array<std::array<int, 3>, 20> POWERS = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                                               {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {1, 1, 0},
                                                               {1, 0, 1}, {0, 1, 1}, {3, 0, 0}, {0, 3, 0},
                                                               {0, 0, 3}, {2, 1, 0}, {2, 0, 1}, {1, 2, 0},
                                                               {0, 2, 1}, {1, 0, 2}, {0, 1, 2}, {1, 1, 1}}};

inline double dfact(int n) {  // (n)!!, (-1)!! = 1
  double r = 1.0;
  for (int k = n; k > 1; k -= 2) r *= k;
  return r;
}

// Overlap of x^a e^(-alpha (x-A)^2) and x^b e^(-beta (x-B)^2) along one axis,
// without the exponential factor of the centres' distance.
inline double overlap_1d(int a, int b, double A, double B, double alpha, double beta) {
  const double p = alpha + beta, P = (alpha * A + beta * B) / p, PA = P - A, PB = P - B;
  auto binom = [](int n, int k) {
    double r = 1.0;
    for (int i = 1; i <= k; ++i) r = r * (n - k + i) / i;
    return r;
  };
  double s = 0.0;
  for (int r = 0; r <= a; ++r)
    for (int t = 0; t <= b; ++t) {
      if ((r + t) % 2 != 0) continue;
      s += binom(a, r) * binom(b, t) * std::pow(PA, a - r) * std::pow(PB, b - t) * dfact(r + t - 1) /
           std::pow(2.0 * p, (r + t) / 2);
    }
  return s * std::sqrt(M_PI / p);
}

struct Prim {
  double x[3];
  double alpha, c;  // c: the coefficient as it multiplies the bare primitive
};
struct Function {
  int centre = 0;  // from 1
  int type = 0;
  std::vector<Prim> prims;
  std::vector<double> c_in;  // input coefficients
};

inline double overlap(const Function& f, const Function& g) {
  const auto& pf = POWERS[std::size_t(f.type - 1)];
  const auto& pg = POWERS[std::size_t(g.type - 1)];
  double s = 0.0;
  for (const Prim& a : f.prims)
    for (const Prim& b : g.prims) {
      double r2 = 0.0, v = a.c * b.c;
      for (int i = 0; i < 3; ++i) {
        r2 += (a.x[i] - b.x[i]) * (a.x[i] - b.x[i]);
        v *= overlap_1d(pf[std::size_t(i)], pg[std::size_t(i)], a.x[i], b.x[i], a.alpha, b.alpha);
      }
      s += v * std::exp(-a.alpha * b.alpha / (a.alpha + b.alpha) * r2);
    }
  return s;
}

// A copy of the fixture molecule in DOLVASK's axes: DOLVASK's axis i is the
// fchk axis |axes[i]|, reversed when negative.
struct Copy {
  std::vector<data::fixtures::Centre> atoms;
  std::vector<Function> basis;  // in DOLVASK's order
  int nelec = 0;

  int nbasis() const { return int(basis.size()); }
  int nprim() const {
    int n = 0;
    for (const Function& f : basis) n += int(f.prims.size());
    return n;
  }
  // Column-major, N x N.
  std::vector<double> S() const {
    const std::size_t n = basis.size();
    std::vector<double> s(n * n);
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j) s[i + n * j] = overlap(basis[i], basis[j]);
    return s;
  }
  SUITE_BASIS suite_basis() const {
    SUITE_BASIS b;
    b.NBASIS = nbasis();
    b.NPRIM = nprim();
    for (const Function& f : basis) {
      b.TYPE.push_back(f.type);
      b.FIRST.push_back(int32_t(b.P.size()));
      for (std::size_t k = 0; k < f.prims.size(); ++k)
        b.P.push_back({f.prims[k].x[0], f.prims[k].x[1], f.prims[k].x[2], f.prims[k].alpha, f.c_in[k]});
      b.LAST.push_back(int32_t(b.P.size()) - 1);
    }
    return b;
  }
};

inline Copy make_copy(const Text& t, std::array<int, 3> axes, unsigned seed = 7) {
  auto to_dolvask = [&](const double* r, double* out) {
    for (int i = 0; i < 3; ++i) out[i] = (axes[std::size_t(i)] < 0 ? -1.0 : 1.0) * r[std::abs(axes[std::size_t(i)]) - 1];
  };
  Copy c;
  c.nelec = int(t.value("Number of electrons"));
  const std::vector<int> z = t.ints("Atomic numbers");
  const std::vector<double> xyz = t.values("Current cartesian coordinates");
  for (std::size_t a = 0; a < z.size(); ++a) {
    double r[3];
    to_dolvask(&xyz[3 * a], r);
    const std::string name = (z[a] == 8 ? "O" : "H") + std::to_string(a + 1);
    c.atoms.push_back({name, r[0], r[1], r[2], double(z[a])});
  }
  const std::vector<int> type = t.ints("Shell types"), np = t.ints("Number of primitives per shell"),
                         atom = t.ints("Shell to atom map");
  const std::vector<double> ex = t.values("Primitive exponents"), co = t.values("Contraction coefficients"),
                            sh = t.values("Coordinates of each shell");
  std::vector<double> sp;
  if (t.text.find("\nP(S=P) Contraction coefficients") != std::string::npos)
    sp = t.values("P(S=P) Contraction coefficients");
  std::size_t o = 0;
  for (std::size_t s = 0; s < type.size(); ++s) {
    double r[3];
    to_dolvask(&sh[3 * s], r);
    auto add = [&](int first, int last, const std::vector<double>& coef) {
      for (int code = first; code <= last; ++code) {
        Function f;
        f.centre = atom[s];
        f.type = code;
        for (int k = 0; k < np[s]; ++k) {
          f.prims.push_back({{r[0], r[1], r[2]}, ex[o + std::size_t(k)], 0.0});
          f.c_in.push_back(coef[o + std::size_t(k)]);
        }
        c.basis.push_back(f);
      }
    };
    switch (type[s]) {
      case 0: add(1, 1, co); break;
      case 1: add(2, 4, co); break;
      case -1: add(1, 1, co); add(2, 4, sp); break;
      case 2: add(5, 10, co); break;
      case 3: add(11, 20, co); break;
      default: ADD_FAILURE() << "shell type " << type[s];
    }
    o += std::size_t(np[s]);
  }
  // Normalised primitives times the input coefficients, the function
  // normalised to 1, the mixed components scaled as the integrals module
  // scales them.
  for (Function& f : c.basis) {
    const auto& p = POWERS[std::size_t(f.type - 1)];
    for (std::size_t k = 0; k < f.prims.size(); ++k) {
      Function one;
      one.type = f.type;
      one.prims = {f.prims[k]};
      one.prims[0].c = 1.0;
      f.prims[k].c = f.c_in[k] / std::sqrt(overlap(one, one));
    }
    int mixed = 0;
    for (int e : p) mixed += e > 0 ? 1 : 0;
    const int l = p[0] + p[1] + p[2];
    double fact = 1.0;
    if (l == 2 && mixed == 2) fact = 1.0 / std::sqrt(3.0);
    if (l == 3 && mixed == 2) fact = 1.0 / std::sqrt(5.0);
    if (l == 3 && mixed == 3) fact = 1.0 / std::sqrt(15.0);
    const double norm = std::sqrt(overlap(f, f));
    for (Prim& q : f.prims) q.c *= fact / norm;
  }
  std::mt19937 rng(seed);
  std::shuffle(c.basis.begin(), c.basis.end(), rng);
  return c;
}

// fort.3 of the copy as the integrals module and DOLVASK leave it: header,
// atoms, primitives with their input coefficient, basis functions, a
// symmetry section the loader skips, and the orbital counts.
inline void write_fort3(const Copy& c, int nmo, int nocc) {
  using data::fixtures::write_int;
  rt::UnitFile f = rt::UnitFile::open(3, rt::OpenStatus::Replace);
  rt::RecordWriter w;
  w.chars("C1  ", 4).i4(1).i4(int32_t(c.atoms.size())).i4(c.nbasis()).i4(c.nprim()).r8(0.0);
  f.write(w);
  for (const auto& a : c.atoms) {
    w.clear();
    w.chars(a.name, 6).r8(a.x).r8(a.y).r8(a.z).r8(a.charge);
    f.write(w);
  }
  for (const Function& fn : c.basis)
    for (std::size_t k = 0; k < fn.prims.size(); ++k) {
      const Prim& p = fn.prims[k];
      w.clear();
      w.r8(p.x[0]).r8(p.x[1]).r8(p.x[2]).r8(p.alpha).r8(p.c).r8(fn.c_in[k]);
      f.write(w);
    }
  int first = 1;
  for (const Function& fn : c.basis) {
    const int n = int(fn.prims.size());
    write_int(f, {fn.centre, fn.type, first, first + n - 1, n});
    first += n;
  }
  for (int k = 0; k < c.nbasis() + 6; ++k) write_int(f, {k + 1, 1});
  write_int(f, {0, 0, 0, 0});
  w.clear();
  w.i4(1).chars("A   ", 4);
  f.write(w);
  for (int k = 0; k < 1 + c.nbasis() + 2; ++k) write_int(f, {7});
  write_int(f, {nmo, nocc, 1, nmo});
  f.close();
}

// max |C^T S C - 1| over the first m orbitals (C: N x N, column-major).
inline double orthonormality_error(const std::vector<double>& C, const std::vector<double>& S, int n, int m) {
  double err = 0.0;
  for (int k = 0; k < m; ++k)
    for (int l = 0; l < m; ++l) {
      double v = 0.0;
      for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
          v += C[std::size_t(i + n * k)] * S[std::size_t(i + n * j)] * C[std::size_t(j + n * l)];
      err = std::max(err, std::abs(v - (k == l ? 1.0 : 0.0)));
    }
  return err;
}

}  // namespace karvo::dolvask::fchk_test

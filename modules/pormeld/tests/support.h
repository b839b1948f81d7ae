// Test support for PORMELD: small molecules and bases, the engine's views
// over plain vectors, an independent Gauss-Hermite quadrature of one-electron
// integrals, writers of fort.3 (with a valid symmetry section) and fort.11,
// and a runner of the PORMELD program in a scratch directory.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "modules/pormeld/monomial.h"
#include "modules/pormeld/pormeld.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace karvo::pormeld::test {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Molecules

struct Atom {
  std::string name;
  double x, y, z, Z;
};
struct Fn {
  // Kept 0-based in memory; `write_files` adds 1 when it writes the function records.
  int atom;   // 0-based
  int type;   // file code 1..35
  // The coefficients refer to normalised primitives: `norm_coefs` multiplies each by `prim_norm`
  // before the engine arrays, the quadrature or fort.3 use it.
  std::vector<std::pair<double, double>> prims;  // exponent, contraction coefficient
};
struct Mol {
  std::vector<Atom> atoms;
  std::vector<Fn> fns;
  // Primitives are counted once per function, even if two functions have the same exponents, so
  // the total equals the final `k` in `EngineFixture::build`.
  int nprim() const {
    int n = 0;
    for (const auto& f : fns) n += int(f.prims.size());
    return n;
  }
};

// For l = 0 the loop does not run and the result is 1; l = 3 gives 5 * 3 = 15.
inline double dfact2(int l) {  // (2l - 1)!!
  double r = 1.0;
  for (int k = 2 * l - 1; k > 1; k -= 2) r *= k;
  return r;
}

// Normalisation of x^l y^m z^n e^(-a r^2).
inline double prim_norm(double a, int l, int m, int n) {
  // The double factorials make the factor depend on the component, not just on the degree: for one
  // exponent, xx gets 1/sqrt(3) of the factor of xy. An s function keeps only (2a/pi)^(3/4).
  return std::pow(2.0 * a / PI, 0.75) * std::pow(4.0 * a, 0.5 * (l + m + n)) /
         std::sqrt(dfact2(l) * dfact2(m) * dfact2(n));
}

inline std::array<int, 3> exps_of(int code) {
  // The file code counts from 1 and the table from 0, so `code` must be at least 1.
  const auto& e = MONO.exps[std::size_t(code - 1)];
  return {e[0], e[1], e[2]};
}

// The normalised primitive coefficients of function f, in order.
inline std::vector<double> norm_coefs(const Fn& f) {
  const auto e = exps_of(f.type);
  std::vector<double> c;
  for (const auto& [a, d] : f.prims) c.push_back(d * prim_norm(a, e[0], e[1], e[2]));
  return c;
}

// ---------------------------------------------------------------------------
// The engine's views over vectors, laid out as REAFIL leaves them.

struct EngineFixture {
  // These vectors own the storage that `basis`, `at` and `nuc` look into. Resizing one after
  // `build` has bound the views would leave its view stale.
  std::vector<int32_t> ifirst, ilast, itype, lx, ly, lz;
  std::vector<double> prim, primd, atoms, nucv, opmat;
  Basis basis;
  Atoms at;
  Nuc nuc;

  EngineFixture(const Mol& m, std::size_t opmat_words = 0) { build(m, opmat_words); }

  void build(const Mol& m, std::size_t opmat_words) {
    const int nb = int(m.fns.size()), np = m.nprim(), na = int(m.atoms.size());
    ifirst.assign(std::size_t(nb), 0);
    ilast = itype = ifirst;
    lx.assign(std::size_t(np), 0);
    ly = lz = lx;
    // 39 columns per primitive: the centre x, y, z in 0 to 2, the exponent in 3, then one
    // coefficient column for each of the 35 type codes.
    prim.assign(std::size_t(39 * np), 0.0);
    primd.assign(std::size_t(35 * np), 0.0);
    atoms.assign(std::size_t(4 * na), 0.0);
    nucv.assign(30, 0.0);
    // The views are bound only after the vectors have their final size; the loops below then fill
    // the same storage, partly through the vectors and partly through the views.
    basis.NBASIS = nb;
    basis.NPRIM = np;
    basis.IFIRST = ifirst;
    basis.ILAST = ilast;
    basis.ITYPE = itype;
    basis.LX = lx;
    basis.LY = ly;
    basis.LZ = lz;
    basis.prim = prim;
    basis.primd = primd;
    at.NATOM = na;
    at.a = atoms;
    nuc.a = nucv;
    for (int i = 0; i < na; ++i) {
      at(i, 0) = m.atoms[std::size_t(i)].x;
      at(i, 1) = m.atoms[std::size_t(i)].y;
      at(i, 2) = m.atoms[std::size_t(i)].z;
      at(i, 3) = m.atoms[std::size_t(i)].Z;
    }
    // `k` runs on over all functions, so each function's primitives form one contiguous range.
    int k = 0;
    for (int j = 0; j < nb; ++j) {
      const Fn& f = m.fns[std::size_t(j)];
      const auto e = exps_of(f.type);
      const auto c = norm_coefs(f);
      ifirst[std::size_t(j)] = k;
      // The engine's type is 0-based, unlike `Fn::type`.
      itype[std::size_t(j)] = f.type - 1;
      for (std::size_t p = 0; p < f.prims.size(); ++p, ++k) {
        const Atom& A = m.atoms[std::size_t(f.atom)];
        basis.PRIM(k, 0) = A.x;
        basis.PRIM(k, 1) = A.y;
        basis.PRIM(k, 2) = A.z;
        basis.PRIM(k, 3) = f.prims[p].first;
        // Only the column of the function's own type is filled; the other 34 stay zero from the
        // assign above.
        basis.PRIM(k, 4 + f.type - 1) = c[p];
        lx[std::size_t(k)] = e[0];
        ly[std::size_t(k)] = e[1];
        lz[std::size_t(k)] = e[2];
      }
      // The range is inclusive: functions with 3 and 1 primitives get 0..2 and 3..3.
      ilast[std::size_t(j)] = k - 1;
    }
    // Zero words asks for the default of 16 square blocks plus 16 spare words; two functions give
    // 16 * 4 + 16 = 80.
    const std::size_t words = opmat_words ? opmat_words : std::size_t(16) * std::size_t(nb) * std::size_t(nb) + 16;
    opmat.assign(words, 0.0);
  }
  int nbasis() const { return basis.NBASIS; }
};

// Element (i, j) of component c of a packed or square block sequence.
inline double elem(const std::vector<double>& M, int nb, bool square, int c, int i, int j) {
  const std::size_t nd = square ? std::size_t(nb) * nb : std::size_t(nb) * (nb + 1) / 2;
  if (square) return M[std::size_t(c) * nd + std::size_t(i) * nb + j];
  // Packed blocks hold the lower triangle by rows, so the larger index must come first. With nb =
  // 3, element (0, 2) of component 1 becomes (2, 0) at 6 + 3 + 0 = 9. The value returned is the
  // same for (i, j) and (j, i), with no change of sign.
  if (j > i) std::swap(i, j);
  return M[std::size_t(c) * nd + std::size_t(i) * (i + 1) / 2 + j];
}

// ---------------------------------------------------------------------------
// Gauss-Hermite quadrature: nodes t and weights w of the integral of
// f(t) e^(-t^2), exact for polynomials of degree < 2n.

struct GaussHermite {
  std::vector<double> t, w;
  explicit GaussHermite(int n) {
    t.assign(std::size_t(n), 0.0);
    w.assign(std::size_t(n), 0.0);
    const double pim4 = 0.7511255444649425;  // pi^(-1/4)
    double z = 0.0;
    // Roots are found from the largest down, and only half of them, since they lie symmetrically
    // about zero. Each starting guess builds on roots already found, so the order of this loop
    // matters.
    for (int i = 0; i < (n + 1) / 2; ++i) {
      if (i == 0) z = std::sqrt(2.0 * n + 1) - 1.85575 * std::pow(2.0 * n + 1, -0.16667);
      else if (i == 1) z -= 1.14 * std::pow(double(n), 0.426) / z;
      else if (i == 2) z = 1.86 * z - 0.86 * t[0];
      else if (i == 3) z = 1.91 * z - 0.91 * t[1];
      else z = 2.0 * z - t[std::size_t(i - 2)];
      double pp = 0.0;
      // Newton iteration on the orthonormal Hermite polynomial. The recurrence leaves degree n in
      // `p1` and degree n - 1 in `p2`; the derivative is sqrt(2n) times the latter, and the weight
      // below reuses it.
      for (int it = 0; it < 100; ++it) {
        double p1 = pim4, p2 = 0.0;
        for (int j = 1; j <= n; ++j) {
          const double p3 = p2;
          p2 = p1;
          p1 = z * std::sqrt(2.0 / j) * p2 - std::sqrt(double(j - 1) / j) * p3;
        }
        pp = std::sqrt(2.0 * n) * p2;
        const double z1 = z;
        z = z1 - p1 / pp;
        if (std::fabs(z - z1) <= 1e-15) break;
      }
      t[std::size_t(i)] = z;
      // For odd n the middle root is its own mirror image, and both assignments hit the same
      // element.
      t[std::size_t(n - 1 - i)] = -z;
      w[std::size_t(i)] = 2.0 / (pp * pp);
      w[std::size_t(n - 1 - i)] = w[std::size_t(i)];
    }
  }
};

// The ket primitive's polynomial part and its derivatives divided by its
// Gaussian: value, gradient, Laplacian at d = r - B.
struct KetLocal {
  double v;
  double g[3];
  double lap;
};

// Negative powers give 0 instead of calling `pow`. The derivative formulas ask for power l - 1 or
// l - 2 even when their factor is 0, and at x = 0 that would be 0 times infinity, a NaN.
inline double ipw(double x, int n) { return n <= 0 ? (n == 0 ? 1.0 : 0.0) : std::pow(x, n); }

inline KetLocal ket_local(const std::array<int, 3>& l, double b, const double* d) {
  double f[3], df[3], d2f[3];
  for (int k = 0; k < 3; ++k) {
    f[k] = ipw(d[k], l[k]);
    // Product rule on x^l e^(-b x^2) with the Gaussian divided out. For l = 1, b = 0.5, x = 2 the
    // first derivative is 1 - 4 = -3 and the second is 0 - 6 + 8 = 2.
    df[k] = l[k] * ipw(d[k], l[k] - 1) - 2 * b * ipw(d[k], l[k] + 1);
    d2f[k] = l[k] * (l[k] - 1) * ipw(d[k], l[k] - 2) - 2 * b * (2 * l[k] + 1) * ipw(d[k], l[k]) +
             4 * b * b * ipw(d[k], l[k] + 2);
  }
  KetLocal r;
  r.v = f[0] * f[1] * f[2];
  r.g[0] = df[0] * f[1] * f[2];
  r.g[1] = f[0] * df[1] * f[2];
  r.g[2] = f[0] * f[1] * df[2];
  r.lap = d2f[0] * f[1] * f[2] + f[0] * d2f[1] * f[2] + f[0] * f[1] * d2f[2];
  return r;
}

// <chi_i | O | chi_j> by quadrature over every primitive pair: op(r, bra,
// ket) is the integrand without the two Gaussians, from the primitives'
// local data.
using Integrand = std::function<double(const double* r, const KetLocal& bra, const KetLocal& ket)>;

// The default of 12 nodes is exact up to degree 23 along each axis. Two x^4 functions use 8 of
// these, leaving 15 for the operator and its derivatives; a non-polynomial operator such as 1/r is
// only approximated.
inline double quad_element(const Mol& m, int i, int j, const Integrand& op, int n = 12) {
  // Rules are built once per thread and node count. `gh` points into this vector, so the cache
  // must not grow while the loops below run.
  static thread_local std::vector<std::pair<int, GaussHermite>> cache;
  const GaussHermite* gh = nullptr;
  for (auto& c : cache)
    if (c.first == n) gh = &c.second;
  if (!gh) {
    cache.emplace_back(n, GaussHermite(n));
    gh = &cache.back().second;
  }
  const Fn &fi = m.fns[std::size_t(i)], &fj = m.fns[std::size_t(j)];
  const Atom &A = m.atoms[std::size_t(fi.atom)], &B = m.atoms[std::size_t(fj.atom)];
  const auto li = exps_of(fi.type), lj = exps_of(fj.type);
  const auto ci = norm_coefs(fi), cj = norm_coefs(fj);
  const double Ac[3] = {A.x, A.y, A.z}, Bc[3] = {B.x, B.y, B.z};
  double total = 0.0;
  for (std::size_t p = 0; p < fi.prims.size(); ++p)
    for (std::size_t q = 0; q < fj.prims.size(); ++q) {
      const double a = fi.prims[p].first, b = fj.prims[q].first, s = a + b;
      double P[3], ab2 = 0.0;
      for (int k = 0; k < 3; ++k) {
        // The product of two Gaussians is one Gaussian of exponent s centred at P. With a = 1 at 0
        // and b = 3 at 2 along one axis, P = 6 / 4 = 1.5 and the prefactor holds exp(-3 * 4 / 4) =
        // exp(-3).
        P[k] = (a * Ac[k] + b * Bc[k]) / s;
        ab2 += (Ac[k] - Bc[k]) * (Ac[k] - Bc[k]);
      }
      // The division by s^(3/2) is the volume factor of the substitution r = P + t / sqrt(s) in
      // three dimensions.
      const double pre = ci[p] * cj[q] * std::exp(-a * b * ab2 / s) / (s * std::sqrt(s));
      double sum = 0.0;
      for (std::size_t u = 0; u < gh->t.size(); ++u)
        for (std::size_t v = 0; v < gh->t.size(); ++v)
          for (std::size_t w = 0; w < gh->t.size(); ++w) {
            const double r[3] = {P[0] + gh->t[u] / std::sqrt(s), P[1] + gh->t[v] / std::sqrt(s),
                                 P[2] + gh->t[w] / std::sqrt(s)};
            double da[3], db[3];
            for (int k = 0; k < 3; ++k) {
              da[k] = r[k] - Ac[k];
              db[k] = r[k] - Bc[k];
            }
            // The weights already contain e^(-t^2), which is why `op` must leave out both
            // Gaussians.
            sum += gh->w[u] * gh->w[v] * gh->w[w] * op(r, ket_local(li, a, da), ket_local(lj, b, db));
          }
      total += pre * sum;
    }
  return total;
}

// Value of contracted function j at point r.
inline double chi(const Mol& m, int j, const double* r, double* grad = nullptr) {
  const Fn& f = m.fns[std::size_t(j)];
  const Atom& A = m.atoms[std::size_t(f.atom)];
  const auto l = exps_of(f.type);
  const auto c = norm_coefs(f);
  const double d[3] = {r[0] - A.x, r[1] - A.y, r[2] - A.z};
  const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  double v = 0.0;
  // The gradient is accumulated over the primitives, so the caller's array is cleared first and
  // need not be initialised.
  if (grad) grad[0] = grad[1] = grad[2] = 0.0;
  for (std::size_t p = 0; p < f.prims.size(); ++p) {
    // Here the Gaussian has to be multiplied back in, because `ket_local` returns values with it
    // divided out.
    const double a = f.prims[p].first, e = c[p] * std::exp(-a * r2);
    const KetLocal k = ket_local(l, a, d);
    v += e * k.v;
    if (grad)
      for (int x = 0; x < 3; ++x) grad[x] += e * k.g[x];
  }
  return v;
}

// ---------------------------------------------------------------------------
// Files

struct Species {
  std::string label;   // 4 characters
  int dim = 1;
  std::vector<int> blocksize;  // per component
};

// One MO record of fort.11.
struct Orbital {
  double energy;
  std::string label;
  std::vector<double> c;
};

struct Files {
  Mol mol;
  std::string group = "C1  ";
  std::vector<Species> species;          // default: one "A   " block of NBASIS
  std::vector<int> mo_counts;            // orbitals per sub-block (default: all in one)
  int nocc = 0;
  std::vector<Orbital> orbitals;         // in fort.11 order
  int orthrec_n = -1;                    // sub-block count written (default: the right one)
};

// Each call writes exactly one record holding all the values.
inline void write_ints(rt::UnitFile& f, std::initializer_list<int32_t> v) {
  rt::RecordWriter w;
  for (int32_t x : v) w.i4(x);
  f.write(w);
}

// Writes units 3 and 11 afresh, replacing earlier ones. Create the `TempDir` first, so that the
// files land in the scratch directory where `run_pormeld` starts the program.
inline void write_files(const Files& F) {
  const Mol& m = F.mol;
  const int nb = int(m.fns.size()), np = m.nprim(), na = int(m.atoms.size());
  std::vector<Species> sp = F.species;
  if (sp.empty()) sp.push_back(Species{"A   ", 1, {nb}});
  std::vector<int> counts = F.mo_counts;
  if (counts.empty()) counts.push_back(int(F.orbitals.size()));
  int nmo = 0;
  // The orbital total comes from the counts, not from `orbitals`; a caller who sets `mo_counts`
  // must keep the two in step.
  for (int c : counts) nmo += c;

  rt::UnitFile f = rt::UnitFile::open(3, rt::OpenStatus::Replace);
  rt::RecordWriter w;
  w.chars(F.group, 4).i4(1).i4(na).i4(nb).i4(np).r8(1.5);
  f.write(w);
  for (const Atom& a : m.atoms) {
    // The writer is reused for every record, so it has to be cleared before each one or the
    // previous fields would be written again.
    w.clear();
    w.chars(a.name, 6).r8(a.x).r8(a.y).r8(a.z).r8(a.Z);
    f.write(w);
  }
  int first = 1;
  std::vector<std::array<int, 3>> fnrec;
  for (const Fn& fn : m.fns) {
    const auto c = norm_coefs(fn);
    const Atom& a = m.atoms[std::size_t(fn.atom)];
    for (std::size_t p = 0; p < fn.prims.size(); ++p) {
      w.clear();
      // Both forms of the coefficient are stored: first with the primitive's normalisation, then
      // as given in `Fn`.
      w.r8(a.x).r8(a.y).r8(a.z).r8(fn.prims[p].first).r8(c[p]).r8(fn.prims[p].second);
      f.write(w);
    }
    // File ranges are 1-based and inclusive: functions with 3 and 1 primitives get 1..3 and 4..4.
    fnrec.push_back({first, first + int(fn.prims.size()) - 1, 0});
    first += int(fn.prims.size());
  }
  for (std::size_t j = 0; j < m.fns.size(); ++j)
    write_ints(f, {m.fns[j].atom + 1, m.fns[j].type, fnrec[j][0], fnrec[j][1], 0});
  // Symmetry section of the identity group.
  w.clear();
  w.i4(1).i4(2).i4(3).i4(0).r8(1.0).r8(0.0);
  for (int k = 0; k < 6; ++k) w.i4(0);
  f.write(w);
  write_ints(f, {1});
  for (int a = 0; a < 3; ++a) {
    w.clear();
    w.r8(1.0).r8(1.0).r8(1.0);
    for (int b = 0; b < 3; ++b) w.r8(a == b ? 1.0 : 0.0);
    f.write(w);
  }
  write_ints(f, {1});
  // Under the identity every function maps onto itself.
  for (int j = 0; j < nb; ++j) write_ints(f, {j + 1});
  write_ints(f, {0, 0, 0, 0});
  w.clear();
  w.i4(int32_t(sp.size()));
  for (const auto& s : sp) w.chars(s.label, 4);
  f.write(w);
  w.clear();
  for (const auto& s : sp) w.i4(s.dim);
  f.write(w);
  for (std::size_t s = 0; s < sp.size(); ++s) {
    w.clear();
    for (std::size_t t = 0; t < sp.size(); ++t) w.i4(1);
    f.write(w);
  }
  // A unit matrix, one row per record, so each symmetry function is a single basis function.
  for (int o = 0; o < nb; ++o) {
    w.clear();
    for (int j = 0; j < nb; ++j) w.r8(o == j ? 1.0 : 0.0);
    f.write(w);
  }
  w.clear();
  int nsub = 0;
  for (const auto& s : sp) nsub += s.dim;
  // The count is the sum of the dimensions, while the sizes that follow come from `blocksize`; the
  // record is consistent only if each species lists `dim` sizes.
  w.i4(nsub);
  for (const auto& s : sp)
    for (int b : s.blocksize) w.i4(b);
  f.write(w);
  // The orbital-count record.
  w.clear();
  // `orthrec_n` replaces only the number written here; the counts after it stay the same, so a
  // test can make the two disagree.
  w.i4(nmo).i4(F.nocc).i4(F.orthrec_n >= 0 ? F.orthrec_n : int(counts.size()));
  for (int c : counts) w.i4(c);
  f.write(w);
  f.close();

  rt::UnitFile u = rt::UnitFile::open(11, rt::OpenStatus::Replace);
  for (const Orbital& o : F.orbitals) {
    w.clear();
    // The coefficients are written at whatever length `c` has, so it should hold one per basis
    // function.
    w.r8(o.energy).chars(o.label, 8).r8(std::span<const double>(o.c));
    u.write(w);
  }
  u.close();
}

// ---------------------------------------------------------------------------
// Running the program

struct TempDir {
  fs::path old, dir;
  explicit TempDir(const std::string& tag) {
    old = fs::current_path();
    // The process id separates test programs running at once, and the counter separates
    // directories within one process.
    dir = fs::temp_directory_path() /
          ("pormeld_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter()++));
    // Clears anything left by an earlier process that had the same id.
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  ~TempDir() {
    // Step out of the directory before deleting it. The working directory belongs to the whole
    // process, so nested objects must be destroyed in reverse order.
    fs::current_path(old);
    fs::remove_all(dir);
  }
  static int& counter() {
    static int n = 0;
    return n;
  }
};

struct RunResult {
  int code = -1;
  std::string out;
};

// Runs PORMELD in the current directory with `input` on standard input.
inline RunResult run_pormeld(const std::string& input, const std::string& args = "") {
  {
    // The inner scope closes the file, which flushes the input before the program reads it.
    std::ofstream in("input.txt");
    in << input;
  }
  const std::string cmd = std::string(KARVO_BIN_DIR) + "/PORMELD " + args + " < input.txt > output.txt 2>&1";
  const int st = std::system(cmd.c_str());
  RunResult r;
  // A program ended by a signal has no exit status and is reported as -1.
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream o("output.txt");
  std::stringstream ss;
  ss << o.rdbuf();
  r.out = ss.str();
  return r;
}

inline int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  // Searching on from p + 1 counts overlapping matches too: "AA" occurs twice in "AAA".
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The three values of the listing line of component `label` in the first
// table of values after `title`.
inline std::array<double, 3> listed_values(const std::string& out, const std::string& title, const std::string& label) {
  std::size_t p = out.find(title);
  EXPECT_NE(p, std::string::npos) << title;
  // EXPECT does not end the function, so each failed search returns zeros itself before `p` is
  // used as an offset.
  if (p == std::string::npos) return {0, 0, 0};
  const std::size_t h1 = out.find("   NUCLEARE     ", p), h2 = out.find("MASS CORRECTION ", p);
  // The nearer of the two possible table headings wins. `npos` is the largest value, so a heading
  // that is absent loses to one that is found.
  p = std::min(h1, h2);
  EXPECT_NE(p, std::string::npos) << title;
  if (p == std::string::npos) return {0, 0, 0};
  // Labels are right-aligned in 8 columns after a newline and a blank, so "XX" gets six blanks of
  // padding. The newline ties the match to the start of a line; a label may not exceed 8
  // characters.
  const std::string key = "\n " + std::string(8 - label.size(), ' ') + label + " ";
  p = out.find(key, p);
  EXPECT_NE(p, std::string::npos) << label;
  if (p == std::string::npos) return {0, 0, 0};
  // 48 characters cover three fields of 16. The psi4 test takes the second value as the electronic
  // part and the third as the total.
  std::istringstream ls(out.substr(p + key.size(), 48));
  std::array<double, 3> v{};
  ls >> v[0] >> v[1] >> v[2];
  return v;
}

}  // namespace karvo::pormeld::test

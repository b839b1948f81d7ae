// Helpers of the TESKARO tests: runs of the program in a fresh directory,
// the molecule file read back, Cartesian Gaussians evaluated at points and
// their overlaps (Obara-Saika recursion, independent of the program's
// normalisation code).
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "modules/frame/molsym.h"
#include "testsupport/scratch_dir.h"
#include "runtime/unitfile.h"

namespace teskaro_test {

namespace fs = std::filesystem;
namespace fr = karvo::frame;
namespace rt = karvo::rt;

inline const std::string kLatin = "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";

using RunResult = karvo::test::ProgramRun;

// A scratch directory for one test, and TESKARO run in it.
class Dir : public karvo::test::ScratchDir {
 public:
  Dir() : ScratchDir("teskaro") {}
  RunResult run(const std::string& input, const std::string& args = "") const {
    return run_program("TESKARO", input, args);
  }
};

inline bool contains(const std::string& s, const std::string& what) {
  return s.find(what) != std::string::npos;
}

inline int count_of(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// Exponents of the Cartesian type codes 1..20.
inline void powers(int t, int& lx, int& ly, int& lz) {
  static const int p[21][3] = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0},
                               {0, 2, 0}, {0, 0, 2}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {3, 0, 0},
                               {0, 3, 0}, {0, 0, 3}, {2, 1, 0}, {2, 0, 1}, {1, 2, 0}, {0, 2, 1},
                               {1, 0, 2}, {0, 1, 2}, {1, 1, 1}};
  lx = p[t][0];
  ly = p[t][1];
  lz = p[t][2];
}

struct Prim {
  double x, y, z, a, c, c_input;
};
struct Func {
  int centre, type, first, last, nprim;
};
struct Centre {
  std::string name;
  double x, y, z, charge;
};

// The whole molecule file as TESKARO writes it.
struct Fort3 {
  fr::MOLHEAD head;
  std::vector<Centre> centres;
  std::vector<Prim> prims;
  std::vector<Func> funcs;
  fr::MOLSYM sym;

  void load(const std::string& path) {
    rt::UnitFile u = rt::UnitFile::open(3, path, rt::OpenStatus::Old);
    fr::READ_MOLHEAD(u, head);
    centres.clear();
    prims.clear();
    funcs.clear();
    for (int i = 0; i < head.NATOM; ++i) {
      rt::RecordReader r = u.read();
      Centre c;
      c.name = r.chars(6);
      c.x = r.r8();
      c.y = r.r8();
      c.z = r.r8();
      c.charge = r.r8();
      centres.push_back(c);
    }
    for (int i = 0; i < head.NPRIM; ++i) {
      rt::RecordReader r = u.read();
      Prim p{r.r8(), r.r8(), r.r8(), r.r8(), r.r8(), r.r8()};
      prims.push_back(p);
    }
    for (int i = 0; i < head.NBASIS; ++i) {
      rt::RecordReader r = u.read();
      Func f{r.i4(), r.i4(), r.i4(), r.i4(), r.i4()};
      funcs.push_back(f);
    }
    fr::READ_MOLSYM(u, head.NOPS, head.NBASIS, sym);
  }

  // Basis function f (1-based) at (x, y, z).
  double value(int f, double x, double y, double z) const {
    const Func& fn = funcs[std::size_t(f - 1)];
    int lx, ly, lz;
    powers(fn.type, lx, ly, lz);
    double v = 0.0;
    for (int k = fn.first; k <= fn.last; ++k) {
      const Prim& p = prims[std::size_t(k - 1)];
      const double dx = x - p.x, dy = y - p.y, dz = z - p.z;
      v += p.c * std::pow(dx, lx) * std::pow(dy, ly) * std::pow(dz, lz) *
           std::exp(-p.a * (dx * dx + dy * dy + dz * dz));
    }
    return v;
  }

  // Symmetry-adapted orbital s (1-based) at a point.
  double orbital(int s, double x, double y, double z) const {
    double v = 0.0;
    for (int i = 1; i <= head.NBASIS; ++i) {
      const double c = sym.SAO(s, i);
      if (c != 0.0) v += c * value(i, x, y, z);
    }
    return v;
  }

  // R_g^T p: the point at which O_g f takes the value f(p') - (O_g f)(p) =
  // f(R_g^-1 p).
  void back(int g, const double p[3], double q[3]) const {
    for (int j = 1; j <= 3; ++j) q[j - 1] = sym.R(g, 1, j) * p[0] + sym.R(g, 2, j) * p[1] + sym.R(g, 3, j) * p[2];
  }
};

// One-dimensional overlap of (x-A)^a e^{-alpha (x-A)^2} and (x-B)^b
// e^{-beta (x-B)^2}, by the Obara-Saika recursion.
inline double overlap_1d(int a, int b, double A, double B, double alpha, double beta) {
  const double p = alpha + beta, P = (alpha * A + beta * B) / p;
  const double mu = alpha * beta / p;
  double s[8][8] = {};
  s[0][0] = std::sqrt(M_PI / p) * std::exp(-mu * (A - B) * (A - B));
  for (int i = 0; i <= a; ++i)
    for (int j = 0; j <= b; ++j) {
      if (i == 0 && j == 0) continue;
      if (i > 0) {
        s[i][j] = (P - A) * s[i - 1][j];
        if (i > 1) s[i][j] += (i - 1) / (2 * p) * s[i - 2][j];
        if (j > 0) s[i][j] += j / (2 * p) * s[i - 1][j - 1];
      } else {
        s[i][j] = (P - B) * s[i][j - 1];
        if (j > 1) s[i][j] += (j - 1) / (2 * p) * s[i][j - 2];
      }
    }
  return s[a][b];
}

// Overlap matrix of the basis functions, row-major nbasis x nbasis.
inline std::vector<double> overlap(const Fort3& m) {
  const int n = m.head.NBASIS;
  std::vector<double> S(std::size_t(n) * n, 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const Func &fi = m.funcs[std::size_t(i)], &fj = m.funcs[std::size_t(j)];
      int ax, ay, az, bx, by, bz;
      powers(fi.type, ax, ay, az);
      powers(fj.type, bx, by, bz);
      double s = 0.0;
      for (int k = fi.first; k <= fi.last; ++k)
        for (int l = fj.first; l <= fj.last; ++l) {
          const Prim &p = m.prims[std::size_t(k - 1)], &q = m.prims[std::size_t(l - 1)];
          s += p.c * q.c * overlap_1d(ax, bx, p.x, q.x, p.a, q.a) * overlap_1d(ay, by, p.y, q.y, p.a, q.a) *
               overlap_1d(az, bz, p.z, q.z, p.a, q.a);
        }
      S[std::size_t(i) * n + j] = S[std::size_t(j) * n + i] = s;
    }
  return S;
}

}  // namespace teskaro_test

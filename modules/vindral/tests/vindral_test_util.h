// Test scaffolding of VINDRAL: a small model molecule whose files the test
// writes itself (fort.3, fort.11, fort.20, fort.4 and a fort.30 of a model
// RPA problem), runs of the program in a scratch directory, the tensors of
// its listing read back, and the sums over states formed here from the
// matrices and the vectors.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modules/brentax/tests/fort3_writer.h"
#include "modules/frame/intfile.h"
#include "modules/frame/opfile.h"
#include "runtime/unitfile.h"
#include "testsupport/scratch_dir.h"

namespace vindral_test {

namespace fs = std::filesystem;
namespace rt = karvo::rt;
namespace fr = karvo::frame;
using karvo::test::ProgramRun;
using Mat = std::vector<double>;  // square, row-major

inline const std::string kLatin = "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";
inline bool contains(const std::string& s, const std::string& w) { return s.find(w) != std::string::npos; }

// Deterministic numbers in (-1, 1).
struct Lcg {
  uint64_t s;
  explicit Lcg(uint64_t seed) : s(seed * 6364136223846793005ull + 1442695040888963407ull) {}
  double operator()() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return double(int64_t(s >> 11) - (int64_t(1) << 52)) / double(int64_t(1) << 52);
  }
};

// ---------------------------------------------------------------------------
// Small dense algebra.

inline Mat solve(Mat A, Mat b, int n, int nrhs) {  // A x = b, b n x nrhs row-major
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int i = k + 1; i < n; ++i)
      if (std::fabs(A[i * n + k]) > std::fabs(A[p * n + k])) p = i;
    for (int j = 0; j < n; ++j) std::swap(A[k * n + j], A[p * n + j]);
    for (int j = 0; j < nrhs; ++j) std::swap(b[k * nrhs + j], b[p * nrhs + j]);
    for (int i = k + 1; i < n; ++i) {
      const double f = A[i * n + k] / A[k * n + k];
      for (int j = k; j < n; ++j) A[i * n + j] -= f * A[k * n + j];
      for (int j = 0; j < nrhs; ++j) b[i * nrhs + j] -= f * b[k * nrhs + j];
    }
  }
  for (int k = n - 1; k >= 0; --k)
    for (int j = 0; j < nrhs; ++j) {
      double s = b[k * nrhs + j];
      for (int i = k + 1; i < n; ++i) s -= A[k * n + i] * b[i * nrhs + j];
      b[k * nrhs + j] = s / A[k * n + k];
    }
  return b;
}

// Jacobi eigenvalues (ascending) and vectors (column k of V) of a symmetric A.
inline void jacobi(Mat A, int n, std::vector<double>& e, Mat& V) {
  V.assign(std::size_t(n * n), 0.0);
  for (int i = 0; i < n; ++i) V[i * n + i] = 1.0;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) off += A[p * n + q] * A[p * n + q];
    if (off < 1e-30) break;
    for (int p = 0; p < n; ++p)
      for (int q = p + 1; q < n; ++q) {
        if (std::fabs(A[p * n + q]) < 1e-300) continue;
        const double th = (A[q * n + q] - A[p * n + p]) / (2 * A[p * n + q]);
        const double t = (th >= 0 ? 1 : -1) / (std::fabs(th) + std::sqrt(th * th + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < n; ++k) {
          const double akp = A[k * n + p], akq = A[k * n + q];
          A[k * n + p] = c * akp - s * akq;
          A[k * n + q] = s * akp + c * akq;
        }
        for (int k = 0; k < n; ++k) {
          const double apk = A[p * n + k], aqk = A[q * n + k];
          A[p * n + k] = c * apk - s * aqk;
          A[q * n + k] = s * apk + c * aqk;
        }
        for (int k = 0; k < n; ++k) {
          const double vkp = V[k * n + p], vkq = V[k * n + q];
          V[k * n + p] = c * vkp - s * vkq;
          V[k * n + q] = s * vkp + c * vkq;
        }
      }
  }
  std::vector<int> idx(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) idx[std::size_t(i)] = i;
  std::sort(idx.begin(), idx.end(), [&](int a, int b) { return A[a * n + a] < A[b * n + b]; });
  e.resize(std::size_t(n));
  Mat W(V.size());
  for (int k = 0; k < n; ++k) {
    e[std::size_t(k)] = A[idx[std::size_t(k)] * n + idx[std::size_t(k)]];
    for (int i = 0; i < n; ++i) W[i * n + k] = V[i * n + idx[std::size_t(k)]];
  }
  V = W;
}

// ---------------------------------------------------------------------------
// Excitations of a model RPA problem: A - B = D (diagonal), A + B = S, both
// positive definite; M = D^1/2 S D^1/2 = T w^2 T^T gives X + Y =
// w^-1/2 D^1/2 T and X - Y = w^1/2 D^-1/2 T, normalised so that
// (X + Y).(X - Y) = 1.  Sum rules then have closed forms:
//   sum_n (X+Y)(X+Y)^T / w   = S^-1,
//   sum_n (X+Y)(X+Y)^T w     = D,
//   sum_n (X-Y)(X+Y)^T       = 1,
//   sum_n (X+Y)(X+Y)^T w/(w^2 - t) = (S - t D^-1)^-1.
struct Rpa {
  int np = 0;
  Mat S;                       // A + B
  std::vector<double> D;       // A - B
  std::vector<double> w;       // excitation energies, ascending
  std::vector<std::vector<double>> XpY, XmY;
};

inline Rpa make_rpa(const Mat& S, const std::vector<double>& D, int np) {
  Rpa r;
  r.np = np;
  r.S = S;
  r.D = D;
  Mat M(std::size_t(np * np));
  for (int i = 0; i < np; ++i)
    for (int j = 0; j < np; ++j) M[i * np + j] = std::sqrt(D[i]) * S[i * np + j] * std::sqrt(D[j]);
  std::vector<double> e;
  Mat T;
  jacobi(M, np, e, T);
  for (int n = 0; n < np; ++n) {
    const double w = std::sqrt(e[std::size_t(n)]);
    r.w.push_back(w);
    std::vector<double> a(static_cast<std::size_t>(np)), b(static_cast<std::size_t>(np));
    for (int i = 0; i < np; ++i) {
      a[std::size_t(i)] = std::sqrt(D[i]) * T[i * np + n] / std::sqrt(w);
      b[std::size_t(i)] = std::sqrt(w) * T[i * np + n] / std::sqrt(D[i]);
    }
    r.XpY.push_back(a);
    r.XmY.push_back(b);
  }
  return r;
}

// ---------------------------------------------------------------------------
// Unit files written by the test.

struct Record {
  rt::RecordWriter w;
};

inline void write_fort30(const fs::path& p, const Rpa& r, int mult = 0, std::vector<int> counts = {}) {
  rt::UnitFile u = rt::UnitFile::open(30, p.string(), rt::OpenStatus::Replace);
  rt::RecordWriter w;
  u.write(w.i4(mult));
  if (counts.empty()) counts = {int(r.w.size())};
  std::size_t n = 0;
  for (int c : counts) {
    w.clear();
    u.write(w.i4(c));
    for (int k = 0; k < c; ++k, ++n) {
      w.clear();
      w.r8(r.w[n]).r8(std::span<const double>(r.XpY[n])).r8(std::span<const double>(r.XmY[n]));
      u.write(w);
    }
  }
  u.close();
}

struct Operator {
  std::string label;
  std::vector<Mat> comp;  // full matrices
  bool symmetric = true;
};

// The model molecule: two centres, NB functions, NOCC occupied orbitals.
struct Model {
  int nb = 7, nocc = 2, nmo = 7;
  std::vector<karvo::brentax::testing::Atom> atoms{{"H1", 0.1, -0.2, 0.7, 1.0}, {"LI2", -0.3, 0.2, -0.6, 3.0}};
  Mat C;  // column k orbital: C[k * nb + mu]
  std::vector<Operator> ops;
  Mat kinetic;
  Rpa rpa;
  // fort.11's labels (empty: OCCUPATO then VIRTUALE), the selection record
  // (none when marks is empty), fort.3's representations and fort.30's
  // counts (empty: one).
  std::vector<std::string> labels;
  std::vector<int32_t> marks;
  int nact = 0, nactocc = 0;
  std::vector<std::string> irlab;
  std::vector<int> counts;
  int nvirt() const { return nmo - nocc; }
  int np() const { return nocc * nvirt(); }
  const Operator* op(const std::string& label) const {
    for (const auto& o : ops)
      if (o.label == label) return &o;
    return nullptr;
  }
};

inline Mat random_matrix(Lcg& g, int n, bool symmetric) {
  Mat m(std::size_t(n * n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      const double v = g();
      m[i * n + j] = v;
      m[j * n + i] = symmetric ? v : -v;
      if (!symmetric && i == j) m[i * n + i] = 0.0;
    }
  return m;
}

// Names of the per-atom operators: the 6-character centre name.
inline std::string atom_label(const std::string& prefix, const std::string& name) {
  std::string n = name;
  n.resize(6, ' ');
  return prefix + n;
}

// nexc > 0: that many excitations of random vectors instead of the model
// RPA problem (for runs where only the cost matters).
inline Model make_model(uint64_t seed = 1, bool all_field_atoms = true, int nb = 7, int nocc = 2, int nmo = 7,
                        int nexc = 0) {
  Model m;
  m.nb = nb;
  m.nocc = nocc;
  m.nmo = nmo;
  Lcg g(seed);
  m.C.resize(std::size_t(m.nb * m.nmo));
  for (auto& c : m.C) c = g();
  auto add = [&](const std::string& label, int nc, bool sym) {
    Operator o{label, {}, sym};
    for (int c = 0; c < nc; ++c) o.comp.push_back(random_matrix(g, m.nb, sym));
    m.ops.push_back(o);
  };
  add("OP05ORIGIN", 3, true);
  add("OP21ORIGIN", 3, false);
  add("OP19ORIGIN", 3, false);
  add("OP06ORIGIN", 6, true);
  for (std::size_t a = 0; a < m.atoms.size(); ++a) {
    if (a == 0 || all_field_atoms) add(atom_label("OP03", m.atoms[a].name), 3, true);
    add(atom_label("OP20", m.atoms[a].name), 3, false);
  }
  m.kinetic = random_matrix(g, m.nb, true);
  const int np = m.np();
  if (nexc > 0) {
    m.rpa.np = np;
    for (int n = 0; n < nexc; ++n) {
      m.rpa.w.push_back(0.2 + 0.001 * n);
      std::vector<double> a(static_cast<std::size_t>(np)), b(static_cast<std::size_t>(np));
      for (auto& x : a) x = 0.05 * g();
      for (auto& x : b) x = 0.05 * g();
      m.rpa.XpY.push_back(a);
      m.rpa.XmY.push_back(b);
    }
    return m;
  }
  Mat S(std::size_t(np * np));
  Mat X(std::size_t(np * np));
  for (auto& x : X) x = 0.3 * g();
  for (int i = 0; i < np; ++i)
    for (int j = 0; j < np; ++j) {
      double s = 0.0;
      for (int k = 0; k < np; ++k) s += X[i * np + k] * X[j * np + k];
      S[i * np + j] = s + (i == j ? 0.6 + 0.15 * i : 0.0);
    }
  std::vector<double> D(static_cast<std::size_t>(np));
  for (int i = 0; i < np; ++i) D[std::size_t(i)] = 0.5 + 0.1 * i + 0.05 * g();
  m.rpa = make_rpa(S, D, np);
  return m;
}

inline void write_model(const Model& m, const fs::path& dir) {
  namespace bt = karvo::brentax::testing;
  bt::MolFile f;
  f.atoms = m.atoms;
  for (int b = 0; b < m.nb; ++b) {
    f.prims.push_back({0, 0, 0, 1.0, 1.0});
    f.basis.push_back({1, 1, b + 1, b + 1});
  }
  f.sym = bt::c1_section(m.nb);
  if (!m.irlab.empty()) {
    f.sym.IRLAB = m.irlab;
    f.sym.IRDIM.assign(m.irlab.size(), 1);
  }
  f.NMOTOT = int32_t(m.labels.empty() ? m.nmo : int(m.labels.size()));
  f.NOCC = m.nocc;
  bt::write_fort3(f, (dir / "fort.3").string());
  if (!m.marks.empty()) {
    rt::UnitFile u = rt::UnitFile::open(3, (dir / "fort.3").string(), rt::OpenStatus::Old);
    while (!u.at_end()) u.skip(1);
    rt::RecordWriter w;
    w.i4(m.nact).i4(m.nactocc);
    for (int32_t k : m.marks) w.i4(k);
    u.write(w);
    u.close();
  }
  {
    rt::UnitFile u = rt::UnitFile::open(11, (dir / "fort.11").string(), rt::OpenStatus::Replace);
    const int n = m.labels.empty() ? m.nmo : int(m.labels.size());
    for (int k = 0; k < n; ++k) {
      rt::RecordWriter w;
      const std::string lab = m.labels.empty() ? (k < m.nocc ? "OCCUPATO" : "VIRTUALE") : m.labels[std::size_t(k)];
      w.r8(-1.0 + k).chars(lab, 8).r8(std::span<const double>(m.C.data() + k * m.nb, std::size_t(m.nb)));
      u.write(w);
    }
    u.close();
  }
  {
    rt::UnitFile u = rt::UnitFile::open(20, (dir / "fort.20").string(), rt::OpenStatus::Replace);
    for (const Operator& o : m.ops) {
      std::vector<double> packed;
      for (const Mat& a : o.comp)
        for (int i = 0; i < m.nb; ++i)
          for (int j = 0; j <= i; ++j) packed.push_back(a[i * m.nb + j]);
      fr::opfile::write_entry(u, o.label, int32_t(o.comp.size()), {0.5, -0.25, 0.125}, packed, m.nb,
                              fr::opfile::Form::Packed);
    }
    fr::opfile::write_end_long(u);
    u.close();
  }
  {
    rt::UnitFile u = rt::UnitFile::open(4, (dir / "fort.4").string(), rt::OpenStatus::Replace);
    fr::INTEGRAL_FILE f({&u}, m.nb);
    auto rec = std::make_unique<fr::ONE_RECORD>();
    std::vector<int32_t> lab;
    std::vector<double> one, kin;
    for (int a = 1; a <= m.nb; ++a)
      for (int b = 1; b <= a; ++b) {
        lab.push_back(fr::INT_LABEL(a, b));
        one.push_back(a == b ? 1.0 : 0.0);
        kin.push_back(m.kinetic[(a - 1) * m.nb + (b - 1)]);
      }
    f.write_block(lab.data(), one.data(), lab.size(), *rec);
    f.write_block(lab.data(), kin.data(), lab.size(), *rec);
    f.write_block(lab.data(), one.data(), lab.size(), *rec);
    u.close();
  }
  write_fort30(dir / "fort.30", m.rpa, 0, m.counts);
}

// ---------------------------------------------------------------------------
// Moments and sums over states formed here.

// The occupied-virtual block of a full matrix, pair (i, a) at i NVIRT + a.
inline std::vector<double> ov_block(const Model& m, const Mat& O) {
  std::vector<double> b;
  for (int i = 0; i < m.nocc; ++i)
    for (int a = m.nocc; a < m.nmo; ++a) {
      double s = 0.0;
      for (int mu = 0; mu < m.nb; ++mu)
        for (int nu = 0; nu < m.nb; ++nu) s += m.C[i * m.nb + mu] * O[mu * m.nb + nu] * m.C[a * m.nb + nu];
      b.push_back(s);
    }
  return b;
}

inline double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) s += a[k] * b[k];
  return s;
}

// Moments [component][excitation] of an operator of the model.
inline std::vector<std::vector<double>> moments(const Model& m, const Operator& o) {
  std::vector<std::vector<double>> v;
  for (const Mat& c : o.comp) {
    const std::vector<double> b = ov_block(m, c);
    std::vector<double> row;
    for (std::size_t n = 0; n < m.rpa.w.size(); ++n)
      row.push_back(std::sqrt(2.0) * dot(b, o.symmetric ? m.rpa.XpY[n] : m.rpa.XmY[n]));
    v.push_back(row);
  }
  return v;
}

// fact * sum_n 2 A_i(n) B_j(n) w_n^S / (w_n^2 - t), t = +-w^2.
inline std::vector<std::vector<double>> sos(const std::vector<std::vector<double>>& A,
                                            const std::vector<std::vector<double>>& B, const std::vector<double>& w,
                                            int S, double fact, double omega) {
  const double t = omega > 0 ? omega * omega : -omega * omega;
  std::vector<std::vector<double>> T(A.size(), std::vector<double>(B.size()));
  for (std::size_t i = 0; i < A.size(); ++i)
    for (std::size_t j = 0; j < B.size(); ++j) {
      double s = 0.0;
      for (std::size_t n = 0; n < w.size(); ++n) s += 2 * A[i][n] * B[j][n] * std::pow(w[n], S) / (w[n] * w[n] - t);
      T[i][j] = fact * s;
    }
  return T;
}

// ---------------------------------------------------------------------------
// Runs and listings.

class Dir : public karvo::test::ScratchDir {
 public:
  Dir() : ScratchDir("vindral") {}
  ProgramRun vindral(const std::string& input, const std::string& args = "", const std::string& env = "") const {
    return run_program("VINDRAL", input, args, env);
  }
  std::string read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

using Table = std::vector<std::vector<double>>;

// The rows of the tensor whose title line holds `title`, the `nth` such
// tensor (from 0): the values after each row label (NC = 3 and 6) or of
// each row (NC = 1).
inline Table tensor(const std::string& out, const std::string& title, int nth = 0, int nrows = 3) {
  std::size_t p = 0;
  for (int k = 0; k <= nth; ++k) {
    p = out.find(title, p);
    if (p == std::string::npos) return {};
    if (k < nth) ++p;
  }
  std::istringstream in(out.substr(out.rfind('\n', p) + 1));
  std::string line;
  std::getline(in, line);  // title
  std::getline(in, line);  // header or empty line
  Table t;
  for (int r = 0; r < nrows && std::getline(in, line); ++r) {
    std::istringstream row(line);
    std::vector<double> v;
    std::string tok;
    while (row >> tok) {
      try {
        std::size_t used = 0;
        const double x = std::stod(tok, &used);
        if (used == tok.size()) v.push_back(x);
      } catch (...) {
      }
    }
    t.push_back(v);
  }
  return t;
}

inline double largest(const Table& t) {
  double m = 0.0;
  for (const auto& r : t)
    for (double v : r) m = std::max(m, std::fabs(v));
  return m;
}

inline void expect_near(const Table& got, const Table& want, double rel, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  const double scale = largest(want);
  for (std::size_t r = 0; r < want.size(); ++r) {
    ASSERT_EQ(got[r].size(), want[r].size()) << what << " row " << r;
    for (std::size_t c = 0; c < want[r].size(); ++c)
      EXPECT_NEAR(got[r][c], want[r][c], rel * scale + 1e-300) << what << " (" << r << "," << c << ")";
  }
}

// The records of a unit file, each as its bytes.
inline std::vector<std::string> records(const std::string& bytes) {
  std::vector<std::string> r;
  std::size_t p = 0;
  while (p + 8 <= bytes.size()) {
    int32_t len;
    std::memcpy(&len, bytes.data() + p, 4);
    if (len < 0 || p + 8 + std::size_t(len) > bytes.size()) break;
    r.push_back(bytes.substr(p + 4, std::size_t(len)));
    p += 8 + std::size_t(len);
  }
  return r;
}
inline std::vector<double> doubles(const std::string& rec) {
  std::vector<double> v(rec.size() / 8);
  std::memcpy(v.data(), rec.data(), v.size() * 8);
  return v;
}

inline std::string without_time(const std::string& out) {
  std::istringstream in(out);
  std::string line, s;
  while (std::getline(in, line))
    if (line.rfind(" TEMPO = ", 0) != 0) s += line + "\n";
  return s;
}

}  // namespace vindral_test

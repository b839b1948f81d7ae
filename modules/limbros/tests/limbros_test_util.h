// Helpers of the LIMBROS tests: the chain up to NORVATH run once per
// molecule and kept, copies of it, fort.30 read back, A and B formed
// densely from fort.24 by the closed formulas, and a Jacobi eigensolver
// that owes nothing to the program's.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modules/frame/mofile.h"
#include "modules/frame/molsym.h"
#include "runtime/unitfile.h"
#include "testsupport/chain_decks.h"
#include "testsupport/scratch_dir.h"

namespace limbros_test {

namespace fs = std::filesystem;
namespace fr = karvo::frame;
namespace rt = karvo::rt;
using karvo::test::ProgramRun;
using karvo::test::ScratchDir;

inline const std::string kLatin = "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";
inline bool contains(const std::string& s, const std::string& w) { return s.find(w) != std::string::npos; }

// Four levels up from the data directory: root/modules/limbros/tests/data leads to root/examples.
// A trailing slash in KARVO_TEST_DATA would use up one of the steps.
inline fs::path examples() {
  return fs::path(KARVO_TEST_DATA).parent_path().parent_path().parent_path().parent_path() / "examples";
}

inline const std::string kWaterC1 =
    "WATER C1\nANGSTR\n\nC1\nO1 0 0 0.1173\nPOPLE 6-31G*\nH1 0 0.7572 -0.4692\nPOPLE 6-31G\n"
    "H2 0 -0.7572 -0.4692\nPOPLE 6-31G\n";

// A chain directory after TESKARO, DOLVASK (CONVERGENZA 1E-10) and, unless
// norvath is empty, NORVATH with that deck.  Built once per process and key.
struct Chain {
  // Owned here and kept alive by the static map in chain(), so later tests can still copy from the
  // directory.
  std::unique_ptr<ScratchDir> dir;
  // Stays empty when the chain was built without NORVATH.
  std::string norvath_out;
};

// For h2 and n2 only one atom is given and D2H supplies its mirror image, so z = 1.5 bohr means a
// distance of 3 bohr. An unknown name records a failure and returns an empty deck.
inline std::string teskaro_deck(const std::string& mol) {
  if (mol == "water") return karvo::test::read_text(examples() / "water/teskaro.in");
  if (mol == "water_c1") return kWaterC1;
  if (mol == "h2") return "H2 A 3 BOHR\n\nD2H\nH1 0 0 1.5\nPOPLE 6-31G\n";
  if (mol == "h3") return "H3+ IN STO-3G\n\nC3V\nH1 0.95 0 0\nPOPLE STO-3G\n";
  if (mol == "n2") return "N2\n\nD2H\nN1 0 0 1.035\nPOPLE 6-31G*\n";
  ADD_FAILURE() << "no molecule " << mol;
  return "";
}

// Doubly occupied orbitals, half the electron count: 2 electrons for h2 and H3+, 14 for n2 and 10
// for both waters. Any name not listed gets 5, so a new molecule needs its own line here.
inline int occupied(const std::string& mol) {
  if (mol == "h2" || mol == "h3") return 1;
  if (mol == "n2") return 7;
  return 5;
}

// The frozen line follows the blank line that ends the keys: "EPSINT 0" with "GELATO 1" gives
// NORVATH, EPSINT 0, a blank line, GELATO 1 and a blank line. Without frozen the deck ends after
// the first blank line.
inline std::string norvath_deck(const std::string& keys, const std::string& frozen = "") {
  return "NORVATH\n" + keys + "\n\n" + frozen + (frozen.empty() ? "" : "\n\n");
}

// Tests share the returned chain and must work on a copy made by copy_into(), or one test would
// change the input of the next. The deck is part of the key, so two decks for one molecule give
// two directories. A failed step is reported only in the test that builds the chain; the entry
// stays in the map and is not built again.
inline const Chain& chain(const std::string& mol, const std::string& norvath = norvath_deck("EPSINT 0")) {
  static std::map<std::pair<std::string, std::string>, std::unique_ptr<Chain>> all;
  auto& c = all[{mol, norvath}];
  if (!c) {
    c = std::make_unique<Chain>();
    c->dir = std::make_unique<ScratchDir>("limbros_chain");
    const ProgramRun t = c->dir->run_program("TESKARO", teskaro_deck(mol));
    EXPECT_EQ(t.status, 0) << mol << "\n" << t.out;
    // h3 converges to 1.0E-9 and without DIIS; the other molecules use 1.0E-10 with DIIS.
    const std::string h = mol == "h3" ? "CONVERGENZA 1.0E-9 EOSCISTOP 300 ITMAX 300\n" : "CONVERGENZA 1.0E-10 EOSCISTOP 300 ITMAX 300 DIIS\n";
    const ProgramRun s = c->dir->run_program("DOLVASK", "SCF\n" + h + "\n" + std::to_string(occupied(mol)) + "\n");
    EXPECT_EQ(s.status, 0) << mol << "\n" << s.out;
    if (!norvath.empty()) {
      const ProgramRun n = c->dir->run_program("NORVATH", norvath);
      EXPECT_EQ(n.status, 0) << mol << "\n" << n.out;
      c->norvath_out = n.out;
    }
  }
  return *c;
}

inline void copy_into(const Chain& c, const ScratchDir& to) {
  for (const auto& e : fs::directory_iterator(c.dir->path())) {
    const std::string n = e.path().filename().string();
    // rfind with position 0 tests the prefix only, so files whose names begin with std stay
    // behind, and the run in the copy starts without them.
    if (n.rfind("std", 0) != 0) fs::copy_file(e.path(), to.path() / n, fs::copy_options::overwrite_existing);
  }
}

// Compares two snapshots of name to contents. A changed or vanished file adds " name" and a new
// one " +name", so a changed fort.29 and a new fort.30 give " fort.29 +fort.30". An empty string
// means no difference. Names starting with .karvo. are ignored on both sides.
inline std::string changed(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after) {
  std::string names;
  for (const auto& [n, b] : before)
    if (n.rfind(".karvo.", 0) != 0 && (!after.count(n) || after.at(n) != b)) names += " " + n;
  for (const auto& [n, b] : after)
    if (n.rfind(".karvo.", 0) != 0 && !before.count(n)) names += " +" + n;
  return names;
}

inline std::string deck(const std::string& keys) { return "ACQUA LIMBROS\n" + keys + "\n\n"; }

inline ProgramRun limbros(const ScratchDir& d, const std::string& keys, const std::string& args = "",
                          const std::string& before = "") {
  return d.run_program("LIMBROS", deck(keys), args, before);
}

// ---------------------------------------------------------------------------
// The molecule: orbital energies, kinds, representations, the active
// numbering of the selection record, and fort.24 as a lookup by orbitals.

struct Molecule {
  int nmo = 0, nirrep = 0;
  std::vector<std::string> irlab;
  std::vector<int32_t> prod;  // (a, b) at (a - 1) + nirrep (b - 1)
  std::vector<double> eps;
  std::vector<bool> occ;
  std::vector<int> irrep;       // by orbital (from 0), 1..nirrep
  std::vector<int> act_o, act_v;  // orbitals (from 0) of the active numbers
  int NOA() const { return int(act_o.size()); }
  int NVA() const { return int(act_v.size()); }
  // Representations count from 1 and the table from 0: with nirrep = 4 the product of 2 and 3 is
  // at 1 + 4 x 2 = 9.
  int product(int a, int b) const { return prod[std::size_t(a - 1) + std::size_t(nirrep) * std::size_t(b - 1)]; }
  // (pq|rs) over orbitals, from fort.24, 0 when absent.
  std::map<std::array<int, 4>, double> ints;
  std::map<int, int64_t> types;  // entries of each type
  // The eight index orders that leave a real integral unchanged share one key: larger index first
  // in each pair, larger pair first. Both (1 3|2 0) and (0 2|3 1) become {3, 1, 2, 0}.
  static std::array<int, 4> key(int p, int q, int r, int s) {
    std::pair<int, int> a{std::max(p, q), std::min(p, q)}, b{std::max(r, s), std::min(r, s)};
    if (a < b) std::swap(a, b);
    return {a.first, a.second, b.first, b.second};
  }
  // An absent integral counts as zero without any message, so dense_ab() needs a Molecule that was
  // read with with24 set.
  double I(int p, int q, int r, int s) const {
    const auto it = ints.find(key(p, q, r, s));
    return it == ints.end() ? 0.0 : it->second;
  }
};

// fort.3 is read forward, so the order of the calls is fixed: symmetry, orbital counts, then the
// selection. fort.24 comes last because its numbering needs act_o and act_v complete. Tests that
// need only energies and labels pass with24 = false.
inline Molecule molecule(const fs::path& dir, bool with24 = true) {
  Molecule M;
  rt::UnitFile u3 = rt::UnitFile::open(3, (dir / "fort.3").string(), rt::OpenStatus::Old);
  fr::MOLHEAD h;
  fr::SEEK_MOLSYM(u3, h);
  fr::MOLSYM sym;
  fr::READ_MOLSYM(u3, h.NOPS, h.NBASIS, sym);
  rt::RecordReader oc = u3.read();
  M.nmo = oc.i4();
  const int nocc = oc.i4();
  const int nb = oc.i4();
  M.nirrep = sym.NRI;
  M.irlab = sym.IRLAB;
  M.prod = sym.IRPROD_;
  // The record holds one count per representation, and the orbitals follow in that order: counts
  // 2, 0, 1 give irrep = 1, 1, 3.
  for (int b = 1; b <= nb; ++b) {
    const int n = oc.i4();
    for (int k = 0; k < n; ++k) M.irrep.push_back(b);
  }
  fr::SELECTION sel;
  EXPECT_EQ(fr::READ_SELECTION(u3, M.nmo, nocc, sel), fr::SelectionState::Present);
  rt::UnitFile u11 = rt::UnitFile::open(11, (dir / "fort.11").string(), rt::OpenStatus::Old);
  for (int j = 0; j < M.nmo; ++j) {
    rt::RecordReader r = u11.read();
    M.eps.push_back(r.r8());
    M.occ.push_back(r.chars(8) == "OCCUPATO");
    // Only orbitals with mark 0 get an active number. The others keep their places in eps, occ and
    // irrep, so those arrays stay indexed by orbital.
    if (sel.MARK[std::size_t(j)] == 0) (M.occ.back() ? M.act_o : M.act_v).push_back(j);
  }
  if (!with24) return M;
  rt::UnitFile u24 = rt::UnitFile::open(24, (dir / "fort.24").string(), rt::OpenStatus::Old);
  fr::MO_READER rd(u24, M.NOA(), M.NVA());
  fr::MO_RECORD rec;
  rd.for_each(rec, [&](int P, int Q, int R, int S, int T, double v) {
    const char* k = fr::MO_KINDS(T);
    // The same number can mean an occupied or a virtual orbital; the kind letter of the type at
    // that position decides which list it indexes.
    auto orb = [&](int n, char kind) { return kind == 'V' ? M.act_v[std::size_t(n - 1)] : M.act_o[std::size_t(n - 1)]; };
    M.ints[Molecule::key(orb(P, k[0]), orb(Q, k[1]), orb(R, k[2]), orb(S, k[3]))] = v;
    ++M.types[T];
  });
  return M;
}

// The pairs (active numbers i, a) of representation s, in excitation order.
inline std::vector<std::pair<int, int>> pairs(const Molecule& M, int s, double soglia = 1e9) {
  // a runs fastest, as in the vectors of fort.30. The threshold is strict, so a pair exactly at
  // soglia is left out; the default of 1e9 keeps them all.
  std::vector<std::pair<int, int>> p;
  for (int i = 1; i <= M.NOA(); ++i)
    for (int a = 1; a <= M.NVA(); ++a) {
      const int oi = M.act_o[std::size_t(i - 1)], oa = M.act_v[std::size_t(a - 1)];
      if (M.product(M.irrep[std::size_t(oi)], M.irrep[std::size_t(oa)]) == s && M.eps[std::size_t(oa)] - M.eps[std::size_t(oi)] < soglia)
        p.emplace_back(i, a);
    }
  return p;
}

// Dense A and B over the pairs (column-major):
//   A = d(e_a - e_i) + 2 s (ai|bj) - (ab|ij),  B = 2 s (ai|bj) - (aj|bi), s = 1 singlet, 0 triplet.
inline void dense_ab(const Molecule& M, const std::vector<std::pair<int, int>>& p, bool singlet, std::vector<double>& A,
                     std::vector<double>& B) {
  const std::size_t n = p.size();
  A.assign(n * n, 0.0);
  B.assign(n * n, 0.0);
  const double f = singlet ? 2.0 : 0.0;
  for (std::size_t x = 0; x < n; ++x)
    for (std::size_t y = 0; y < n; ++y) {
      const int i = M.act_o[std::size_t(p[x].first - 1)], a = M.act_v[std::size_t(p[x].second - 1)];
      const int j = M.act_o[std::size_t(p[y].first - 1)], b = M.act_v[std::size_t(p[y].second - 1)];
      // Worked diagonal element: an energy difference of 0.9, (ai|ai) = 0.05 and (aa|ii) = 0.4
      // give A = 0.9 + 0.1 - 0.4 = 0.6 and B = 0.1 - 0.05 = 0.05 for the singlet. The triplet
      // loses the term with f: A = 0.5 and B = -0.05.
      double v = f * M.I(a, i, b, j) - M.I(a, b, i, j);
      if (x == y) v += M.eps[std::size_t(a)] - M.eps[std::size_t(i)];
      A[x + y * n] = v;
      B[x + y * n] = f * M.I(a, i, b, j) - M.I(a, j, b, i);
    }
}

// Cyclic Jacobi: eigenvalues (ascending) and vectors (columns) of the
// symmetric n x n matrix S.
inline void jacobi(std::vector<double> S, std::size_t n, std::vector<double>& w, std::vector<double>& V) {
  // S is passed by value and overwritten, so the caller's matrix survives. V starts as the unit
  // matrix and collects the rotations.
  V.assign(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) V[i * (n + 1)] = 1.0;
  auto a = [&](std::size_t i, std::size_t j) -> double& { return S[i + j * n]; };
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0.0;
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = i + 1; j < n; ++j) off += a(i, j) * a(i, j);
    // For n of 0 or 1 the sum is zero and the loop ends at once. After 100 sweeps the result is
    // taken as it is, without a message.
    if (off < 1e-300) break;
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t q = p + 1; q < n; ++q) {
        if (a(p, q) == 0.0) continue;
        // t is the smaller root of t^2 + 2 th t - 1 = 0, which keeps the angle within 45 degrees.
        // For diagonal elements 2 and 2 with 1 between them, th = 0, t = 1 and c = s = 0.707, and
        // the diagonal becomes 1 and 3. The zero test above protects the division.
        const double th = (a(q, q) - a(p, p)) / (2.0 * a(p, q));
        const double t = (th >= 0 ? 1.0 : -1.0) / (std::fabs(th) + std::sqrt(th * th + 1.0));
        const double c = 1.0 / std::sqrt(t * t + 1.0), s = t * c;
        for (std::size_t k = 0; k < n; ++k) {
          const double kp = a(k, p), kq = a(k, q);
          a(k, p) = c * kp - s * kq;
          a(k, q) = s * kp + c * kq;
        }
        // Rows after columns: this pass works on the output of the first, and together they form
        // J^T S J. V below takes the column pass only.
        for (std::size_t k = 0; k < n; ++k) {
          const double pk = a(p, k), qk = a(q, k);
          a(p, k) = c * pk - s * qk;
          a(q, k) = s * pk + c * qk;
        }
        for (std::size_t k = 0; k < n; ++k) {
          const double kp = V[k + p * n], kq = V[k + q * n];
          V[k + p * n] = c * kp - s * kq;
          V[k + q * n] = s * kp + c * kq;
        }
      }
  }
  std::vector<std::size_t> idx(n);
  for (std::size_t i = 0; i < n; ++i) idx[i] = i;
  // Sorting indices instead of values keeps each eigenvalue with its column of V.
  std::sort(idx.begin(), idx.end(), [&](std::size_t x, std::size_t y) { return a(x, x) < a(y, y); });
  std::vector<double> V2(n * n);
  w.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    w[k] = a(idx[k], idx[k]);
    for (std::size_t i = 0; i < n; ++i) V2[i + k * n] = V[i + idx[k] * n];
  }
  V = V2;
}

// The inverse of a symmetric positive definite matrix from its eigenpairs.
inline std::vector<double> inverse(const std::vector<double>& S, std::size_t n) {
  // Sums v v^T / w over the eigenpairs. Every eigenvalue must differ from zero, as the division is
  // not guarded. An S with diagonal 2 and 4 gives 0.5 and 0.25.
  std::vector<double> w, V;
  jacobi(S, n, w, V);
  std::vector<double> X(n * n, 0.0);
  for (std::size_t k = 0; k < n; ++k)
    for (std::size_t j = 0; j < n; ++j)
      for (std::size_t i = 0; i < n; ++i) X[i + j * n] += V[i + k * n] * V[j + k * n] / w[k];
  return X;
}

// ---------------------------------------------------------------------------
// fort.30.

struct Excitation {
  double w = 0.0;
  std::vector<double> a, b;  // NPAIR each
};
struct Excitations {
  // 0 for singlet and 1 for triplet as read from the file; -1 means nothing has been read.
  int32_t mult = -1;
  std::vector<std::vector<Excitation>> rep;  // by representation (from 0)
  bool at_end = false;
  std::size_t record = 0;  // bytes of an excitation record's payload
};

// Expects a complete file: the multiplicity, then for each representation a count record and that
// many excitation records. With 70 pairs such a record has 8 + 16 x 70 = 1128 bytes. Both nirrep
// and npair must come from the same run.
inline Excitations read_fort30(const std::string& file, int nirrep, int64_t npair) {
  Excitations E;
  rt::UnitFile u = rt::UnitFile::open(30, file, rt::OpenStatus::Old);
  rt::RecordReader r = u.read();
  EXPECT_EQ(r.size(), 4u);
  E.mult = r.i4();
  for (int s = 0; s < nirrep; ++s) {
    r = u.read();
    EXPECT_EQ(r.size(), 4u);
    const int32_t n = r.i4();
    E.rep.emplace_back();
    for (int32_t k = 0; k < n; ++k) {
      r = u.read();
      // Keeps the size of the last record read, and stays 0 if no representation has a root.
      E.record = r.size();
      EXPECT_EQ(r.size(), std::size_t(8 + 16 * npair));
      Excitation x;
      x.w = r.r8();
      x.a.resize(std::size_t(npair));
      x.b.resize(std::size_t(npair));
      r.r8(std::span<double>(x.a));
      r.r8(std::span<double>(x.b));
      E.rep.back().push_back(std::move(x));
    }
  }
  E.at_end = u.at_end();
  return E;
}

// A value of the listing after a label (the rest of its line).
inline std::vector<double> listed_all(const std::string& out, const std::string& label) {
  std::vector<double> v;
  // Finds each occurrence of the label, not just the first, so a value printed once per block
  // gives one entry per block. On a last line without a newline, substr cuts at the end of the
  // text. The rest of the line must start with a number, because stod throws otherwise.
  for (std::size_t at = out.find(label); at != std::string::npos; at = out.find(label, at + 1)) {
    const std::size_t eol = out.find('\n', at);
    v.push_back(std::stod(out.substr(at + label.size(), eol - at - label.size())));
  }
  return v;
}

}  // namespace limbros_test

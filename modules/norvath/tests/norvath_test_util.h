// Helpers of the NORVATH tests: the chain up to the orbitals (TESKARO and
// DOLVASK at CONVERGENZA 1E-9) run once per molecule, copies of its
// directory, fort.24 read back, and the direct transformation that the
// file is held against: the whole AO list expanded from the skeleton of the
// integral file, transformed with the orbitals of fort.11 in O(N^5).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "modules/frame/intfile.h"
#include "modules/frame/mofile.h"
#include "modules/frame/molsym.h"
#include "runtime/unitfile.h"
#include "testsupport/chain_decks.h"
#include "testsupport/scratch_dir.h"

namespace norvath_test {

namespace fs = std::filesystem;
namespace fr = karvo::frame;
namespace rt = karvo::rt;
using karvo::test::ProgramRun;
using karvo::test::ScratchDir;

inline const std::string kLatin = "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";
inline bool contains(const std::string& s, const std::string& w) { return s.find(w) != std::string::npos; }

// The source tree's examples folder (the test data folder need not exist).
inline fs::path examples() {
  return fs::path(KARVO_TEST_DATA).parent_path().parent_path().parent_path().parent_path() / "examples";
}

struct Chain {
  std::string name;
  std::unique_ptr<ScratchDir> dir;
  std::string dolvask_out;
};

// A deck of chain_decks by name ("water", "c1", "d2h", "c3v", ...).
inline karvo::test::ChainDeck deck(const std::string& name) {
  for (const auto& d : karvo::test::chain_decks(examples()))
    if (d.name == name) return d;
  ADD_FAILURE() << "no deck " << name;
  return {};
}

// The chain's directory after TESKARO and DOLVASK, built once per process.
inline const Chain& chain(const std::string& name, bool scf = true) {
  static std::map<std::string, std::unique_ptr<Chain>> all;
  auto& c = all[name];
  if (!c) {
    c = std::make_unique<Chain>();
    c->name = name;
    c->dir = std::make_unique<ScratchDir>("norvath_chain");
    karvo::test::ChainDeck d;
    if (name == "h3") {
      d.teskaro = "H3+ IN STO-3G\n\nC3V\nH1 0.95 0 0\nPOPLE STO-3G\n";
      d.dolvask = "H3+\nCONVERGENZA 1.0E-9 EOSCISTOP 300 ITMAX 300\n\n1\n";
    } else {
      d = deck(name);
    }
    const ProgramRun t = c->dir->run_program("TESKARO", d.teskaro);
    EXPECT_EQ(t.status, 0) << name << "\n" << t.out;
    if (scf) {
      const ProgramRun s = c->dir->run_program("DOLVASK", d.dolvask);
      EXPECT_EQ(s.status, 0) << name << "\n" << s.out;
      c->dolvask_out = s.out;
    }
  }
  return *c;
}

// Names of the files that differ between two listings of a directory (the
// temporaries of a killed run, which a later run removes, aside).
inline std::string changed(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after) {
  std::string names;
  for (const auto& [n, b] : before)
    if (n.rfind(".karvo.", 0) != 0 && (!after.count(n) || after.at(n) != b)) names += " " + n;
  for (const auto& [n, b] : after)
    if (n.rfind(".karvo.", 0) != 0 && !before.count(n)) names += " +" + n;
  return names;
}

inline void copy_into(const Chain& c, const ScratchDir& to) {
  for (const auto& e : fs::directory_iterator(c.dir->path())) {
    const std::string n = e.path().filename().string();
    if (n.rfind("std", 0) != 0) fs::copy_file(e.path(), to.path() / n, fs::copy_options::overwrite_existing);
  }
}

// A value of a DOLVASK listing line, the last number on it.
inline double listed(const std::string& out, const std::string& label) {
  const std::size_t at = out.rfind(label);
  EXPECT_NE(at, std::string::npos) << label;
  if (at == std::string::npos) return NAN;
  const std::size_t eol = out.find('\n', at);
  std::string line = out.substr(at + label.size(), eol - at - label.size());
  return std::stod(line);
}

// ---------------------------------------------------------------------------
// fort.24 as a map: the packed words of each integral to its value.

struct MoFile {
  std::map<std::pair<int32_t, int32_t>, double> v;
  int64_t records = 0, total = 0;
  std::vector<std::pair<int, int>> shape;  // N, LAST of each record
  std::array<int64_t, 54> types{};
};

inline MoFile read_mofile(const fs::path& file, int nocc_act, int nvirt_act) {
  MoFile m;
  rt::UnitFile u = rt::UnitFile::open(24, file.string(), rt::OpenStatus::Old);
  fr::MO_READER rd(u, nocc_act, nvirt_act);
  fr::MO_RECORD rec;
  rd.rewind();
  while (rd.next(rec)) {
    ++m.records;
    m.shape.emplace_back(rec.N, rec.LAST);
    for (int k = 0; k < rec.N; ++k) {
      const auto key = std::make_pair(rec.W[std::size_t(2 * k)], rec.W[std::size_t(2 * k + 1)]);
      EXPECT_TRUE(m.v.emplace(key, rec.V[std::size_t(k)]).second) << "written twice";
      ++m.types[std::size_t(fr::MO_T(key.second))];
      ++m.total;
    }
  }
  EXPECT_TRUE(u.at_end()) << "records after the last";
  return m;
}

// ---------------------------------------------------------------------------
// The direct transformation.

struct Reference {
  int n = 0, nmo = 0, nops = 1;
  std::vector<double> C;     // orbital j, function p at j n + p
  std::vector<double> eps;
  std::vector<bool> occ;
  std::vector<double> h;     // core Hamiltonian over the orbitals, nmo x nmo
  std::vector<double> mo;    // (ij|kl) at ((i nmo + j) nmo + k) nmo + l
  double maxc = 0.0;
  double at(int i, int j, int k, int l) const {
    return mo[((std::size_t(i) * nmo + j) * nmo + k) * nmo + std::size_t(l)];
  }
};

inline Reference reference(const fs::path& dir) {
  Reference R;
  rt::UnitFile u3 = rt::UnitFile::open(3, (dir / "fort.3").string(), rt::OpenStatus::Old);
  fr::MOLHEAD h;
  fr::SEEK_MOLSYM(u3, h);
  fr::MOLSYM sym;
  fr::READ_MOLSYM(u3, h.NOPS, h.NBASIS, sym);
  rt::RecordReader ocr = u3.read();
  const int n = h.NBASIS;
  R.n = n;
  R.nops = h.NOPS;
  R.nmo = ocr.i4();
  const int nmo = R.nmo;

  rt::UnitFile u11 = rt::UnitFile::open(11, (dir / "fort.11").string(), rt::OpenStatus::Old);
  R.C.resize(std::size_t(n) * nmo);
  for (int j = 0; j < nmo; ++j) {
    rt::RecordReader r = u11.read();
    R.eps.push_back(r.r8());
    R.occ.push_back(r.chars(8) == "OCCUPATO");
    r.r8(std::span<double>(R.C.data() + std::size_t(j) * n, std::size_t(n)));
  }
  for (double c : R.C) R.maxc = std::max(R.maxc, std::fabs(c));

  rt::UnitFile u4 = rt::UnitFile::open(4, (dir / "fort.4").string(), rt::OpenStatus::Old);
  fr::INTEGRAL_FILE ints({&u4}, n);
  ints.rewind();
  fr::ONE_RECORD one;
  ints.skip_block();
  std::vector<double> hao(std::size_t(n) * n, 0.0);
  for (int b = 0; b < 2; ++b)
    ints.read_block(one, [&](int i, int j, double v) {
      hao[std::size_t(i - 1) * n + std::size_t(j - 1)] += v;
      if (i != j) hao[std::size_t(j - 1) * n + std::size_t(i - 1)] += v;
    });
  const std::size_t n4 = std::size_t(n) * n * n * n;
  auto idx = [n](int p, int q, int r, int s) { return ((std::size_t(p) * n + q) * n + r) * n + std::size_t(s); };
  std::vector<double> skel(n4, 0.0), full(n4, 0.0);
  ints.begin_two();
  fr::TWO_RECORD rec;
  for (;;) {
    const int cnt = ints.read_two(rec);
    for (int m = 0; m < cnt; ++m) {
      const int p = fr::LABEL_HI(rec.LAB[std::size_t(2 * m)]) - 1, q = fr::LABEL_LO(rec.LAB[std::size_t(2 * m)]) - 1;
      const int r = fr::LABEL_HI(rec.LAB[std::size_t(2 * m + 1)]) - 1, s = fr::LABEL_LO(rec.LAB[std::size_t(2 * m + 1)]) - 1;
      const double v = rec.VAL[std::size_t(m)];
      for (auto [a, b, c, d] : {std::array<int, 4>{p, q, r, s}, {q, p, r, s}, {p, q, s, r}, {q, p, s, r},
                                {r, s, p, q}, {s, r, p, q}, {r, s, q, p}, {s, r, q, p}})
        skel[idx(a, b, c, d)] = v;
    }
    if (rec.END) break;
  }
  // (pq|rs) = sum over g of the images' signs times S at the images.
  std::vector<int> img(std::size_t(n) * h.NOPS);
  std::vector<double> sgn(img.size());
  for (int f = 1; f <= n; ++f)
    for (int g = 1; g <= h.NOPS; ++g) {
      int terms = 0;
      sym.image(f, g, [&](int a, double c) {
        img[std::size_t(f - 1) * h.NOPS + std::size_t(g - 1)] = a - 1;
        sgn[std::size_t(f - 1) * h.NOPS + std::size_t(g - 1)] = c;
        ++terms;
      });
      EXPECT_EQ(terms, 1);
    }
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q)
      for (int r = 0; r < n; ++r)
        for (int s = 0; s < n; ++s) {
          double v = 0.0;
          for (int g = 0; g < h.NOPS; ++g) {
            auto I = [&](int f) { return img[std::size_t(f) * h.NOPS + std::size_t(g)]; };
            auto S = [&](int f) { return sgn[std::size_t(f) * h.NOPS + std::size_t(g)]; };
            v += S(p) * S(q) * S(r) * S(s) * skel[idx(I(p), I(q), I(r), I(s))];
          }
          full[idx(p, q, r, s)] = v;
        }
  // Four quarter transformations.
  auto C = [&](int p, int j) { return R.C[std::size_t(j) * n + std::size_t(p)]; };
  std::vector<double> a(std::size_t(nmo) * n * n * n, 0.0);
  for (int i = 0; i < nmo; ++i)
    for (int p = 0; p < n; ++p) {
      const double c = C(p, i);
      for (std::size_t t = 0; t < std::size_t(n) * n * n; ++t) a[std::size_t(i) * n * n * n + t] += c * full[std::size_t(p) * n * n * n + t];
    }
  std::vector<double> b(std::size_t(nmo) * nmo * n * n, 0.0);
  for (int i = 0; i < nmo; ++i)
    for (int j = 0; j < nmo; ++j)
      for (int q = 0; q < n; ++q) {
        const double c = C(q, j);
        for (std::size_t t = 0; t < std::size_t(n) * n; ++t)
          b[(std::size_t(i) * nmo + j) * n * n + t] += c * a[(std::size_t(i) * n + q) * n * n + t];
      }
  std::vector<double> c3(std::size_t(nmo) * nmo * nmo * n, 0.0);
  for (std::size_t ij = 0; ij < std::size_t(nmo) * nmo; ++ij)
    for (int k = 0; k < nmo; ++k)
      for (int r = 0; r < n; ++r) {
        const double c = C(r, k);
        for (int s = 0; s < n; ++s) c3[(ij * nmo + k) * n + s] += c * b[(ij * n + r) * n + s];
      }
  R.mo.assign(std::size_t(nmo) * nmo * nmo * nmo, 0.0);
  for (std::size_t ijk = 0; ijk < std::size_t(nmo) * nmo * nmo; ++ijk)
    for (int l = 0; l < nmo; ++l) {
      double v = 0.0;
      for (int s = 0; s < n; ++s) v += C(s, l) * c3[ijk * n + s];
      R.mo[ijk * nmo + l] = v;
    }
  R.h.assign(std::size_t(nmo) * nmo, 0.0);
  for (int i = 0; i < nmo; ++i)
    for (int j = 0; j < nmo; ++j) {
      double v = 0.0;
      for (int p = 0; p < n; ++p)
        for (int q = 0; q < n; ++q) v += C(p, i) * hao[std::size_t(p) * n + q] * C(q, j);
      R.h[std::size_t(i) * nmo + j] = v;
    }
  return R;
}

// The orbital (from 0) of each active number: occupied and virtual lists
// in fort.11 order, without the orbitals marked in `frozen`.
struct Numbering {
  std::vector<int> occ, virt;
  int orbital(int number, char kind) const { return kind == 'V' ? virt[std::size_t(number - 1)] : occ[std::size_t(number - 1)]; }
};

inline Numbering numbering(const Reference& R, const std::vector<int>& frozen = {}) {
  Numbering N;
  for (int j = 0; j < R.nmo; ++j) {
    if (std::find(frozen.begin(), frozen.end(), j + 1) != frozen.end()) continue;
    (R.occ[std::size_t(j)] ? N.occ : N.virt).push_back(j);
  }
  return N;
}

// The four orbitals of an entry.
inline std::array<int, 4> orbitals(const Numbering& N, std::pair<int32_t, int32_t> w) {
  const int T = fr::MO_T(w.second);
  const char* k = fr::MO_KINDS(T);
  return {N.orbital(fr::MO_P(w.first), k[0]), N.orbital(fr::MO_Q(w.first), k[1]), N.orbital(fr::MO_R(w.first), k[2]),
          N.orbital(fr::MO_S(w.second), k[3])};
}

// The integral as a set of orbitals: each pair ordered, the larger first.
inline std::array<int, 4> orbital_key(std::array<int, 4> o) {
  std::pair<int, int> a{std::max(o[0], o[1]), std::min(o[0], o[1])}, b{std::max(o[2], o[3]), std::min(o[2], o[3])};
  if (a < b) std::swap(a, b);
  return {a.first, a.second, b.first, b.second};
}

}  // namespace norvath_test

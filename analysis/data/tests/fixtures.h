// Writers of small unit files for tests: a molecule file, an MO file, the
// imaginary MO file and first-order files, written through the runtime into
// the current directory, plus a few sample molecules.  Header-only, so that
// the tests of other directories can include it.
//
// Everything here is in the files' own terms: indices count from 1.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "runtime/unitfile.h"

namespace karvo::data::fixtures {

struct Centre {
  std::string name;
  double x, y, z, charge;
};
struct Prim {
  double x, y, z, alpha, coef;
};
struct BasisFn {
  int centre, type, first, last;
};
struct Mo {
  double value;
  std::string label;
  std::vector<double> c;  // NBASIS coefficients
};
struct Bcp {
  std::string name;
  double x, y, z;
};

struct Molecule {
  std::string title = "C1  ";
  bool long_header = true;
  bool rcs = true, unr = false;
  int symbol_width = 6;  // 4 or 6
  std::vector<Centre> centres;
  std::vector<Prim> prims;
  std::vector<BasisFn> basis;
  // Symmetry-section counts: A != 0 brings C + D + 4 more records.
  int sym_a = 0, sym_c = 0, sym_d = 0;
  int k5 = 1;
  int nmotot = 0, nocc = 0;
  // Section 11: none (the file ends after the MO counts), the BCP count
  // record (-NBCP, as the .wfx converter writes it) or a positive integer.
  enum class Tail { None, Bcp, Positive } tail = Tail::None;
  std::vector<Bcp> bcps;
  int bcp_count = -1;  // NBCP of the count record; -1: the number of bcps
  std::vector<Mo> mos;
  // Zero-order density rows as packed lower triangles, row by row; d0b for
  // unrestricted data.  With placeholders, 2 NBASIS one-value 4-byte records
  // stand in their place (as the SCF module and KORVE write).
  std::vector<double> d0, d0b;
  bool placeholders = false;

  int natom() const { return int(centres.size()); }
  int nbasis() const { return int(basis.size()); }
  int nprim() const { return int(prims.size()); }
};

// One component block of a first-order file.
struct IordBlock {
  bool label_only = false;
  double freq = 0.0;
  std::array<double, 3> orig{};
  std::vector<double> skipped;  // packed triangle of the skipped rows
  std::vector<double> dens, densb;  // packed; densb only when unrestricted
  std::vector<double> coef;         // (NBASIS, NOCC) column by column
};

inline std::size_t packed(int n) { return std::size_t(n) * (n + 1) / 2; }

inline void write_rows(rt::UnitFile& f, const std::vector<double>& tri, int n) {
  for (int i = 0; i < n; ++i) {
    rt::RecordWriter w;
    w.r8(std::span<const double>(tri.data() + packed(i), std::size_t(i) + 1));
    f.write(w);
  }
}

inline void write_int(rt::UnitFile& f, std::initializer_list<int32_t> v) {
  rt::RecordWriter w;
  for (int32_t x : v) w.i4(x);
  f.write(w);
}

inline void write_fort3(const Molecule& m) {
  rt::UnitFile f = rt::UnitFile::open(3, rt::OpenStatus::Replace);
  rt::RecordWriter w;
  w.chars(m.title, 4).i4(1).i4(m.natom()).i4(m.nbasis()).i4(m.nprim()).r8(0.0);
  if (m.long_header) w.logical(m.rcs).logical(m.unr);
  f.write(w);
  for (const Centre& c : m.centres) {
    w.clear();
    w.chars(c.name, m.symbol_width).r8(c.x).r8(c.y).r8(c.z).r8(c.charge);
    f.write(w);
  }
  for (const Prim& p : m.prims) {
    w.clear();
    w.r8(p.x).r8(p.y).r8(p.z).r8(p.alpha).r8(p.coef);
    f.write(w);
  }
  for (const BasisFn& b : m.basis) write_int(f, {b.centre, b.type, b.first, b.last, b.last - b.first + 1});
  // Symmetry section: its content is the integrals module's; fill it.
  for (int k = 0; k < m.nbasis() + 6; ++k) write_int(f, {k + 1, 1});
  write_int(f, {m.sym_a, 0, m.sym_c, m.sym_d});
  if (m.sym_a != 0)
    for (int k = 0; k < m.sym_c + m.sym_d + 4; ++k) write_int(f, {-k});
  w.clear();
  w.i4(m.k5).chars("A   ", 4);
  f.write(w);
  for (int k = 0; k < m.k5 + m.nbasis() + 2; ++k) write_int(f, {7});
  write_int(f, {m.nmotot, m.nocc, 1, m.nmotot});
  if (m.tail == Molecule::Tail::Bcp) {
    const int nbcp = m.bcp_count >= 0 ? m.bcp_count : int(m.bcps.size());
    write_int(f, {-nbcp, m.natom(), m.natom() + nbcp});
    for (const Bcp& b : m.bcps) {
      w.clear();
      w.chars(b.name, 6).r8(b.x).r8(b.y).r8(b.z).r8(0.0);
      f.write(w);
    }
  } else if (m.tail == Molecule::Tail::Positive) {
    write_int(f, {5, 0});
  }
  f.close();
}

inline void write_mo_records(rt::UnitFile& f, const std::vector<Mo>& mos) {
  for (const Mo& mo : mos) {
    rt::RecordWriter w;
    w.r8(mo.value).chars(mo.label, 8).r8(std::span<const double>(mo.c));
    f.write(w);
  }
}

inline void write_fort11(const Molecule& m) {
  rt::UnitFile f = rt::UnitFile::open(11, rt::OpenStatus::Replace);
  write_mo_records(f, m.mos);
  if (m.placeholders) {
    for (int k = 0; k < 2 * m.nbasis(); ++k) {
      rt::RecordWriter w;
      w.r4(0.0f);
      f.write(w);
    }
  } else {
    if (!m.d0.empty()) write_rows(f, m.d0, m.nbasis());
    if (!m.d0b.empty()) write_rows(f, m.d0b, m.nbasis());
  }
  f.close();
}

// fort.38: the field and origin, then one record per MO record of fort.11.
inline void write_fort38(const std::array<double, 3>& b, const std::array<double, 3>& o,
                         const std::vector<Mo>& imag) {
  rt::UnitFile f = rt::UnitFile::open(38, rt::OpenStatus::Replace);
  rt::RecordWriter w;
  for (double x : b) w.r8(x);
  for (double x : o) w.r8(x);
  f.write(w);
  write_mo_records(f, imag);
  f.close();
}

inline void write_iord(int unit, const std::vector<IordBlock>& blocks, int nbasis, int nocc) {
  rt::UnitFile f = rt::UnitFile::open(unit, rt::OpenStatus::Replace);
  for (const IordBlock& b : blocks) {
    rt::RecordWriter w;
    w.chars("**ANCORA**", 10);
    if (!b.label_only) w.r8(b.freq).r8(b.orig[0]).r8(b.orig[1]).r8(b.orig[2]);
    f.write(w);
    write_rows(f, b.skipped, nbasis);
    write_rows(f, b.dens, nbasis);
    if (!b.densb.empty()) write_rows(f, b.densb, nbasis);
    for (int k = 0; k < nocc; ++k) {
      w.clear();
      w.r8(std::span<const double>(b.coef.data() + std::size_t(k) * nbasis, nbasis));
      f.write(w);
    }
  }
  rt::RecordWriter w;
  w.chars("**ULTIMO**", 10);
  f.write(w);
  f.close();
}

// A closed-shell molecule with the given centres (bohr) as fort.3 and
// fort.11: one s function on each and more on the first until there are
// nocc, nocc occupied orbitals.
inline void write_small_molecule(const std::vector<Centre>& centres, int nocc = 2) {
  Molecule m;
  m.centres = centres;
  const int nb = std::max(int(centres.size()), nocc);
  for (int k = 0; k < nb; ++k) {
    const Centre& c = centres[k < int(centres.size()) ? k : 0];
    m.prims.push_back({c.x, c.y, c.z, 0.5 + 0.25 * k, 1.0});
    m.basis.push_back({k < int(centres.size()) ? k + 1 : 1, 1, k + 1, k + 1});
  }
  m.nmotot = m.nocc = nocc;
  for (int k = 1; k <= nocc; ++k) {
    Mo mo{-1.0 - k, "OCCUPATO", {}};
    for (int mu = 1; mu <= nb; ++mu) mo.c.push_back(mu == k ? 1.0 : 0.125);
    m.mos.push_back(mo);
  }
  for (int i = 1; i <= nb; ++i)
    for (int j = 1; j <= i; ++j) m.d0.push_back(i == j ? 1.0 : 0.0625);
  write_fort3(m);
  write_fort11(m);
}

// ---- sample data; the gfortran oracle of these tests writes the same ----

// C1 at the origin, H2 on z at 2.0625 bohr (bonded), H3 off axis (bonded to
// C1 only); C s (2 primitives), C pz, H2 s (2), H3 s (1).
inline Molecule sample_molecule() {
  Molecule m;
  m.centres = {{"C1", 0.0, 0.0, 0.0, 6.0},
               {"H2", 0.0, 0.0, 2.0625, 1.0},
               {"H3", 1.9375, 0.0, -0.6875, 1.0}};
  m.prims = {{0.0, 0.0, 0.0, 8.5, 0.375},    {0.0, 0.0, 0.0, 1.25, 0.625},
             {0.0, 0.0, 0.0, 0.75, 1.0},     {0.0, 0.0, 2.0625, 1.5, 0.5},
             {0.0, 0.0, 2.0625, 0.25, 0.75}, {1.9375, 0.0, -0.6875, 1.5, 0.5}};
  m.basis = {{1, 1, 1, 2}, {1, 4, 3, 3}, {2, 1, 4, 5}, {3, 1, 6, 6}};
  return m;
}

// Coefficient mu (1-based) of MO record k (1-based).
inline double sample_c0(int mu, int k) { return 0.0625 * mu - 0.125 * k + 0.25; }
// Element (i, j) of a zero-order density (spin 1 alpha, 2 beta).
inline double sample_d0(int i, int j, int spin) { return 0.5 * i + 0.125 * j + 0.25 * (spin - 1); }
// First-order data of component c (1-based).
inline double sample_d1(int i, int j, int c, int spin) {
  return c + 0.25 * i - 0.125 * j + 0.5 * (spin - 1);
}
inline double sample_c1(int mu, int k, int c) { return 0.5 * c - 0.0625 * mu + 0.25 * k; }

inline std::vector<double> sample_tri(int n, double (*f)(int, int, int), int arg) {
  std::vector<double> t;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) t.push_back(f(i, j, arg));
  return t;
}

// Closed shell: four MO records, two occupied, in mixed order; density rows.
inline Molecule sample_closed_shell() {
  Molecule m = sample_molecule();
  m.nmotot = 4;
  m.nocc = 2;
  const double e[4] = {-11.25, 0.375, -0.5, 0.75};
  const char* lab[4] = {"OCCUPATO", "VIRTUALE", "OCCUPATO", "VIRTUALE"};
  for (int k = 1; k <= 4; ++k) {
    Mo mo{e[k - 1], lab[k - 1], {}};
    for (int mu = 1; mu <= m.nbasis(); ++mu) mo.c.push_back(sample_c0(mu, k));
    m.mos.push_back(mo);
  }
  m.d0 = sample_tri(m.nbasis(), sample_d0, 1);
  return m;
}

// Unrestricted: two alpha and one beta record, alpha and beta density rows,
// and two bond critical points, one on the C1-H2 bond and one far away.
inline Molecule sample_unrestricted() {
  Molecule m = sample_molecule();
  m.rcs = false;
  m.unr = true;
  m.nmotot = 3;
  m.nocc = 3;
  const double e[3] = {-11.25, -0.5, -0.625};
  const char* lab[3] = {"ALPHA***", "ALPHA***", "BETA****"};
  for (int k = 1; k <= 3; ++k) {
    Mo mo{e[k - 1], lab[k - 1], {}};
    for (int mu = 1; mu <= m.nbasis(); ++mu) mo.c.push_back(sample_c0(mu, k));
    m.mos.push_back(mo);
  }
  m.d0 = sample_tri(m.nbasis(), sample_d0, 1);
  m.d0b = sample_tri(m.nbasis(), sample_d0, 2);
  m.tail = Molecule::Tail::Bcp;
  m.bcps = {{"SL1", 0.0, 0.0, 1.3125}, {"SL2", 5.0, 5.0, 5.0}};
  return m;
}

// The three blocks of a first-order file of the sample data.
inline std::vector<IordBlock> sample_iord(const Molecule& m, double freq,
                                          const std::array<double, 3>& orig,
                                          bool label_only = false) {
  std::vector<IordBlock> blocks(3);
  const int nb = m.nbasis();
  for (int c = 1; c <= 3; ++c) {
    IordBlock& b = blocks[c - 1];
    b.label_only = label_only;
    b.freq = freq;
    b.orig = orig;
    b.skipped.assign(packed(nb), 999.0);
    for (int i = 1; i <= nb; ++i)
      for (int j = 1; j <= i; ++j) {
        b.dens.push_back(sample_d1(i, j, c, 1));
        if (m.unr) b.densb.push_back(sample_d1(i, j, c, 2));
      }
    for (int k = 1; k <= m.nocc; ++k)
      for (int mu = 1; mu <= nb; ++mu) b.coef.push_back(sample_c1(mu, k, c));
  }
  return blocks;
}

// A fresh directory made current for the life of the object.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vespilo.XXXXXX").string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  // Removes every file of the directory.
  void clear() const {
    for (const auto& e : std::filesystem::directory_iterator(path_))
      std::filesystem::remove_all(e.path());
  }

 private:
  std::filesystem::path path_, old_;
};

}  // namespace karvo::data::fixtures

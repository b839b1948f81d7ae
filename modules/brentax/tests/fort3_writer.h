// Writers of the molecule file (with a symmetry section that the shared
// reader accepts) and of the MO file, for the tests of the response
// modules.  Everything in the files' own terms: numbers count from 1.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "runtime/unitfile.h"

namespace karvo::brentax::testing {

struct Atom {
  std::string name;
  double x, y, z, charge;
};
struct PrimRec {
  double x, y, z, alpha, coef;
};
struct BfRec {
  int centre, type, first, last;
};

// The symmetry section, record by record; R[g] is the 3 x 3 matrix of
// operation g, R[g][3 * i + j] its element (i, j) (0-based).
struct SymSection {
  std::array<int32_t, 3> IXYZ{1, 2, 3};
  int32_t MIXXY = 0;
  double COSROT = 0.0, SINROT = 0.0;
  std::vector<int32_t> INVOP{1};
  std::vector<std::array<double, 9>> R{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  std::vector<int32_t> DETSGN{1};
  std::vector<std::vector<int32_t>> BFMAP;  // [f][g]
  // Written to the count record as it stands, not taken from PAIRS_GEN, so a test has to keep the
  // two in step.
  int32_t NCOMB_GEN = 0;
  std::vector<std::array<int32_t, 2>> PAIRS, PAIRS_GEN;  // (coefficient set, list)
  std::vector<std::vector<int32_t>> LISTS;
  std::vector<std::vector<double>> COEFS;
  std::vector<std::string> IRLAB{"A   "};
  std::vector<int32_t> IRDIM{1};
  std::vector<int32_t> BLOCKSIZE;  // empty: one block of every function

  // INVOP alone fixes the number of operations. R needs at least that many matrices, since
  // write_fort3 indexes it up to this count.
  int nops() const { return int(INVOP.size()); }
};

// The C1 section of n functions.
inline SymSection c1_section(int n) {
  SymSection s;
  for (int f = 1; f <= n; ++f) s.BFMAP.push_back({f});
  return s;
}

struct MolFile {
  std::string group = "C1  ";
  std::vector<Atom> atoms;
  std::vector<PrimRec> prims;
  std::vector<BfRec> basis;
  double enuc = 0.0;
  SymSection sym;
  bool mo_counts = true;
  int32_t NMOTOT = 0, NOCC = 0;
  std::vector<int32_t> NSUB;  // empty: one sub-block of NMOTOT
};

inline void write_ints(rt::UnitFile& f, const std::vector<int32_t>& v) {
  rt::RecordWriter w;
  for (int32_t x : v) w.i4(x);
  f.write(w);
}

// The header's counts come from the sizes of the vectors and so agree with the records that
// follow. The orbital counts are written unchecked, which lets a test ask for more orbitals than
// functions.
inline void write_fort3(const MolFile& m, const std::string& name = "fort.3") {
  const int n = int(m.basis.size());
  const SymSection& s = m.sym;
  const int no = s.nops();
  rt::UnitFile f = rt::UnitFile::open(3, name, rt::OpenStatus::Replace);
  rt::RecordWriter w;
  w.chars(m.group, 4).i4(no).i4(int32_t(m.atoms.size())).i4(n).i4(int32_t(m.prims.size())).r8(m.enuc);
  f.write(w);
  for (const Atom& a : m.atoms) {
    w.clear();
    w.chars(a.name, 6).r8(a.x).r8(a.y).r8(a.z).r8(a.charge);
    f.write(w);
  }
  for (const PrimRec& p : m.prims) {
    w.clear();
    w.r8(p.x).r8(p.y).r8(p.z).r8(p.alpha).r8(p.coef).r8(p.coef);
    f.write(w);
  }
  for (const BfRec& b : m.basis) write_ints(f, {b.centre, b.type, b.first, b.last, 0});

  w.clear();
  for (int32_t v : s.IXYZ) w.i4(v);
  w.i4(s.MIXXY).r8(s.COSROT).r8(s.SINROT);
  for (int k = 1; k <= 6; ++k) w.i4(k);
  f.write(w);
  write_ints(f, s.INVOP);
  // One record per axis, 6 * no reals: one element of each matrix, 2 * no zeros, then row a of
  // each matrix. With the identity and diag(-1, -1, 1), axis 0 gives 1, -1, four zeros, then 1 0 0
  // and -1 0 0.
  for (int a = 0; a < 3; ++a) {
    w.clear();
    for (int g = 0; g < no; ++g) w.r8(s.R[std::size_t(g)][3 * std::size_t(s.IXYZ[std::size_t(a)] - 1) + std::size_t(a)]);
    for (int g = 0; g < 2 * no; ++g) w.r8(0.0);
    for (int g = 0; g < no; ++g)
      for (int j = 0; j < 3; ++j) w.r8(s.R[std::size_t(g)][3 * std::size_t(a) + std::size_t(j)]);
    f.write(w);
  }
  write_ints(f, s.DETSGN);
  for (int b = 0; b < n; ++b) write_ints(f, s.BFMAP[std::size_t(b)]);
  write_ints(f, {int32_t(s.PAIRS.size()), s.NCOMB_GEN, int32_t(s.LISTS.size()), int32_t(s.COEFS.size())});
  // Without pairs the lists and sets are left out too, though their counts have just been written;
  // LISTS and COEFS must then be empty.
  if (!s.PAIRS.empty()) {
    // The pairs go out transposed: one record of all coefficient sets, then one of all lists.
    for (int row = 0; row < 2; ++row) {
      std::vector<int32_t> v;
      for (const auto& p : s.PAIRS) v.push_back(p[std::size_t(row)]);
      write_ints(f, v);
    }
    for (int row = 0; row < 2; ++row) {
      std::vector<int32_t> v;
      for (const auto& p : s.PAIRS_GEN) v.push_back(p[std::size_t(row)]);
      write_ints(f, v);
    }
    for (const auto& l : s.LISTS) {
      std::vector<int32_t> v{int32_t(l.size())};
      v.insert(v.end(), l.begin(), l.end());
      write_ints(f, v);
    }
    for (const auto& c : s.COEFS) {
      w.clear();
      w.i4(int32_t(c.size()));
      for (double x : c) w.r8(x);
      f.write(w);
    }
  }
  w.clear();
  w.i4(int32_t(s.IRLAB.size()));
  for (const auto& l : s.IRLAB) w.chars(l, 4);
  f.write(w);
  write_ints(f, s.IRDIM);
  for (std::size_t i = 0; i < s.IRLAB.size(); ++i) write_ints(f, std::vector<int32_t>(s.IRLAB.size(), 0));
  for (int o = 0; o < n; ++o) {
    w.clear();
    for (int i = 0; i < n; ++i) w.r8(i == o ? 1.0 : 0.0);
    f.write(w);
  }
  std::vector<int32_t> k = s.BLOCKSIZE.empty() ? std::vector<int32_t>{n} : s.BLOCKSIZE;
  // The number of blocks goes in front: sizes {2, 1} become the record 2, 2, 1.
  k.insert(k.begin(), int32_t(k.size()));
  write_ints(f, k);
  // NMOTOT, NOCC, the number of sub-blocks, then their sizes: 3, 2, 2, 2, 1 for three orbitals,
  // two of them occupied, in sub-blocks of 2 and 1.
  if (m.mo_counts) {
    std::vector<int32_t> v{m.NMOTOT, m.NOCC};
    const std::vector<int32_t> sub = m.NSUB.empty() ? std::vector<int32_t>{m.NMOTOT} : m.NSUB;
    v.push_back(int32_t(sub.size()));
    v.insert(v.end(), sub.begin(), sub.end());
    write_ints(f, v);
  }
  f.close();
}

struct MoRec {
  double energy;
  std::string label;
  std::vector<double> c;
};

// MO records, then (when given) the density rows, packed row by row.
inline void write_fort11(const std::vector<MoRec>& mos, const std::vector<double>& density = {}, int n = 0) {
  rt::UnitFile f = rt::UnitFile::open(11, rt::OpenStatus::Replace);
  for (const MoRec& mo : mos) {
    rt::RecordWriter w;
    w.r8(mo.energy).chars(mo.label, 8).r8(std::span<const double>(mo.c));
    f.write(w);
  }
  // Offset of row i in the packed density, which must hold n(n + 1)/2 values: for n = 3 the rows
  // start at 0, 1 and 3.
  std::size_t at = 0;
  for (int i = 0; i < n && !density.empty(); ++i) {
    rt::RecordWriter w;
    w.r8(std::span<const double>(density.data() + at, std::size_t(i) + 1));
    f.write(w);
    at += std::size_t(i) + 1;
  }
  f.close();
}

// A fresh directory made current for the life of the object.
class ScratchDir {
 public:
  explicit ScratchDir(const char* tag = "karvo") {
    // mkdtemp replaces the X's in place, so tmpl has to be writable and holds the real name
    // afterwards.
    std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(tag) + ".XXXXXX")).string();
    if (!mkdtemp(tmpl.data())) std::abort();
    path_ = tmpl;
    // The current directory belongs to the whole process, so relative names such as fort.3 resolve
    // here for all threads, and nested objects must end in reverse order of creation.
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    // Leaves the directory before removing it. Errors go into ec, since an exception escaping a
    // destructor would end the program.
    std::error_code ec;
    std::filesystem::current_path(old_, ec);
    std::filesystem::remove_all(path_, ec);
  }
  // A copy would remove the directory at its own end while the other object still uses it.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_, old_;
};

}  // namespace karvo::brentax::testing

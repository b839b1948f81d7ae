// The unit files: fort.3 in the long form, fort.11 with orbitals and
// density rows, and the first-order files fort.23 and fort.28.
#include <algorithm>
#include <span>

#include "converters/skarvelin/skarvelin.h"
#include "runtime/unitfile.h"

namespace karvo::skarvelin {

namespace {

using rt::RecordWriter;
using rt::UnitFile;

// Row i of a packed lower triangle: its i + 1 reals lie one after another.
void write_rows(UnitFile& u, RecordWriter& r, const std::vector<double>& tri, int n) {
  // Row i starts at element i(i + 1)/2. For n = 3 the starts are 0, 1 and 3 and the records hold
  // 1, 2 and 3 reals.
  const double* row = tri.data();
  // The pointer has to move before i is raised, since the step is the length of the row just
  // written.
  for (std::size_t i = 0; i < std::size_t(n); row += i + 1, ++i) {
    r.clear();
    u.write(r.r8(std::span<const double>(row, i + 1)));
  }
}

// Orbital k occupies NPRIM consecutive reals from NPRIM * k. The offset is formed in size_t, as
// the product can exceed an int.
void write_column(UnitFile& u, RecordWriter& r, const std::vector<double>& C, int NPRIM, int k) {
  r.clear();
  u.write(r.r8(std::span<const double>(C.data() + std::size_t(NPRIM) * k, std::size_t(NPRIM))));
}

}  // namespace

// The records are positional: their order and the order of fields within them are the format, so
// neither may change on its own. The open unit is handed back to the caller.
UnitFile write_fort3(const Wavefunction& w) {
  const Counts& n = w.n;
  UnitFile u = UnitFile::open(3, "fort.3", rt::OpenStatus::Replace);
  RecordWriter r;
  // Starts a new record in the shared writer. Without the clear, the fields of the previous record
  // would be written again in front.
  auto rec = [&]() -> RecordWriter& {
    r.clear();
    return r;
  };
  // NPRIM appears twice because primitives and basis functions are equal in number here.
  u.write(rec().chars("C1  ", 4).i4(1).i4(n.NNUC).i4(n.NPRIM).i4(n.NPRIM).r8(0.0).logical(n.RCS)
              .logical(n.UNR));
  for (int i = 0; i < n.NNUC; ++i) {
    const Centre& c = w.centres[i];
    u.write(rec().chars(c.name, 6).r8(c.x).r8(c.y).r8(c.z).r8(c.charge));
  }
  for (int j = 0; j < n.NPRIM; ++j) {
    // pcentre counts from 1; READ_WFX_BODY has checked its range.
    const Centre& c = w.centres[w.pcentre[j] - 1];
    u.write(rec().r8(c.x).r8(c.y).r8(c.z).r8(w.pexp[j]).r8(1.0));
  }
  // One primitive per basis function, coefficient 1.0.
  for (int j = 0; j < n.NPRIM; ++j)
    u.write(rec().i4(w.pcentre[j]).i4(w.ptype[j]).i4(j + 1).i4(j + 1).i4(1));

  // A symmetry section of one irreducible representation, no operations.
  u.write(rec().i4(1).i4(2).i4(3).i4(0).r8(0.0).r8(0.0));
  u.write(rec().i4(1));
  for (int k = 0; k < 3; ++k) {
    rec();
    for (int m = 0; m < 6; ++m) r.r8(0.0);
    u.write(r);
  }
  u.write(rec().i4(1));
  for (int j = 0; j < n.NPRIM; ++j) u.write(rec().i4(1));
  u.write(rec().i4(0).i4(0).i4(0).i4(0));
  u.write(rec().i4(1).chars("A   ", 4));
  u.write(rec().i4(1));
  u.write(rec().i4(1));
  rec();
  for (int j = 0; j < n.NPRIM; ++j) r.r8(0.0);
  // The record of NPRIM zeros is written NPRIM times without being cleared, which makes a full
  // square of zeros.
  for (int j = 0; j < n.NPRIM; ++j) u.write(r);
  u.write(rec().i4(1).i4(n.NPRIM));
  u.write(rec().i4(n.NMO).i4(n.NMO).i4(1).i4(n.NMO));

  // Present only with critical points. For 3 nuclei and 2 points the record is -2, 3, 5, and the
  // points are centres[3] and centres[4], stored behind the nuclei.
  if (n.NBCP > 0) {
    u.write(rec().i4(-n.NBCP).i4(n.NNUC).i4(n.NNUC + n.NBCP));
    for (int k = n.NNUC; k < n.NNUC + n.NBCP; ++k) {
      const Centre& c = w.centres[k];
      u.write(rec().chars(c.name, 6).r8(c.x).r8(c.y).r8(c.z).r8(0.0));
    }
  }
  return u;
}

// Takes w by non-const reference because the densities are formed in w.P and w.PB, whose old
// content is lost.
UnitFile write_fort11(Wavefunction& w) {
  const Counts& n = w.n;
  UnitFile u = UnitFile::open(11, "fort.11", rt::OpenStatus::Replace);
  RecordWriter r;
  for (int k = 0; k < n.NMO; ++k) {
    r.clear();
    r.r8(w.energy[k]).chars(w.label[k], 8);
    r.r8(std::span<const double>(w.C0.data() + std::size_t(n.NPRIM) * k, std::size_t(n.NPRIM)));
    u.write(r);
  }
  if (n.RCS) {
    DM0_WFX(w.C0, n.NPRIM, n.NMO, 0, n.NMO, w.P);
    write_rows(u, r, w.P, n.NPRIM);
  } else {
    // Orbital ranges run from the first index up to, not including, the second. With NA = 2 and NB
    // = 1 alpha is 0 and 1 and beta is 2, which holds only if the alpha orbitals come first, as
    // check_spins demands.
    DM0_WFX(w.C0, n.NPRIM, n.NMO, 0, n.NA, w.P);
    DM0_WFX(w.C0, n.NPRIM, n.NMO, n.NA, n.NA + n.NB, w.PB);
    write_rows(u, r, w.P, n.NPRIM);
    write_rows(u, r, w.PB, n.NPRIM);
  }
  return u;
}

// Writes the three blocks first, first + 1 and first + 2 of w.C1. Each block reuses w.P1 and
// w.P1B, so its rows must be written before the next is formed.
UnitFile write_first_order(Wavefunction& w, int unit, int first) {
  const Counts& n = w.n;
  UnitFile u = UnitFile::open(unit, rt::unit_file_name(unit), rt::OpenStatus::Replace);
  RecordWriter r;
  // As long as the longest row; the shorter rows take its beginning.
  const std::vector<double> zero(std::size_t(n.NPRIM), 0.0);
  for (int c = first; c < first + 3; ++c) {
    const std::vector<double>& C1 = w.C1[c];
    r.clear();
    u.write(r.chars("**ANCORA**", 10).r8(0.0).r8(0.0).r8(0.0).r8(0.0));
    // In the place of the triangle that the loader skips.
    for (std::size_t i = 0; i < zero.size(); ++i) {
      r.clear();
      u.write(r.r8(std::span<const double>(zero.data(), i + 1)));
    }
    if (n.RCS) {
      DM1_WFX(w.C0, C1, n.NPRIM, n.NMO, 0, n.NMO, w.P1);
      write_rows(u, r, w.P1, n.NPRIM);
    } else {
      DM1_WFX(w.C0, C1, n.NPRIM, n.NMO, 0, n.NA, w.P1);
      DM1_WFX(w.C0, C1, n.NPRIM, n.NMO, n.NA, n.NA + n.NB, w.P1B);
      write_rows(u, r, w.P1, n.NPRIM);
      write_rows(u, r, w.P1B, n.NPRIM);
    }
    // The perturbed orbitals follow the density rows of the same block.
    for (int k = 0; k < n.NMO; ++k) write_column(u, r, C1, n.NPRIM, k);
  }
  r.clear();
  u.write(r.chars("**ULTIMO**", 10));
  return u;
}

}  // namespace karvo::skarvelin

// Readers of the MO file fort.11 (with the imaginary parts of fort.38) and of
// its zero-order density matrix.
#include <algorithm>
#include <cmath>
#include <span>
#include <string>

#include "analysis/data/vespilo.h"
#include "analysis/data/vespilo_detail.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace karvo::data {

namespace {

// Fills the shared VESPILO tables with orbital coefficients, selection flags and zero-order
// density rows, read record by record from sequential units. moscf and mounr take each orbital
// through read_mo, which checks length and finiteness, choose a column from its label, and store
// it with put_column. The counts in VESPILO.counts and the target arrays must be set up
// beforehand, except C0IMM, which start_imag allocates. READ_DM0 finds the density rows behind the
// orbital records by itself. Bad input ends the run through rt::stop.
struct MoRecord {
  double value;
  std::string label;
};

// One MO record: value, label, and the NBASIS coefficients into aux.  A
// record of another length belongs to a run of another basis: read as this
// one it would give wrong orbitals without a word.
MoRecord read_mo(rt::UnitFile& u, std::vector<double>& aux, const char* who, int rec) {
  rt::RecordReader r = u.read();
  // Eight bytes of value, eight of label and eight per coefficient: with 10 basis functions a
  // record must hold 16 + 80 = 96 bytes.
  const std::size_t want = 16 + 8 * aux.size();
  if (r.size() != want) {
    detail::put(std::string("# sub. ") + who + ": record " + std::to_string(rec) + " of " + u.name() +
                " holds " + std::to_string(r.size()) + " bytes; an orbital of the " +
                std::to_string(aux.size()) + " basis functions of fort.3 takes " + std::to_string(want));
    rt::stop(1);
  }
  MoRecord m;
  m.value = r.r8();
  m.label = r.chars(8);
  r.r8(std::span<double>(aux));
  // A NaN energy would fail the selection test and drop the orbital unseen.
  const char* bad = !std::isfinite(m.value) ? "orbital energy is" : nullptr;
  // Only the first problem found is kept, so a bad energy is reported ahead of bad coefficients.
  for (double x : aux)
    if (!bad && !std::isfinite(x)) bad = "coefficients are";
  if (bad) {
    detail::put(std::string("# sub. ") + who + ": record " + std::to_string(rec) + " of " + u.name() + ": the " +
                bad + " not finite");
    rt::stop(1);
  }
  return m;
}

// Columns lie one after another with aux.size() as the stride: with 10 basis functions, column 2
// starts at element 20.
void put_column(std::vector<double>& c, int col, const std::vector<double>& aux) {
  std::copy(aux.begin(), aux.end(), c.begin() + std::size_t(col) * aux.size());
}

std::string strong_field() {
  const VespiloMos& m = VESPILO.mos;
  std::string s;
  for (double x : m.B_STRONG) s += rt::fmt_f(x, 6, 2);
  for (double x : m.O_STRONG) s += rt::fmt_f(x, 10, 5);
  return s;
}

// First record of fort.38, then room for the imaginary parts.
void start_imag(rt::UnitFile& u38, const char* alloc_msg) {
  Vespilo& V = VESPILO;
  u38.rewind();
  rt::RecordReader r = u38.read();
  for (double& x : V.mos.B_STRONG) x = r.r8();
  for (double& x : V.mos.O_STRONG) x = r.r8();
  for (int c = 0; c < 3; ++c)
    if (!std::isfinite(V.mos.B_STRONG[c]) || !std::isfinite(V.mos.O_STRONG[c])) {
      detail::put("# record 1 of " + u38.name() + ": the field or the origin is not finite");
      rt::stop(1);
    }
  if (detail::alloc(V.mos.C0IMM, detail::ext(V.counts.NBASIS) * detail::ext(V.counts.NMOTOT)) !=
      0) {
    rt::lprint(alloc_msg);
    rt::stop(38);
  }
}

// The size set here matters beyond storage: read_mo derives the expected record length from it and
// put_column its stride.
void alloc_aux(std::vector<double>& aux, const char* msg) {
  if (detail::alloc(aux, detail::ext(VESPILO.counts.NBASIS)) != 0) {
    detail::put(msg);
    rt::stop(1);
  }
}

}  // namespace

void moscf(LoadUnits& units) {
  Vespilo& V = VESPILO;
  const VespiloCounts& n = V.counts;
  const bool imag = n.IMAG_UNIT > 0;
  std::vector<double> aux;
  alloc_aux(aux, "# sub. moscf: error allocating AUX");
  rt::UnitFile& u11 = units.u[11];
  u11.rewind();
  if (imag) start_imag(units.u[38], "MOSCF: error allocating C0IMM");

  // Both counters are bounded and every record raises one of them, so after NMOTOT records the two
  // column ranges are exactly full and no final count check is needed.
  int kocc = 0, kvir = 0;
  for (int rec = 0; rec < n.NMOTOT; ++rec) {
    MoRecord m = read_mo(u11, aux, "moscf", rec + 1);
    int col;
    if (m.label == "OCCUPATO") {
      if (++kocc > n.NOCC) {
        detail::put("# sub. moscf: TOO MANY OCC" + rt::fmt_i(kocc, 6) + rt::fmt_i(n.NOCC, 6));
        rt::stop(1);
      }
      col = kocc - 1;
    } else {
      // Any label other than OCCUPATO counts as virtual. Virtuals follow the occupied columns:
      // with NOCC = 3 the second one gets column 3 + 2 - 1 = 4.
      if (++kvir > n.NMOTOT - n.NOCC) {
        detail::put("# sub. moscf: TOO MANY VIR" + rt::fmt_i(kvir, 6) +
                    rt::fmt_i(n.NMOTOT - n.NOCC, 6));
        rt::stop(1);
      }
      col = n.NOCC + kvir - 1;
    }
    put_column(V.mos.C0, col, aux);
    if (imag) {
      // The column found from fort.11 is reused, so fort.38 must list its orbitals in the same
      // order.
      m = read_mo(units.u[38], aux, "moscf", rec + 1);
      put_column(V.mos.C0IMM, col, aux);
    }
    // Occupied orbitals are selected by the value in hand: fort.38's when present.
    V.mos.SEL[col] = col < n.NOCC && m.value > V.params.ETHR ? 1 : 0;
  }

  if (V.switches.VERBOSE) {
    if (!imag) {
      detail::put("# unperturbed coefs are in");
    } else {
      detail::put("# SCF-MO coefs real part are in" + strong_field());
      detail::put("# SCF-MO coefs immg part are in" + strong_field());
    }
  }
}

void mounr(LoadUnits& units) {
  Vespilo& V = VESPILO;
  VespiloCounts& n = V.counts;
  const bool imag = n.IMAG_UNIT > 0;
  std::vector<double> aux;
  alloc_aux(aux, "# sub. mounr: error allocating AUX");
  units.u[11].rewind();
  if (imag) start_imag(units.u[38], "MOUNR: error allocating C0IMM");

  // Alpha records first, then beta: the beta columns follow the alpha ones.
  auto pass = [&](rt::UnitFile& u, std::vector<double>& c) {
    // Restarting the counts gives the fort.38 pass the same numbering from column 0; the counts
    // and SEL left at the end come from the last pass. With three alpha orbitals, the second beta
    // goes to column 3 + 1 = 4.
    n.NOCCA = n.NOCCB = 0;
    for (int rec = 0; rec < n.NMOTOT; ++rec) {
      const MoRecord m = read_mo(u, aux, "mounr", rec + 1);
      int col;
      if (m.label == "ALPHA***")
        col = n.NOCCA++;
      else if (m.label == "BETA****")
        col = n.NOCCA + n.NOCCB++;
      else
        continue;
      put_column(c, col, aux);
      V.mos.SEL[col] = m.value > V.params.ETHR ? 1 : 0;
    }
  };
  pass(units.u[11], V.mos.C0);
  if (imag) pass(units.u[38], V.mos.C0IMM);

  // At most NMOTOT records are counted, so the sum can only fall short, which happens when a label
  // was neither alpha nor beta.
  if (n.NOCCA + n.NOCCB != n.NMOTOT) {
    detail::put("# sub. mounr: alpha+beta<>NMOTOT" + rt::fmt_i(n.NOCCA, 6) +
                rt::fmt_i(n.NOCCB, 6) + rt::fmt_i(n.NMOTOT, 6));
    rt::stop(1);
  }
  if (V.switches.VERBOSE) {
    if (!imag) {
      detail::put("# Unrestricted MO coefs are in");
    } else {
      detail::put("# SCF-MO coefs real part are in" + strong_field());
      detail::put("# SCF-MO coefs immg part are in" + strong_field());
    }
  }
}

void READ_DM0(rt::UnitFile& u) {
  Vespilo& V = VESPILO;
  const VespiloCounts& n = V.counts;
  // Reads from the unit's current position, one record per row; row i brings the i + 1 elements up
  // to the diagonal.
  auto rows = [&](std::vector<double>& d) {
    for (int i = 0; i < n.NBASIS; ++i) {
      rt::RecordReader r = u.read();
      double* row = d.data() + pk(i, 0);
      r.r8(std::span<double>(row, std::size_t(i) + 1));
      for (int j = 0; j <= i; ++j)
        if (!std::isfinite(row[j])) {
          detail::put("# sub. READ_DM0: " + u.name() + ", density row " + std::to_string(i + 1) +
                      ": an element is not finite");
          rt::stop(1);
        }
    }
  };
  if (n.RCS) {
    u.rewind();
    u.skip(n.NMOTOT);
    rows(V.dm0.D0);
  } else if (n.UNR) {
    u.rewind();
    int ab = 0, abv = 0;
    // Records with other labels are passed over without counting. abv is never below ab, so it is
    // what ends the loop, leaving the unit at the first density row.
    while (ab < n.NMOTOT && abv < n.NMOTOT) {
      rt::RecordReader r = u.read();
      r.r8();
      const std::string label = r.chars(8);
      if (label == "ALPHA***" || label == "BETA****") {
        ++ab;
        ++abv;
      } else if (label == "VIRTUALE") {
        ++abv;
      }
    }
    // The order matters: the second call continues where the first stopped, so D0 takes the first
    // NBASIS rows and D0B the next NBASIS.
    rows(V.dm0.D0);
    rows(V.dm0.D0B);
  } else {
    rt::lprint(" Houston, we have a problem ");
    rt::stop(1);
  }
  if (V.switches.VERBOSE)
    detail::put(n.RCS ? "# zero-order density matrix is in"
                      : "# zero-order dens mat alpha e beta are in");
}

}  // namespace karvo::data

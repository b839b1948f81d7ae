// Readers of the first-order files: density matrices (DMCHF) or MO
// coefficients (MOCHF) of the R, L and P perturbations.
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

using Vec3 = std::array<double, 3>;
// Selects which of the caller's three origins a file fills (origin_of) and whether its verbose
// line shows that origin (are_in).
enum class Pert { R, L, P };

// Label, frequency and origin; a header that holds less (the label alone)
// counts as frequency 0 at origin 0.
[[noreturn]] void not_finite(const rt::UnitFile& u, int comp, const std::string& what) {
  // Components are counted from 0 in the code and from 1 in the message, so comp = 2 prints as
  // component 3.
  rt::lprint("# " + u.name() + ", component " + std::to_string(comp + 1) + ": " + what + " not finite");
  rt::stop(1);
}

// Catches NaN and both infinities and ends the run at the first bad element, so the readers raise
// their AVAIL flag only for data that passed.
void check_finite(const rt::UnitFile& u, int comp, const double* x, std::size_t n, const std::string& what) {
  for (std::size_t k = 0; k < n; ++k)
    if (!std::isfinite(x[k])) not_finite(u, comp, what);
}

void read_header(rt::UnitFile& u, int comp, double& freq, Vec3& orig) {
  rt::RecordReader r;
  // The full header needs 42 bytes: the 10-character label, the frequency and three origin
  // coordinates of 8 bytes each. A failed read takes the same branch as a short record.
  if (u.try_read(r) && r.remaining() >= 10 + 4 * 8) {
    r.chars(10);
    freq = r.r8();
    for (double& x : orig) x = r.r8();
    // A NaN frequency would pass the evenness test (min and max skip it).
    if (!std::isfinite(freq)) not_finite(u, comp, "the frequency is");
    check_finite(u, comp, orig.data(), 3, "the origin is");
  } else {
    freq = 0.0;
    orig = {0.0, 0.0, 0.0};
  }
}

// Widens [fmin, fmax] to take in freq. The callers start from the inverted range 1e9, -1e9, so the
// first file sets both ends.
void range(double freq, double& fmin, double& fmax) {
  fmin = std::min(fmin, freq);
  fmax = std::max(fmax, freq);
}

std::string are_in(const char* text, Pert p, double freq, const Vec3& orig) {
  std::string s = std::string(text) + rt::fmt_f(freq, 10, 5);
  // The origin of a P file is read and stored like the others but left out of the line.
  if (p != Pert::P)
    for (double x : orig) s += rt::fmt_f(x, 10, 2);
  return s;
}

void check_frequencies(const char* who, double freq, double fmin, double fmax) {
  if (std::fabs(fmax - fmin) > 1e-6) {
    rt::lprint(std::string(who) + ": uneven frequencies, if any");
    rt::stop(23);
  }
  if (freq < 0.0) {
    rt::lprint(std::string(who) + ": negative frequency");
    rt::stop(24);
  }
}

// One density file and its destination. The pointers to members let a single loop in DMCHF serve
// every row; unit is also the exit code when the allocation fails.
struct DmFile {
  int unit;
  std::vector<double> VespiloDm1::*d;
  std::vector<double> VespiloDm1::*db;
  bool VespiloAvail::*avail;
  Pert pert;
  const char* name;  // of the pair, for the allocation message
  const char* rcs;   // verbose lines
  const char* unr;
};

// Row order is reading order: the last file that opens leaves its frequency in FREQ, and the last
// of each perturbation leaves its origin.
const DmFile kDmFiles[] = {
    {22, &VespiloDm1::DR_PS, &VespiloDm1::DR_PSB, &VespiloAvail::R_PS, Pert::R,
     "DR_PS and DR_PSB", "# I-ord dens mat D^(R+1)S are in",
     "# I-ord dens mat D^(R+1)S alfa and beta are in"},
    {21, &VespiloDm1::DR_0T, &VespiloDm1::DR_0TB, &VespiloAvail::R_0T, Pert::R,
     "DR_0T and DR_0TB", "# I-ord dens mat D^(R0)T  are in",
     "# I-ord dens mat D^(R0)T alfa e beta are in"},
    {35, &VespiloDm1::DR_MS, &VespiloDm1::DR_MSB, &VespiloAvail::R_MS, Pert::R,
     "DR_MS and DR_MSB", "# I-ord dens mat D^(R-1)S are in",
     "# I-ord dens mat D^(R-1)S alfa e beta are in"},
    {23, &VespiloDm1::DL_PT, &VespiloDm1::DL_PTB, &VespiloAvail::L_PT, Pert::L,
     "DL_PT and DL_PTB", "# I-ord dens mat D^(L+1)T are in",
     "# I-ord dens mat D^(L+1)T alfa e beta are in"},
    {36, &VespiloDm1::DL_0S, &VespiloDm1::DL_0SB, &VespiloAvail::L_0S, Pert::L,
     "DL_0S and DL_0SB", "# I-ord dens mat D^(L0)S  are in",
     "# I-ord dens mat D^(L0)S alfa e beta are in"},
    {33, &VespiloDm1::DL_MT, &VespiloDm1::DL_MTB, &VespiloAvail::L_MT, Pert::L,
     "DL_MT and DL_MTB", "# I-ord dens mat D^(L-1)T are in",
     "# I-ord dens mat D^(L-1)T alfa e beta are in"},
    {28, &VespiloDm1::DP_PT, &VespiloDm1::DP_PTB, &VespiloAvail::P_PT, Pert::P,
     "DP_PT and DP_PTB", "# I-ord dens mat D^(P+1)T are in",
     "# I-ord dens mat D^(P+1)T alfa e beta are in"},
    {34, &VespiloDm1::DP_0S, &VespiloDm1::DP_0SB, &VespiloAvail::P_0S, Pert::P,
     "DP_0S and DP_0SB", "# I-ord dens mat D^(P0)S  are in",
     "# I-ord dens mat D^(P0)S alfa e beta  are in"},
    {37, &VespiloDm1::DP_MT, &VespiloDm1::DP_MTB, &VespiloAvail::P_MT, Pert::P,
     "DP_MT and DP_MTB", "# I-ord dens mat D^(P-1)T are in",
     "# I-ord dens mat D^(P-1)T alfa e beta are in"},
};

struct MoFile {
  int unit;
  std::vector<double> VespiloC1::*c;
  bool VespiloAvail::*avail;
  Pert pert;
  const char* name;
  // Kept apart from unit because the two can differ: CP_PTI is read from unit 39 but stops with
  // 28.
  int stop_code;  // of a failed allocation
  const char* text;
};

// Shares its unit numbers with kDmFiles, apart from the additional 39: both readers expect the
// same record layout and pick different parts of it.
const MoFile kMoFiles[] = {
    {22, &VespiloC1::CR_PS, &VespiloAvail::R_PS, Pert::R, "CR_PS", 22,
     "# I-ord coefficients C^(R+1)S are in"},
    {21, &VespiloC1::CR_0T, &VespiloAvail::R_0T, Pert::R, "CR_0T", 21,
     "# I-ord coefficients C^(R0)T  are in"},
    {35, &VespiloC1::CR_MS, &VespiloAvail::R_MS, Pert::R, "CR_MS", 35,
     "# I-ord coefficients C^(R-1)S are in"},
    {23, &VespiloC1::CL_PT, &VespiloAvail::L_PT, Pert::L, "CL_PT", 23,
     "# I-ord coefficients C^(L+1)T are in"},
    {36, &VespiloC1::CL_0S, &VespiloAvail::L_0S, Pert::L, "CL_0S", 36,
     "# I-ord coefficients C^(L0)S  are in"},
    {33, &VespiloC1::CL_MT, &VespiloAvail::L_MT, Pert::L, "CL_MT", 33,
     "# I-ord coefficients C^(L-1)T are in"},
    {28, &VespiloC1::CP_PT, &VespiloAvail::P_PT, Pert::P, "CP_PT", 28,
     "# I-ord coefficients C^(P+1)T are in"},
    {39, &VespiloC1::CP_PTI, &VespiloAvail::P_PTI, Pert::P, "CP_PTI", 28,
     "# I-ord coefficients C^(P+1)I are in"},
    {34, &VespiloC1::CP_0S, &VespiloAvail::P_0S, Pert::P, "CP_0S", 34,
     "# I-ord coefficients C^(P0)S  are in"},
    {37, &VespiloC1::CP_MT, &VespiloAvail::P_MT, Pert::P, "CP_MT", 37,
     "# I-ord coefficients C^(P-1)T are in"},
};

// Returns a reference to the caller's own variable, so reading a header through it updates ORIG_R,
// ORIG_L or ORIG_P directly.
Vec3& origin_of(Pert p, Vec3& r, Vec3& l, Vec3& q) {
  return p == Pert::R ? r : p == Pert::L ? l : q;
}

}  // namespace

// Per component the file holds a header, NBASIS records passed over, NBASIS density rows, NBASIS
// more for beta if UNR, and NOCC records that READ_MO1 uses. D, and DB if UNR, must already have
// room for NCOMP packed triangles. FREQ and ORIG end up with the last component's header.
void READ_DM1(rt::UnitFile& u, std::vector<double>& D, std::vector<double>& DB, int NBASIS,
              int NOCC, int NCOMP, double& FREQ, Vec3& ORIG, bool& AVAIL, double& FMIN,
              double& FMAX) {
  const VespiloCounts& n = VESPILO.counts;
  if (!n.RCS && !n.UNR) {
    rt::lprint(" NOT RCS OR UNR ");
    rt::stop(1);
  }
  // Length of one packed lower triangle, diagonal included: NBASIS = 4 gives 10, so component 2
  // starts at element 20.
  const std::size_t nt = detail::ext(NBASIS) * (detail::ext(NBASIS) + 1) / 2;
  auto rows = [&](std::vector<double>& d, int c) {
    for (int i = 0; i < NBASIS; ++i) {
      rt::RecordReader r = u.read();
      double* row = d.data() + c * nt + pk(i, 0);
      r.r8(std::span<double>(row, std::size_t(i) + 1));
      check_finite(u, c, row, std::size_t(i) + 1, "density row " + std::to_string(i + 1) + " is");
    }
  };
  for (int c = 0; c < NCOMP; ++c) {
    read_header(u, c, FREQ, ORIG);
    u.skip(NBASIS);
    rows(D, c);
    // The beta rows exist only in unrestricted files; reading them for RCS would consume the
    // coefficient records instead.
    if (n.UNR) rows(DB, c);
    // Moves past the orbital coefficients, so that the next pass starts at a header.
    u.skip(NOCC);
  }
  AVAIL = true;
  range(FREQ, FMIN, FMAX);
}

void READ_MO1(rt::UnitFile& u, std::vector<double>& C, int NBASIS, int NOCC, int NCOMP,
              double& FREQ, Vec3& ORIG, bool& AVAIL, double& FMIN, double& FMAX) {
  const std::size_t nb = detail::ext(NBASIS), no = detail::ext(NOCC);
  for (int c = 0; c < NCOMP; ++c) {
    read_header(u, c, FREQ, ORIG);
    // Passes the leading NBASIS records and the density rows, one block for RCS or two for UNR, to
    // reach the coefficients.
    u.skip((VESPILO.counts.UNR ? 3 : 2) * NBASIS);
    for (int k = 0; k < NOCC; ++k) {
      rt::RecordReader r = u.read();
      // Orbitals run fastest after basis functions, components slowest: with nb = 10 and no = 3,
      // orbital 1 of component 2 starts at 10 * (1 + 3 * 2) = 70.
      double* col = C.data() + nb * (k + no * c);
      r.r8(std::span<double>(col, nb));
      check_finite(u, c, col, nb, "the coefficients of orbital " + std::to_string(k + 1) + " are");
    }
  }
  AVAIL = true;
  range(FREQ, FMIN, FMAX);
}

// A file that does not open is no error: its flag is cleared and its arrays stay as they were, so
// test the flag, not the array, before using the data.
void DMCHF(LoadUnits& units, double& FREQ, Vec3& ORIG_R, Vec3& ORIG_L, Vec3& ORIG_P) {
  Vespilo& V = VESPILO;
  const VespiloCounts& n = V.counts;
  const std::size_t size = 3 * ntri();
  double fmin = 1e9, fmax = -1e9;
  bool any = false;
  for (const DmFile& f : kDmFiles) {
    bool& avail = V.avail.*f.avail;
    if (!units.open(f.unit)) {
      avail = false;
      continue;
    }
    std::vector<double>& d = V.dm1.*f.d;
    std::vector<double>& db = V.dm1.*f.db;
    // Allocates only when both arrays are empty; otherwise they are refilled in place and must
    // already hold size elements. The beta array is allocated for RCS too, though only UNR fills
    // it.
    if (d.empty() && db.empty() &&
        (detail::alloc(d, size) != 0 || detail::alloc(db, size) != 0)) {
      rt::lprint(std::string("DMCHF: error allocating ") + f.name);
      rt::stop(f.unit);
    }
    Vec3& orig = origin_of(f.pert, ORIG_R, ORIG_L, ORIG_P);
    READ_DM1(units.u[f.unit], d, db, n.NBASIS, n.NOCC, 3, FREQ, orig, avail, fmin, fmax);
    any = true;
    if (V.switches.VERBOSE) detail::put(are_in(n.UNR ? f.unr : f.rcs, f.pert, FREQ, orig));
  }
  // With no file read, the starting range would differ by 2e9 and stop the run as uneven, hence
  // the guard; FREQ then keeps the caller's value.
  if (any) check_frequencies("DMCHF", FREQ, fmin, fmax);
}

// Works as DMCHF does, with one array per file that holds NBASIS x NOCC coefficients for each of
// three components.
void MOCHF(LoadUnits& units, double& FREQ, Vec3& ORIG_R, Vec3& ORIG_L, Vec3& ORIG_P) {
  Vespilo& V = VESPILO;
  const VespiloCounts& n = V.counts;
  const std::size_t size = detail::ext(n.NBASIS) * detail::ext(n.NOCC) * 3;
  double fmin = 1e9, fmax = -1e9;
  bool any = false;
  for (const MoFile& f : kMoFiles) {
    bool& avail = V.avail.*f.avail;
    if (!units.open(f.unit)) {
      avail = false;
      continue;
    }
    std::vector<double>& c = V.c1.*f.c;
    if (c.empty() && detail::alloc(c, size) != 0) {
      rt::lprint(std::string("MOCHF: error allocating ") + f.name);
      rt::stop(f.stop_code);
    }
    Vec3& orig = origin_of(f.pert, ORIG_R, ORIG_L, ORIG_P);
    READ_MO1(units.u[f.unit], c, n.NBASIS, n.NOCC, 3, FREQ, orig, avail, fmin, fmax);
    any = true;
    if (V.switches.VERBOSE) detail::put(are_in(f.text, f.pert, FREQ, orig));
  }
  if (any) check_frequencies("MOCHF", FREQ, fmin, fmax);
}

}  // namespace karvo::data

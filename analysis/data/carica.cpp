// The loader: opens the unit files of the working directory, fills VESPILO
// and derives the atomic distances, size ratios and radial scales that the
// atomic-cell weights look up at every point.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "analysis/data/atomwork.h"
#include "analysis/data/elements.h"
#include "analysis/data/gauval.h"
#include "analysis/data/vespilo.h"
#include "analysis/data/vespilo_detail.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace karvo::data {

namespace {

using detail::put;

constexpr int kFirstOrderUnits[] = {22, 23, 28, 21, 36, 34, 35, 33, 37, 39};

// Symbol key: the first two characters, a digit in the second one blanked.
std::string key2(const std::string& symb) {
  std::string k = symb.substr(0, 2);
  k.resize(2, ' ');
  if (k[1] >= '0' && k[1] <= '9') k[1] = ' ';
  return k;
}

void read_header(rt::UnitFile& u3) {
  VespiloCounts& n = VESPILO.counts;
  rt::RecordReader r = u3.read();
  r.chars(4);
  r.i4();
  n.NATOM = r.i4();
  n.NBASIS = r.i4();
  n.NPRIM = r.i4();
  r.r8();
  // The short header carries no flags: closed-shell data.
  if (r.remaining() >= 8) {
    n.RCS = r.logical();
    n.UNR = r.logical();
  } else {
    n.RCS = true;
    n.UNR = false;
  }
}

void read_mo_counts(rt::UnitFile& u3) {
  VespiloCounts& n = VESPILO.counts;
  if (n.NATOM < 0 || n.NBASIS < 0 || n.NPRIM < 0) {
    rt::lprint("# sub. carica: negative counts in fort.3:", n.NATOM, n.NBASIS, n.NPRIM);
    rt::stop(1);
  }
  const int64_t head = int64_t(n.NATOM) + n.NPRIM + 2 * int64_t(n.NBASIS) + 6;
  if (head > INT32_MAX) {
    rt::lprint("# sub. carica: counts too large in fort.3:", n.NATOM, n.NBASIS, n.NPRIM);
    rt::stop(1);
  }
  // Centres, primitives and basis functions; skip_symmetry adds NBASIS + 6.
  u3.skip(int(head) - n.NBASIS - 6);
  const int k5 = detail::skip_symmetry(u3, n.NBASIS);
  if (k5 < 0 || int64_t(k5) + n.NBASIS + 2 > INT32_MAX) {
    rt::lprint("# fort.3: bad record count", k5);
    rt::stop(1);
  }
  u3.skip(k5 + n.NBASIS + 2);
  rt::RecordReader r = u3.read();
  n.NMOTOT = r.i4();
  n.NOCC = r.i4();
  if (n.NMOTOT < 0 || n.NOCC < 0 || n.NOCC > n.NMOTOT) {
    rt::lprint("# sub. carica: bad MO counts in fort.3: NMOTOT, NOCC", n.NMOTOT, n.NOCC);
    rt::stop(1);
  }
}

// Takes count items of item bytes each from left; false when they are not there.
bool take(uint64_t& left, uint64_t count, uint64_t item) {
  if (count > left / item) return false;
  left -= count * item;
  return true;
}

// NMOTOT comes from fort.3 but its orbitals are fort.11's records: the MO
// tables are sized only once fort.11 is long enough to hold them (the
// coefficient records of the MO route; the orbital records and the density
// rows of the density-matrix route).  The counts that fort.3's own records
// hold have been read past already.
void check_mo_file(const rt::UnitFile& u11) {
  const VespiloCounts& n = VESPILO.counts;
  const uint64_t nb = uint64_t(n.NBASIS), nm = uint64_t(n.NMOTOT), size = detail::file_bytes(u11);
  uint64_t left = size;
  bool ok;
  if (!VESPILO.switches.USE_DM) {
    ok = take(left, nm, 8 + 16 + 8 * nb);
  } else {
    // A row of i doubles per basis function: NBASIS(NBASIS+1)/2 doubles and a
    // frame per row, once for closed shells, twice for unrestricted data.
    const uint64_t spins = n.RCS ? 1 : 2, tri = nb * (nb + 1) / 2;
    ok = take(left, nm, n.RCS ? 8 : 24);
    for (uint64_t s = 0; ok && s < spins; ++s) ok = take(left, nb, 8) && take(left, tri, 8);
  }
  if (!ok)
    u11.fail("NMOTOT = " + std::to_string(n.NMOTOT) + " and NBASIS = " + std::to_string(n.NBASIS) +
             " of fort.3 need more than the " + std::to_string(size) + " bytes of the file");
}

void summary() {
  const Vespilo& V = VESPILO;
  const VespiloCounts& n = V.counts;
  const VespiloParams& p = V.params;
  auto L = [](const char* t, bool v) { put(t + rt::fmt_l(v, 6)); };
  auto I = [](const char* t, int v) { put(t + rt::fmt_i(v, 6)); };
  auto E = [](const char* t, double v) { put(t + rt::fmt_es(v, 9, 2)); };
  put(VESPILO_VERSION);
  put(V.switches.USE_DM ? "# Procedures via density matrices"
                        : "# Procedures via MOs.............");
  L("# restricted closed shell........", n.RCS);
  L("# unrestricted...................", n.UNR);
  I("# number of atomic centers.......", n.NATOM);
  I("# number of basis functions......", n.NBASIS);
  I("# number of gaussians functions..", n.NPRIM);
  I("# total number of mos............", n.NMOTOT);
  I("# number of occupied mos.........", n.NOCC);
  E("# threshold for PZ  methods......", p.THR_PZ);
  E("# threshold for DJZ methods......", p.THR_DJZ);
  E("# threshold for DZ3 method.......", p.THR_DZ3);
  E("# ACCA limit for DJZN............", p.ACCA);
  E("# GRCO alpha constant............", p.GRCO);
  L("# DUE_D option is................", p.DUE_D);
  L("# R_2_D option is ...............", p.R_2_D);
  E("# energy threshold for MO select ", p.ETHR);
}

// A model of pseudo-pi centres (one p function, or three, per centre, all
// named H...) is read as carbon.
void pseudo_pi() {
  Vespilo& V = VESPILO;
  const VespiloCounts& n = V.counts;
  const bool shape = (n.NATOM == n.NBASIS && n.NPRIM == 3 * n.NBASIS) ||
                     (n.NBASIS == 3 * n.NATOM && n.NPRIM == n.NBASIS);
  if (!shape) return;
  for (const std::string& s : V.atoms.SYMB)
    if (s[0] != 'H') return;
  if (V.switches.VERBOSE) put("# psudo-pi detected");
  for (std::string& s : V.atoms.SYMB) s[0] = 'C';
}

void distances() {
  const int na = VESPILO.counts.NATOM;
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < na; ++j) {
      const double dx = COORD(0, i) - COORD(0, j), dy = COORD(1, i) - COORD(1, j),
                   dz = COORD(2, i) - COORD(2, j);
      DIST(i, j) = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
  for (int i = 0; i <= na; ++i) DIST(i, na) = DIST(na, i) = 0.0;
}

void bragg_slater(const std::vector<double>& rad) {
  Vespilo& V = VESPILO;
  const int na = V.counts.NATOM;
  const double a0 = PHYS_CONST.bohr_angstrom;
  std::fill(V.atoms.ASA_BS.begin(), V.atoms.ASA_BS.end(), 1.0);
  for (int i = 0; i < na; ++i)
    for (int j = 0; j < na; ++j) {
      const double s = (rad[i] + rad[j]) / a0;
      if (0.75 * s < DIST(i, j) && DIST(i, j) < 1.25 * s) ASA_BS(i, j) = rad[i] / rad[j];
    }
  for (int i = 0; i < na; ++i)
    V.atoms.RM_BS[i] = key2(V.atoms.SYMB[i]) == "H " ? rad[i] / a0 : 0.5 * rad[i] / a0;
  V.atoms.RM_BS[na] = 1.0;
  if (V.switches.VERBOSE) put("# ASA ratios + rm from Bragg-Slater radii are in");
}

void bond_critical_points(const std::vector<double>& rad) {
  Vespilo& V = VESPILO;
  VespiloAtoms& a = V.atoms;
  const int na = V.counts.NATOM;
  const double a0 = PHYS_CONST.bohr_angstrom;
  std::fill(a.ASA_BCP.begin(), a.ASA_BCP.end(), 1.0);
  std::vector<int> ntime;
  if (detail::alloc(ntime, detail::ext(na) + 1) != 0) {
    rt::lprint("error alloc. or dealloc. ntime_BCP", 1, 0);
    rt::stop(12);
  }
  for (int i = 0; i < na; ++i) a.RM_BCP[i] = 0.0;

  for (int k = 0; k < V.counts.NBCP; ++k) {
    int m = 0;
    for (int i = 0; i < na; ++i)
      for (int j = 0; j < na; ++j) {
        const double s = (rad[i] + rad[j]) / a0, dij = DIST(i, j);
        if (!(0.75 * s < dij && dij < 2.14 * s)) continue;
        double di = 0.0, dj = 0.0;
        for (int c = 0; c < 3; ++c) {
          di += (BCP_XYZ(c, k) - COORD(c, i)) * (BCP_XYZ(c, k) - COORD(c, i));
          dj += (BCP_XYZ(c, k) - COORD(c, j)) * (BCP_XYZ(c, k) - COORD(c, j));
        }
        di = std::sqrt(di);
        dj = std::sqrt(dj);
        // The point lies on the bond: the two distances add up to its length.
        if (std::fabs(di + dj - dij) > 0.1) continue;
        a.RM_BCP[i] += di;
        a.RM_BCP[j] += dj;
        ++ntime[i];
        ++ntime[j];
        ASA_BCP(i, j) = di / dj;
        ++m;
        if (di / dj > 2.4) put("# ASA_BCP ratio for atoms " + a.SYMB[i] + a.SYMB[j] + " > 2.4");
      }
    // Both orders of the one bond it lies on.
    if (m != 2) put("# BCP " + a.BCP_NAME[k] + " not used");
  }

  for (int i = 0; i < na; ++i) {
    if (ntime[i] > 0) {
      a.RM_BCP[i] = 0.5 * a.RM_BCP[i] / ntime[i];
    } else {
      a.RM_BCP[i] = 0.5 * rad[i] / a0;
      put("# rm_BCP(" + rt::fmt_i(i + 1, 4) + ") = BS atom radius");
    }
  }
  if (V.switches.VERBOSE) put("# ASA ratios + rm from BCP are in");
  a.RM_BCP[na] = 1.0;
  V.switches.BCP_SIZES = true;
}

}  // namespace

void carica() {
  Vespilo& V = VESPILO;
  VespiloCounts& n = V.counts;
  LoadUnits units;

  for (int u : {3, 11, 38, 39, 22, 23, 28, 21, 36, 34, 35, 33, 37}) {
    const std::string name = rt::unit_file_name(u);
    if (rt::UnitFile::exists(name)) {
      units.u[u] = rt::UnitFile::open(u, name, rt::OpenStatus::Old);
    } else if (u == 3 || u == 11) {
      put("# sub. carica: " + name + " does not exist");
      rt::stop(u);
    }
  }
  n.IMAG_UNIT = units.sign(38);
  n.PIMAG_UNIT = units.sign(39);

  // Nothing of an earlier load survives into this one.
  V.origins = VespiloOrigins{};
  V.avail = VespiloAvail{};
  V.mos.B_STRONG = V.mos.O_STRONG = {0.0, 0.0, 0.0};
  n.NOCCA = n.NOCCB = 0;
  n.NBCP = 0;
  V.switches.BCP_SIZES = false;

  rt::UnitFile& u3 = units.u[3];
  read_header(u3);
  if (!n.RCS && !n.UNR) {
    put("| Restricted Open Shell not allowed ");
    rt::stop(1);
  }
  if (n.RCS && n.UNR) {
    put("| Restricted closed shell and unrestricted both set: not allowed ");
    rt::stop(1);
  }
  read_mo_counts(u3);
  check_mo_file(units.u[11]);
  if (V.switches.VERBOSE) summary();

  AlmmCoBS();
  BASE(u3);
  u3.close();

  rt::UnitFile& u11 = units.u[11];
  if (V.switches.USE_DM) {
    READ_DM0(u11);
    u11.close();
  } else {
    if (n.RCS) {
      moscf(units);
      u11.close();
      if (units.open(38)) units.u[38].close();
    }
    if (n.UNR) {
      mounr(units);
      if (V.switches.VERBOSE) {
        put("# number of alpha electrons......" + rt::fmt_i(n.NOCCA, 6));
        put("# number of beta  electrons......" + rt::fmt_i(n.NOCCB, 6));
      }
    }
  }

  VespiloOrigins& o = V.origins;
  if (V.switches.USE_DM)
    DMCHF(units, o.FREQ, o.ORIG_R, o.ORIG_L, o.ORIG_P);
  else
    MOCHF(units, o.FREQ, o.ORIG_R, o.ORIG_L, o.ORIG_P);
  for (int u : kFirstOrderUnits)
    if (units.open(u)) units.u[u].close();

  auto norm2 = [](const std::array<double, 3>& v) { return v[0] * v[0] + v[1] * v[1] + v[2] * v[2]; };
  V.switches.L_ORIGIN_OFF = norm2(o.ORIG_L) > 1e-6;
  if (V.switches.L_ORIGIN_OFF && V.switches.VERBOSE) put("# Angular momentum origin not in 000");
  V.switches.R_ORIGIN_OFF = norm2(o.ORIG_R) > 1e-6;
  if (V.switches.R_ORIGIN_OFF && V.switches.VERBOSE) put("# Dipole moment origin not in 000");

  pseudo_pi();
  distances();
  std::vector<double> rad(detail::ext(n.NATOM));
  for (int i = 0; i < n.NATOM; ++i) rad[i] = AtomRadio(V.atoms.SYMB[i]);
  bragg_slater(rad);
  if (n.NBCP != 0) bond_critical_points(rad);

  // Per-primitive tables and per-atom scratch are built here, so that no
  // kernel allocates at its first point.
  prepare_kernels();
  prepare_atom_work();

  if (V.switches.VERBOSE) {
    put("# coords, basis set and MOs are in");
    put("#" + std::string(54, '-'));
  }
}

}  // namespace karvo::data

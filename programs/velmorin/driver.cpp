// The property-on-grid driver: the box grid, one value per grid point on
// every core, the statistics in the loop order (x outermost, z innermost),
// the -svcb copy, the integral and the release.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "analysis/current/cdtdr.h"
#include "analysis/current/cdtdr_block.h"
#include "analysis/current/efield.h"
#include "analysis/current/jbdr.h"
#include "analysis/current/memdp.h"
#include "analysis/current/pointloop.h"
#include "analysis/current/rodr11.h"
#include "analysis/current/scalars.h"
#include "analysis/data/density.h"
#include "analysis/data/density_block.h"
#include "analysis/data/elements.h"
#include "analysis/data/nci.h"
#include "analysis/data/nucdip.h"
#include "analysis/data/numderiv.h"
#include "analysis/data/rho1.h"
#include "analysis/data/spincur.h"
#include "analysis/data/strongfield.h"
#include "analysis/data/vespilo.h"
#include "programs/velmorin/velmorin.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::velmorin {

namespace {

using data::VESPILO;
using F = Family;

// The state of a run lives at file scope, so run_grid() and run_settings() can still read it after
// VELMORIN_MAIN has returned. The next run overwrites it.
Grid RUN_GRID;
PropertySettings RUN_SETTINGS;
NisTable RUN_NIS;

[[noreturn]] void fail(const std::string& what) {
  rt::lprint(what);
  rt::stop(1);
}

// Strips trailing blanks only. Leading blanks stay, and an all-blank string becomes empty.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

[[noreturn]] void not_allocated() {
  rt::fput("(A)", " not allocated");
  rt::stop(1);
}

double norm3(const double* g) { return std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]); }

// Component rule C(T): 1..9 T(a, b) by rows, 10 the mean of the diagonal,
// 11 the trace.
double component(const double* T, int code) {
  if (code >= 1 && code <= 9) {
    // T is stored by columns while the codes count by rows: code 6 gives a = 1, b = 2 and so T[7].
    const int a = (code - 1) / 3, b = (code - 1) % 3;
    return T[a + 3 * b];
  }
  if (code == 10) return (T[0] + T[4] + T[8]) / 3.0;
  if (code == 11) return T[0] + T[4] + T[8];
  return 0.0;
}

// J holds the three components first and then a 3 by 3 block of derivatives, whose diagonal sits
// at 3, 7 and 11. The caller must have asked for derivatives, or these entries are not filled.
double divergence(const double* J) { return J[3] + J[7] + J[11]; }

// Selects the properties that block_values can evaluate many points at a time; the rest go through
// property_at. Requiring RCS or UNR here is what lets block_values treat "not RCS" as UNR.
bool uses_block(const PropertySettings& s) {
  if (!VESPILO.counts.RCS && !VESPILO.counts.UNR) return false;
  return s.family == F::F_RHO || s.family == F::F_GRADRHO || s.family == F::F_LAPLRHO ||
         (s.family == F::F_JB_TRT && s.SUBCODE >= 4000 && s.SUBCODE <= 4011 && s.JCMP >= 0 && s.JCMP <= 2);
}

// SRHO and SRHOB on closed-shell data print a line at every point.
bool prints_per_point(const PropertySettings& s) {
  return (s.family == F::F_SRHO || s.family == F::F_SRHOB) && VESPILO.counts.RCS;
}

// Work arrays for one block of points, allocated once and used again for later blocks. A block
// must not hold more than POINT_BLOCK points.
struct BlockWork {
  std::vector<double> X, Y, Z, RHO, SPIN, TA, TB;
  BlockWork()
      : X(current::POINT_BLOCK), Y(current::POINT_BLOCK), Z(current::POINT_BLOCK),
        RHO(10 * current::POINT_BLOCK), SPIN(10 * current::POINT_BLOCK),
        TA(current::CDT_BLOCK_STRIDE * current::POINT_BLOCK), TB(current::CDT_BLOCK_STRIDE * current::POINT_BLOCK) {}
};

// The block families at np evaluation points; out[p] the value of point p.
void block_values(const PropertySettings& s, BlockWork& w, int np, double* out) {
  if (s.family == F::F_JB_TRT) {
    double co[3] = {s.CO[0], s.CO[1], s.CO[2]};
    current::CDTDR_BLOCK(w.X.data(), w.Y.data(), w.Z.data(), np, w.TA.data(), w.TB.data(), s.METH, co, false);
    for (int p = 0; p < np; ++p) {
      // The tensors lie point after point, with a fixed stride, unlike the density array further
      // down.
      const double* TA = &w.TA[std::size_t(current::CDT_BLOCK_STRIDE) * p];
      const double* TB = &w.TB[std::size_t(current::CDT_BLOCK_STRIDE) * p];
      double S[9];
      // JCMP 1 takes the first tensor, 2 the second and 0 their sum. uses_block has already
      // excluded other values.
      for (int e = 0; e < 9; ++e) S[e] = s.JCMP == 1 ? TA[e] : s.JCMP == 2 ? TB[e] : TA[e] + TB[e];
      // Code 4000 contracts the tensor with the field and takes the length of the result. With B =
      // (0, 0, 1) the vector is S[6], S[7], S[8].
      if (s.SUBCODE == 4000) {
        double J[3];
        for (int j = 0; j < 3; ++j) {
          double sum = 0.0;
          for (int c = 0; c < 3; ++c) sum += S[j + 3 * c] * s.B[c];
          J[j] = sum;
        }
        out[p] = norm3(J);
      } else {
        // Codes 4001 to 4011 become 1 to 11 for component().
        out[p] = component(S, s.SUBCODE - 4000);
      }
    }
    return;
  }
  // The derivative order is no higher than the property needs: 0 for the density, 1 for its
  // gradient, 2 for its Laplacian.
  const int deriv = s.family == F::F_RHO ? 0 : s.family == F::F_GRADRHO ? 1 : 2;
  if (VESPILO.counts.RCS)
    data::RODR_BLOCK(w.X.data(), w.Y.data(), w.Z.data(), np, w.RHO.data(), deriv);
  else
    data::URODRX_BLOCK(w.X.data(), w.Y.data(), w.Z.data(), np, w.RHO.data(), w.SPIN.data(), deriv);
  const double* R = w.RHO.data();
  // R is ordered by quantity, with np values for each, so a shorter block is packed more tightly.
  // With np = 4 the gradient of point 1 is at 5, 9 and 13.
  for (int p = 0; p < np; ++p) {
    if (deriv == 0) {
      out[p] = R[p];
    } else if (deriv == 1) {
      const double g[3] = {R[np + p], R[2 * np + p], R[3 * np + p]};
      out[p] = norm3(g);
    } else {
      // Quantities 4, 5 and 6 are the unmixed second derivatives, whose sum is the Laplacian.
      out[p] = R[4 * np + p] + R[5 * np + p] + R[6 * np + p];
    }
  }
}

}  // namespace

void GRID_XFORM(const PropertySettings& s, const double* P, double* Q) {
  // The shift is applied before the rotation, and swapping them would move the box elsewhere. ROT
  // is stored by columns, so the first row uses ROT[0], ROT[3] and ROT[6].
  const double u[3] = {P[0] + s.TRA[0], P[1] + s.TRA[1], P[2] + s.TRA[2]};
  for (int r = 0; r < 3; ++r) Q[r] = s.ROT[r] * u[0] + s.ROT[r + 3] * u[1] + s.ROT[r + 6] * u[2];
}

// Evaluates the chosen property at one point already transformed by GRID_XFORM. The work arrays
// are local and start at zero, so calls running in parallel do not share them, and a family that
// finds no suitable data yields 0.
double property_at(const PropertySettings& s, const NisTable& nis, const double* q) {
  const double x = q[0], y = q[1], z = q[2];
  const bool rcs = VESPILO.counts.RCS, unr = VESPILO.counts.UNR;
  double D[20] = {}, Ds[20] = {}, T[36] = {}, TA[36] = {}, TB[36] = {}, J[12] = {}, E3[12] = {};
  // CO and B are copied so that the routines given co or b work on this call's own arrays and not
  // on the settings shared by all points.
  double co[3] = {s.CO[0], s.CO[1], s.CO[2]};
  double b[3] = {s.B[0], s.B[1], s.B[2]};
  const double* B = s.B.data();
  const double* RI = s.RI.data();
  const int sub = s.SUBCODE;
  double v = 0.0;
  // Fills D from closed-shell data, or D and Ds from open-shell data, up to the given derivative
  // order. It returns false when neither kind is loaded, and the callers then leave v at 0.
  auto density = [&](int order, bool strong) {
    if (rcs) {
      if (strong) data::RODRB(x, y, z, D, order);
      else data::RODR(x, y, z, D, order);
      return true;
    }
    if (unr) {
      if (strong) data::URODRB(x, y, z, D, Ds, order);
      else data::URODRX(x, y, z, D, Ds, order);
      return true;
    }
    return false;
  };
  switch (s.family) {
    case F::NONE: break;
    case F::F_NIES:
    // The table must have been through prepare_near_nis first, which VELMORIN_MAIN does before the
    // loop.
    case F::F_NIMS: v = NEAR_NIS(nis, q, sub, s.DELTA); break;
    case F::F_NCI: {
      double sl2r = 0.0;
      if (rcs) v = data::NCI(x, y, z, sl2r);
      else if (unr) v = data::UNCI(x, y, z, sl2r);
      break;
    }
    case F::F_RHO:
    case F::F_RHOB:
      if (density(0, s.family == F::F_RHOB)) v = D[0];
      break;
    case F::F_SRHO:
    case F::F_SRHOB:
      if (unr) {
        if (s.family == F::F_SRHOB) data::URODRB(x, y, z, D, Ds, 0);
        else data::URODRX(x, y, z, D, Ds, 0);
        v = Ds[0];
      } else if (rcs) {
        // This message is the reason such a run is sent through the serial loop. The point's value
        // stays 0.
        rt::lprint(" spin density not available for RCS ");
      }
      break;
    case F::F_GRADRHO:
    case F::F_GRADRHOB:
      if (density(1, s.family == F::F_GRADRHOB)) v = norm3(D + 1);
      break;
    case F::F_LAPLRHO:
    case F::F_LAPLRHOB:
      if (density(2, s.family == F::F_LAPLRHOB)) v = D[4] + D[5] + D[6];
      break;
    case F::F_GRADRHON:
      if (rcs) {
        data::JBDRNUM(x, y, z, D, s.NPTS);
        v = norm3(D + 1);
      } else if (unr) {
        rt::lprint("num. grad rho not available for open shell");
        rt::stop(1);
      }
      break;
    case F::F_RHOE:
      current::ROEDR(x, y, z, E3, false);
      // The component code counts from 1, so it must be at least 1 here.
      v = E3[sub - 1];
      break;
    case F::F_RHOBP:
      data::JL0DRMO(x, y, z, E3, false);
      v = E3[sub - 1];
      break;
    case F::F_RHO11: v = current::RODR11(x, y, z, D, B, s.METH, co, 0); break;
    case F::F_GRADRHO11:
      current::RODR11(x, y, z, D, B, s.METH, co, 1);
      v = norm3(D + 1);
      break;
    case F::F_LAPLRHO11:
      current::RODR11(x, y, z, D, B, s.METH, co, 2);
      v = D[4] + D[5] + D[6];
      break;
    case F::F_GRADRHO11N:
      current::RODR11N(x, y, z, D, B, s.METH, co, s.NPTS);
      v = norm3(D + 1);
      break;
    // The sign of the code is a flag for the square root at the end, so the routine receives only
    // its magnitude.
    case F::F_ACID: v = current::AACID(x, y, z, s.JCMP, s.METH, co, std::abs(sub)); break;
    case F::F_ORD:
      v = current::ORDDR(x, y, z);
      if (s.SCALAR_UNIT == "cgs") v = data::SPECROT(v, s.FREQ, 1, false, s.MOLWT);
      break;
    case F::F_JB_TRT:
      // Codes below 4000, negative ones included, are scalars. 4000 is the length of the current,
      // 4001 to 4011 are tensor components, and anything above leaves 0.
      if (sub < 4000) {
        v = current::OJSCAL(x, y, z, s.JCMP, s.METH, co, std::abs(sub));
      } else if (sub == 4000) {
        current::JBDR(x, y, z, J, B, s.JCMP, s.METH, co, false);
        v = norm3(J);
      } else if (sub <= 4011) {
        current::CDTDR(x, y, z, TA, TB, s.METH, co, false);
        if (s.JCMP >= 0 && s.JCMP <= 2) {
          double S[9];
          for (int e = 0; e < 9; ++e) S[e] = s.JCMP == 1 ? TA[e] : s.JCMP == 2 ? TB[e] : TA[e] + TB[e];
          v = component(S, sub - 4000);
        }
      }
      break;
    case F::F_AVT: v = current::AAVT(x, y, z, s.JCMP, s.METH, co, std::abs(sub)); break;
    case F::F_TVCD: v = current::OVSCAL(x, y, z, s.JCMP, s.METH, co, std::abs(sub)); break;
    case F::F_MO: v = current::MODR(x, y, z); break;
    case F::F_DENFOR: v = current::FDENDR(x, y, z, J, s.JCMP, s.METH, co, true); break;
    case F::F_DIVJB:
      // The final true goes with the divergence, which reads the derivative entries of J. The
      // length of the current, under code 4000, passes false and reads the first three only.
      current::JBDR(x, y, z, J, B, s.JCMP, s.METH, co, true);
      v = divergence(J);
      break;
    case F::F_DIVJN:
      current::JBDRN(x, y, z, J, B, s.JCMP, s.METH, co, s.NPTS);
      v = divergence(J);
      break;
    case F::F_CONTEQ:
      current::JEDR(x, y, z, J, s.E.data(), true);
      current::ROEDR(x, y, z, E3, false);
      // Adds the divergence of the current to the product of the three E3 values with the field E,
      // giving the residual of the continuity equation.
      v = divergence(J) + E3[0] * s.E[0] + E3[1] * s.E[1] + E3[2] * s.E[2];
      break;
    case F::F_DVSOCC:
      data::UJSPCDR(x, y, z, T, J, b, true);
      v = divergence(J);
      break;
    case F::F_DVNC:
      if (rcs) {
        data::JNLDR(x, y, z, T, J, b, true);
        v = divergence(J);
      } else if (unr) {
        data::UJNLDR(x, y, z, T, J, b, true);
        v = divergence(J);
      }
      break;
    // From here on the tensor families share one pattern: fill T, then let component() pick the
    // entry. A code outside 1 to 11 gives 0.
    case F::F_arR: current::ArRDR(x, y, z, T, RI, false); v = component(T, sub); break;
    case F::F_apR: current::ApRDR(x, y, z, T, false); v = component(T, sub); break;
    case F::F_arP: current::ArPDR(x, y, z, T, RI, false); v = component(T, sub); break;
    case F::F_apP: current::ApPDR(x, y, z, T, false); v = component(T, sub); break;
    case F::F_krL: current::KrLDR(x, y, z, T, RI, false); v = component(T, sub); break;
    case F::F_kpL: current::KpLDR(x, y, z, T, false); v = component(T, sub); break;
    case F::F_klR: current::KlRDR(x, y, z, T, RI, false); v = component(T, sub); break;
    case F::F_klP: current::KlPDR(x, y, z, T, RI, false); v = component(T, sub); break;
    case F::F_ANAJE: current::ANAJEDR(x, y, z, RI, T); v = component(T, sub); break;
    case F::F_ANAJB: current::ANAJBDR(x, y, z, s.METH, RI, T); v = component(T, sub); break;
    case F::F_ENSD: current::AeRDR(x, y, z, T, RI, false); v = component(T, sub); break;
    case F::F_MSD: v = current::MSDDR(x, y, z, RI, s.MSD_A, s.MSD_B, s.JCMP, s.METH, co); break;
  }
  // A negative code asks for the square root. If v is negative the result is NaN, which the
  // accounting step later stores as 0.
  if (sub < 0) v = std::sqrt(v);
  return v;
}

const Grid& run_grid() { return RUN_GRID; }
const PropertySettings& run_settings() { return RUN_SETTINGS; }

int VELMORIN_MAIN(int argc, char** argv, std::istream& in) {
  PropertySettings& s = RUN_SETTINGS;
  Grid& g = RUN_GRID;
  NisTable& nis = RUN_NIS;
  // The globals are reset before the options are read, so a second run in the same process starts
  // from defaults.
  s = PropertySettings{};
  g = Grid{};
  nis = NisTable{};

  rt::lprint("******************************");
  rt::lprint("*       V E L M O R I N      *");
  rt::lprint("******************************");
  rt::lprint("Versione: Apr 16, 2023 - 18:55");
  const double c = 137.035999084;
  // With c = 137.036 the factor is about 53.25. Only the F_MSD integral uses it.
  const double PPM_SCALE = 1e6 / (c * c);
  VELMORIN_OPT(argc, argv, s, nis);

  const bool external = !s.EXT_GRID_NAME.empty();
  // The title's length is checked before the grid is computed, so a long run cannot end in a save
  // that is refused. A loaded grid is exempt because its title comes from the file.
  if (!s.SAVE_GRID_NAME.empty() && !external && rtrim(s.SCALAR_NAME).size() > std::size_t(GRID_TITLE_WIDTH))
    fail("VELMORIN: the title \"" + rtrim(s.SCALAR_NAME) + "\" is longer than the " +
         std::to_string(GRID_TITLE_WIDTH) + " characters a grid file holds: -svcb cannot save it");

  if (external) {
    std::string title;
    read_grid_file(s.EXT_GRID_NAME, g, title);
    // The loaded title replaces the scalar's name and so appears in the later messages and in any
    // saved copy.
    s.SCALAR_NAME = title;
    rt::lprint("Load scalar from file ", rtrim(s.EXT_GRID_NAME));
    rt::lprint("Scalar = ", rtrim(s.SCALAR_NAME));
    rt::fput("(A, I4, A, I4, A, I4)", " dimensione parallelepipedo =", g.NX, " *", g.NY, " *", g.NZ);
  } else {
    g.XMIN = s.XMIN, g.XMAX = s.XMAX, g.YMIN = s.YMIN, g.YMAX = s.YMAX, g.ZMIN = s.ZMIN, g.ZMAX = s.ZMAX;
    g.DELTA = s.DELTA;
    const std::int64_t nx = axis_count(g.XMIN, g.XMAX, g.DELTA), ny = axis_count(g.YMIN, g.YMAX, g.DELTA),
                       nz = axis_count(g.ZMIN, g.ZMAX, g.DELTA);
    // The counts are held in 64 bits, so the size line can show the true values even when they do
    // not fit the grid's int dimensions.
    const bool fits = nx <= INT32_MAX && ny <= INT32_MAX && nz <= INT32_MAX;
    g.NX = fits ? int(nx) : 0, g.NY = fits ? int(ny) : 0, g.NZ = fits ? int(nz) : 0;
    rt::fput("(A, I4, A, I4, A, I4)", " dimensione parallelepipedo =", nx, " *", ny, " *", nz);
    if (!fits) not_allocated();
    // A grid beyond the machine's memory is refused before it is asked for.
    const long double points = (long double)(nx) * (long double)(ny) * (long double)(nz);
    const long double memory = (long double)(sysconf(_SC_PHYS_PAGES)) * (long double)(sysconf(_SC_PAGESIZE));
    // Each value takes 8 bytes, so 1000 points a side need 8e9 bytes. If the memory product is not
    // positive, the limit falls back to INT64_MAX.
    if (points * 8.0L > (memory > 0 ? memory : (long double)(INT64_MAX))) not_allocated();
    try {
      g.SCALAR_GRID.assign(std::size_t(nx * ny * nz), 0.0);
    } catch (const std::exception&) {
      not_allocated();
    }
  }
  const std::int64_t n = g.points();
  if (s.family == F::F_NIES || s.family == F::F_NIMS) prepare_near_nis(nis, g.DELTA);

  std::fputs(" Cube generation[==============================]\n", stdout);
  std::fputs("                [", stdout);

  // Coordinates by repeated addition of the step.
  std::vector<double> xs(std::size_t(g.NX)), ys(std::size_t(g.NY)), zs(std::size_t(g.NZ));
  // Repeated addition can differ in the last bits from lo + i * DELTA, so replacing it would shift
  // the points and the printed results slightly.
  auto axis = [&g](std::vector<double>& v, double lo) {
    double x = lo;
    for (double& e : v) {
      e = x;
      x += g.DELTA;
    }
  };
  axis(xs, g.XMIN);
  axis(ys, g.YMIN);
  axis(zs, g.ZMIN);
  const std::int64_t nyz = std::int64_t(g.NY) * g.NZ;
  // Turns a loop index into the storage position. With NY = 3 and NZ = 4, l = 17 gives i = 1, j =
  // 1, k = 1, since 12 + 4 + 1 = 17.
  auto slot = [&](std::int64_t l) {
    const int i = int(l / nyz), j = int((l / g.NZ) % g.NY), k = int(l % g.NZ);
    return g.at(i, j, k);
  };
  auto eval_point = [&](std::int64_t l, double* q) {
    const int i = int(l / nyz), j = int((l / g.NZ) % g.NY), k = int(l % g.NZ);
    const double P[3] = {xs[std::size_t(i)], ys[std::size_t(j)], zs[std::size_t(k)]};
    GRID_XFORM(s, P, q);
  };

  CubeStats st;
  std::int64_t counted = 0, last_mark = 0;
  auto account = [&](std::int64_t l) {
    double& v = g.SCALAR_GRID[slot(l)];
    // The extremes are taken before NaN is replaced: a NaN fails both comparisons and leaves them
    // alone, whereas the 0 put in its place could become a false minimum or maximum.
    if (v < st.CUBE_MIN) st.CUBE_MIN = v;
    if (v > st.CUBE_MAX) st.CUBE_MAX = v;
    if (std::isnan(v)) v = 0.0;
    st.CUBE_SUM += v;
    ++counted;
    // The bar has 30 places. With n = 60 a mark appears at every second point; with n = 10 the
    // count jumps by 3 each time but still prints one mark a point.
    const std::int64_t m = (30 * counted) / n;
    if (m != last_mark) {
      std::fputc('+', stdout);
      last_mark = m;
    }
  };

  if (external) {
    // A loaded grid is not evaluated, only run through the same statistics.
    for (std::int64_t l = 0; l < n; ++l) account(l);
  } else if (prints_per_point(s)) {
    // Its lines and the marks interleave as a serial loop prints them.
    current::point_loop(
        n,
        [&](std::int64_t l) {
          double q[3];
          eval_point(l, q);
          g.SCALAR_GRID[slot(l)] = property_at(s, nis, q);
          account(l);
        },
        current::Order::Serial);
  } else {
    const bool block = uses_block(s);
    // Blocks may run on several threads. Each one writes only the slots of its own points and
    // leaves the statistics alone, so no lock is needed.
    current::point_blocks(n, [&](std::int64_t first, int count) {
      // One set of work arrays for each thread, kept from block to block.
      thread_local BlockWork w;
      if (block) {
        double q[3];
        for (int p = 0; p < count; ++p) {
          eval_point(first + p, q);
          w.X[std::size_t(p)] = q[0], w.Y[std::size_t(p)] = q[1], w.Z[std::size_t(p)] = q[2];
        }
        double out[current::POINT_BLOCK];
        block_values(s, w, count, out);
        for (int p = 0; p < count; ++p) g.SCALAR_GRID[slot(first + p)] = out[p];
      } else {
        for (int p = 0; p < count; ++p) {
          double q[3];
          eval_point(first + p, q);
          g.SCALAR_GRID[slot(first + p)] = property_at(s, nis, q);
        }
      }
    });
    // The sum is taken afterwards in index order, so its rounding does not depend on how the
    // threads shared the blocks.
    for (std::int64_t l = 0; l < n; ++l) account(l);
  }
  std::fputs("]\n", stdout);

  // NaN values have already become 0, so this catches infinite values and a sum that overflows. It
  // comes before the save, so a failed run writes no copy.
  if (!std::isfinite(st.CUBE_SUM))
    fail("VELMORIN: the integral of " + rtrim(s.SCALAR_NAME) + " is not finite");

  if (!s.SAVE_GRID_NAME.empty()) {
    write_grid_file(s.SAVE_GRID_NAME, g, s.SCALAR_NAME);
    rt::lprint("Cubo salvato su ", rtrim(s.SAVE_GRID_NAME));
  }
  // The sum times the volume of one grid cell approximates the integral.
  const double d3 = g.DELTA * g.DELTA * g.DELTA;
  if (s.family != F::F_MSD)
    rt::fput("(A, ES13.5, 1X, A)", " integrale .... =", st.CUBE_SUM * d3, s.SCALAR_UNIT);
  else
    rt::fput("(A, ES13.5, 1X, A)", " integrale .... =", st.CUBE_SUM * PPM_SCALE * d3, "ppm");

  // The menu works on the finished grid and its statistics, and the loaded data are released only
  // after it returns.
  VELMORIN_MENU(s, g, st, in);

  data::SCARICA();
  return 0;
}

int velmorin_main(int argc, char** argv) { return VELMORIN_MAIN(argc, argv, std::cin); }

}  // namespace karvo::velmorin

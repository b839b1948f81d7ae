/*
 * Searches a box for stagnation points, where the current density vanishes, by Newton-Raphson
 * walks from a regular grid of starts. Fai_GS checks the input, sets the rotation to the field
 * frame, and runs the walks in parallel chunks, each into its own slot. The slots are then taken
 * one by one in start order, and accept classifies each new point and stores it in GS_ARRAYS. Walk
 * nodes and the box are in the field frame, while kernels and stored points use the molecular
 * frame.
 */
#include "analysis/graph/fai_gs.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "analysis/current/jbdr.h"
#include "analysis/current/jdrb.h"
#include "analysis/current/pointloop.h"
#include "analysis/data/density.h"
#include "analysis/data/geometry.h"
#include "analysis/data/linalg.h"
#include "analysis/data/spincur.h"
#include "analysis/data/strongfield.h"
#include "analysis/data/vespilo.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graph/gs_classify.h"
#include "analysis/graph/gs_field.h"
#include "analysis/graph/gs_file.h"
#include "analysis/graph/gs_names.h"
#include "analysis/graphics/prim3d.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::graph {

namespace {

const std::string DASHES = "+" + std::string(54, '-');
// Density floor: a start at or below it is not walked, and a walk that falls below it is given up.
constexpr double RHO_MIN = 1e-6;
// Widens both the box limits and the grid count, so that rounding does not lose a node on the
// upper face.
constexpr double SLACK = 1e-6;
// Absolute bound on the determinant of a Newton step, not scaled by the size of the Jacobian.
constexpr double SINGULAR = 2.22e-16;

[[noreturn]] void refuse(const std::string& msg, int code = 1) {
  rt::lprint(msg);
  rt::stop(code);
}

// Gives DUE_D back its entry value however the search ends.
class DueDGuard {
 public:
  // Covers the module's own flag. The walks switch only their thread's value, through DueDWalk,
  // which restores itself.
  DueDGuard() : saved_(data::VESPILO.params.DUE_D) {}
  ~DueDGuard() { data::VESPILO.params.DUE_D = saved_; }
  DueDGuard(const DueDGuard&) = delete;
  DueDGuard& operator=(const DueDGuard&) = delete;

 private:
  bool saved_;
};

// The current of NPTSF with its Jacobian, and the density of the start test.
struct Field {
  int nptsf;
  const double* B;
  int jcmp, meth;
  double co[3];
  // Because of this scratch a Field must not be shared between threads; each block of walks copies
  // its own.
  double t36[36];  // spin-current tensor scratch
  // The walk raises this just before evaluating, so a call that stops is counted too.
  long evaluations;  // kernel calls made

  // The mode follows nptsf: 1 or more for a numerical Jacobian, 0 for the analytical one, -1 for
  // the strong field, otherwise the spin current. An installed seam overrides them all. The
  // kernels get copies of the origin and axis, so the members keep their values.
  void current(const double* P, double* J) {
    if (GS_FIELD_SEAM) return GS_FIELD_SEAM->current(P, J);
    if (nptsf >= 1) {
      double c[3] = {co[0], co[1], co[2]};
      current::JBDRN(P[0], P[1], P[2], J, B, jcmp, meth, c, nptsf);
    } else if (nptsf == 0) {
      double c[3] = {co[0], co[1], co[2]};
      current::JBDR(P[0], P[1], P[2], J, B, jcmp, meth, c, true);
    } else if (nptsf == -1) {
      current::JDRB(P[0], P[1], P[2], J, jcmp, meth, true);
    } else {
      double q[3] = {B[0], B[1], B[2]};
      data::UJSDRDM(P[0], P[1], P[2], t36, J, q, true);
    }
  }

  double density(const double* P) {
    if (GS_FIELD_SEAM) return GS_FIELD_SEAM->density(P);
    double w[1];
    if (nptsf >= 0) return data::RODR(P[0], P[1], P[2], w, 0);
    if (nptsf == -1) return data::RODRB(P[0], P[1], P[2], w, 0);
    double rho[1], spin[1];
    data::URODRX(P[0], P[1], P[2], rho, spin, 0);
    // Spin density can be negative, and the caller tests against a positive floor, so its
    // magnitude is returned.
    return std::fabs(spin[0]);
  }
};

// Counted in floating point: a wide box or a tiny step gives counts that no
// integer holds.  Not finite when the box or the step is not.
double grid_count(double low, double up, double h) {
  // Counts both ends: 0 to 1 in steps of 0.25 gives 1.250001 / 0.25 = 5.000004, cut to 5 nodes. A
  // negative count becomes 0, while NaN is passed on so that the caller's limit test rejects it.
  const double n = std::trunc((up - low + SLACK + h) / h);
  return n > 0 ? n : std::isnan(n) ? n : 0.0;
}

void parameter_block(int NMAX, double HX, double HY, double HZ, const double* B, int JCMP, int METH, const double* CO, double THR,
                     int MAXIT, double DMIN, int VERB, int NPTSF, double EPS_GAU) {
  rt::fput("(A)", "+--------- MODULO GRASTA: 19 Feb 2023 - 19:26 ---------");
  rt::fput("(A,I5)", "| Max number of stagnation points...", NMAX);
  rt::fput("(A,I5)", "| Max number of N-R iterations......", MAXIT);
  rt::fput("(A,E9.2)", "| Minimum N-R threshold.............", THR);
  // An NPTSF below -2 is stopped here, after the first lines are printed. Field relies on this,
  // since it takes anything below -1 as the spin current.
  if (NPTSF >= 1)
    rt::fput("(A,I3)", "| Numerical Jacobian................", NPTSF);
  else if (NPTSF == 0)
    rt::fput("(A)", "| Analytical Jacobian...............");
  else if (NPTSF == -1)
    rt::fput("(A)", "| Strong B Current Density..........");
  else if (NPTSF == -2)
    rt::fput("(A)", "| Spin Current Density..............");
  else
    refuse("NPTSF value not permitted");
  if (NPTSF >= -1) {
    rt::fput("(A,3F9.3)", "| Magnetic filed B..................", B[0], B[1], B[2]);
    rt::fput("(2A)", "| Methods...........................", gs_meth_name(METH));
    rt::fput("(A,3F9.3)", "| Common Origin.....................", CO[0], CO[1], CO[2]);
    if (NPTSF >= 0) rt::fput("(2A)", "| J Components......................", gs_jcmp_name(JCMP));
  } else {
    rt::fput("(A,3F9.3)", "| quantization axis.................", B[0], B[1], B[2]);
  }
  rt::fput("(A,E9.2)", "| x exploration step................", HX);
  rt::fput("(A,E9.2)", "| y exploration step................", HY);
  rt::fput("(A,E9.2)", "| z exploration step................", HZ);
  rt::fput("(A,E9.2)", "| Minimum distance among SG-points..", DMIN);
  rt::fput("(2A)", "| Verbose printing..................", gs_verb_name(VERB));
  rt::fput("(A,E9.2)", "| EPS_GAU...........................", EPS_GAU);
  if (data::VESPILO.params.DUE_D) rt::fput("(A)", "| 2D option turned on");
}

void draw_at(double x, double y, double z, int code, double value) {
  const double v[3] = {x, y, z};
  double p[3];
  data::ROTVEC(v, p);
  graphics::PRIM3D(p[0], p[1], p[2], code, value);
}

void draw_box(const double* LOW, const double* UP, const double* B) {
  const double cx[5] = {LOW[0], UP[0], UP[0], LOW[0], LOW[0]};
  const double cy[5] = {LOW[1], LOW[1], UP[1], UP[1], LOW[1]};
  const int code[5] = {0, 1, 2, 1, 2};
  // Each face is a closed outline of five corners; the loop after it joins the two faces along the
  // four z' edges.
  for (double z : {LOW[2], UP[2]})
    for (int k = 0; k < 5; ++k) draw_at(cx[k], cy[k], z, code[k], k == 0 ? 0.0 : 2.0);
  for (int k = 0; k < 4; ++k) {
    draw_at(cx[k], cy[k], LOW[2], 0, 0.0);
    draw_at(cx[k], cy[k], UP[2], 3, 2.0);
  }
  graphics::PRIM3D(0.0, 0.0, 0.0, 0, 0.0);
  // B is already in the molecular frame, so it goes to PRIM3D directly, unlike the box corners,
  // which draw_at rotates.
  graphics::PRIM3D(2.4 * B[0], 2.4 * B[1], 2.4 * B[2], 3, 8.0);
  graphics::PRIM3D(3.0 * B[0], 3.0 * B[1], 3.0 * B[2], 3, 3.0);
}

// J and its Jacobian at the molecular point P, small components zeroed; J'
// and M' in the field frame.
struct Eval {
  // Entries 0 to 2 are the vector and 3 to 11 its Jacobian, column by column.
  double J[12];
  double jac[9];  // dJi/dxj at i + 3 j, molecular frame
  double Jf[3];
  double Mf[9];
};

void evaluate(Field& f, const double* P, double EPS_GAU, Eval& e) {
  f.current(P, e.J);
  // Zeroing comes before the copy and the rotations, so jac, Jf and Mf are all built from the
  // cleaned values. A NaN fails the comparison and stays.
  for (double& v : e.J)
    if (std::fabs(v) <= EPS_GAU) v = 0.0;
  for (int k = 0; k < 9; ++k) e.jac[k] = e.J[3 + k];
  data::ROTVECI(e.J, e.Jf);
  data::ROTMAT(e.jac, e.Mf);
}

// Stores the converged point P unless one within DMIN is held.  True when
// the arrays are full afterwards.
bool accept(const double* P, const Eval& e, int NMAX, double EPS_RANK, const double* B,
            double DMIN, int VERB) {
  // The first of two close points wins, so the result depends on the order in which points are
  // offered.
  if (!gs_point_near(P, DMIN)) {
    // Columns count from 1. The search ends as soon as accept reports full, so k does not pass
    // NMAX.
    const int k = ++GS_ARRAYS.NGS;
    for (int c = 0; c < 3; ++c) GS_REAL(c + 1, k) = P[c];
    const double curl = gs_curl_b(e.jac, B);
    double W1, W2, W3, V[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    int status = 0;
    const bool complex = data::EIGSYM3(e.jac, W1, W2, W3, true, V, status) == 1;
    if (!complex) {
      double D[9] = {W1, 0, 0, 0, W2, 0, 0, 0, W3};
      // Sorts the eigenvalues on the diagonal of D together with their vectors in V, so the pairs
      // stay matched.
      data::EIGSORT(D, V, 3, 3);
      W1 = D[0], W2 = D[4], W3 = D[8];
    } else {
      // For a complex pair only the first three entries of V are kept; the rest are stored as
      // zero.
      for (int r = 3; r < 9; ++r) V[r] = 0.0;
    }
    GS_REAL(4, k) = W1, GS_REAL(5, k) = W2, GS_REAL(6, k) = W3;
    for (int r = 0; r < 9; ++r) GS_VEC(r + 1, k) = V[r];
    const GsClass c = GS_POINT_CLASS(W1, W2, W3, complex, EPS_RANK, curl);
    GS_INT(1, k) = c.code;
    GS_INT(2, k) = std::abs(status);
    if (VERB != 0) {
      const std::string line = gs_listing_line(c, complex, std::abs(status), P, W1, W2, W3);
      std::fwrite(line.data(), 1, line.size(), stdout);
    }
  }
  return GS_ARRAYS.NGS >= NMAX;
}

// Determinant of the 3x3 matrix of columns c0, c1, c2.
double det3(const double* c0, const double* c1, const double* c2) {
  // Expands along the first row; the arguments are columns, which lets the caller swap one for J'
  // in Cramer's rule.
  return c0[0] * (c1[1] * c2[2] - c1[2] * c2[1]) - c1[0] * (c0[1] * c2[2] - c0[2] * c2[1]) +
         c2[0] * (c0[1] * c1[2] - c0[2] * c1[1]);
}

// False for NaN, so a step that yields NaN counts as leaving the box and ends the walk.
bool inside(double v, double low, double up) { return v >= low - SLACK && v <= up + SLACK; }

}  // namespace

// B and METH are also outputs: the strong-field mode overwrites both. Unusable parameters stop
// with code 1, data that is not loaded with code 2.
void Fai_GS(int NMAX, double EPS_RANK, const double* LOW, const double* UP, double HX, double HY,
            double HZ, double* B, int JCMP, int& METH, const double* CO, double THR, int MAXIT,
            double DMIN, int VERB, int NPTSF, double EPS_GAU) {
  auto& V = data::VESPILO;
  if (NPTSF == -1) {
    const auto& bs = V.mos.B_STRONG;
    const double len = std::sqrt(bs[0] * bs[0] + bs[1] * bs[1] + bs[2] * bs[2]);
    // The negated test also catches a NaN length. A field of (0, 3, 4) has length 5 and becomes
    // the direction (0, 0.6, 0.8).
    if (!(len > 0.0) || !std::isfinite(len))
      refuse("Fai_GS: campo magnetico forte nullo o non finito");
    for (int c = 0; c < 3; ++c) B[c] = bs[c] / len;
    METH = 0;
  }
  // Reset before the remaining checks, so a refusal there leaves no points from an earlier search.
  GS_ARRAYS.NGS = 0;
  parameter_block(NMAX, HX, HY, HZ, B, JCMP, METH, CO, THR, MAXIT, DMIN, VERB, NPTSF,
                  EPS_GAU);
  if (NMAX < 1) refuse("Fai_GS: numero massimo di punti minore di 1: " + std::to_string(NMAX));
  if (HX == 0.0 || HY == 0.0 || HZ == 0.0) refuse("Fai_GS: passo di esplorazione nullo");
  if (JCMP == 2 && METH == 2) refuse("Fai_GS: componente=DIA metodo=DZ2 non possibile");

  DueDGuard due_d;
  // A proper search needs the whole vector to vanish. Otherwise a zero of the two in-plane
  // components is enough, and the walk skips its second stage.
  const bool proper = !V.params.DUE_D && !(JCMP == 2 && METH != 1);
  rt::fput("(A)", proper ? "| Stagnation Graph" : "| pseudo-SG");
  if (!V.switches.LOADED) refuse("Fai_GS: dati per uso vespilo non caricati", 2);

  const double fz = grid_count(LOW[2], UP[2], HZ), fx = grid_count(LOW[0], UP[0], HX),
               fy = grid_count(LOW[1], UP[1], HY), starts = fz * fx * fy;
  // Written as a negation so that a NaN product is refused as well.
  if (!(starts <= double(GS_MAX_STARTS))) {
    rt::lprint("Fai_GS: the box holds too many start points:", starts, "at most", GS_MAX_STARTS);
    rt::stop(1);
  }
  // Leaves after all checks, but before anything is allocated or drawn.
  if (GS_COUNT_ONLY) return;

  Alloca_GS(NMAX);
  // The rotation follows B, so this comes after the strong-field mode has replaced B and before
  // the box is drawn or a walk starts.
  data::DCs2RxRz(B[0], B[1], B[2]);
  rt::fput("(A,3F9.3)", "| Lower parallelepiped vertex.......", LOW[0], LOW[1], LOW[2]);
  rt::fput("(A,3F9.3)", "| Upper parallelepiped vertex.......", UP[0], UP[1], UP[2]);
  if (VERB == 1) {
    const std::string h = gs_listing_header();
    std::fwrite(h.data(), 1, h.size(), stdout);
  } else if (VERB > 1) {
    draw_box(LOW, UP, B);
  }

  auto out_xy = [&](const double* r) {
    return !inside(r[0], LOW[0], UP[0]) || !inside(r[1], LOW[1], UP[1]);
  };
  auto out_box = [&](const double* r) { return out_xy(r) || !inside(r[2], LOW[2], UP[2]); };

  // The walk from the field-frame node r; true when it converged at the
  // molecular point P, the last evaluation in e.  DUE_D is the walk's own:
  // on in the plane, off for the whole vector.  Print-level-2 lines go to
  // lines.
  auto walk = [&](Field& field, Eval& e, double* r, double* P, std::string& lines) {
    auto iteration_line = [&](int it, const double* q, double n) {
      // Text is collected, not printed, because walks run at the same time. Coordinates appear as
      // z', x', y', the nesting order of the starts.
      if (VERB == 2) lines += rt::ff("(I3,3F10.4,E10.3)", it, q[2], q[0], q[1], n);
    };
    data::ROTVEC(r, P);
    if (!(field.density(P) > RHO_MIN)) return false;
    data::DueDWalk due_d(true);
    if (MAXIT <= 0 || out_xy(r)) return false;

    int it = 0;
    bool converged = false, stage_two = false;
    for (;;) {  // in the plane z' = constant
      data::ROTVEC(r, P);
      // The start point itself has just passed the density test.
      if (it > 0 && field.density(P) < RHO_MIN) break;
      ++field.evaluations;
      evaluate(field, P, EPS_GAU, e);
      const double n = std::hypot(e.Jf[0], e.Jf[1]);
      iteration_line(it, r, n);
      // Tested before the determinant, so a zero of the current with a singular Jacobian still
      // counts as converged.
      if (n <= THR) {
        if (!proper) {
          converged = true;
          break;
        }
        due_d.set(false);
        // The switch of stage costs one iteration, as the same node is evaluated again with DUE_D
        // off. A proper search therefore needs MAXIT of at least 2: with 1, it becomes 1 and stage
        // two never starts.
        ++it;
        stage_two = it < MAXIT && !out_box(r);
        break;
      }
      const double* M = e.Mf;
      // Mf is stored by columns, so M[3] is dJ'x/dy' and M[1] is dJ'y/dx'.
      const double d = M[0] * M[4] - M[3] * M[1];
      if (std::fabs(d) <= SINGULAR) break;
      // Solves the 2x2 system for the step. With a diagonal of 2 and 4, zeros elsewhere and J' =
      // (1, 2), d is 8 and both coordinates drop by 0.5.
      r[0] -= (M[4] * e.Jf[0] - M[3] * e.Jf[1]) / d;
      r[1] -= (M[0] * e.Jf[1] - M[1] * e.Jf[0]) / d;
      ++it;
      if (it >= MAXIT || out_xy(r)) break;
    }
    while (stage_two) {  // the whole vector; M' d = J' by Cramer's rule
      data::ROTVEC(r, P);
      if (field.density(P) < RHO_MIN) break;
      ++field.evaluations;
      evaluate(field, P, EPS_GAU, e);
      const double* Jf = e.Jf;
      const double n = std::sqrt(Jf[0] * Jf[0] + Jf[1] * Jf[1] + Jf[2] * Jf[2]);
      iteration_line(it, r, n);
      if (n <= THR) {
        converged = true;
        break;
      }
      const double* c0 = e.Mf;
      const double* c1 = e.Mf + 3;
      const double* c2 = e.Mf + 6;
      const double det = det3(c0, c1, c2);
      if (std::fabs(det) <= SINGULAR) break;
      const double d0 = det3(Jf, c1, c2) / det, d1 = det3(c0, Jf, c2) / det,
                   d2 = det3(c0, c1, Jf) / det;
      r[0] -= d0, r[1] -= d1, r[2] -= d2;
      ++it;
      // z' can move in this stage, so all three axes are checked. The node reached by the last
      // allowed step is not evaluated.
      if (it >= MAXIT || out_box(r)) break;
    }
    return converged;
  };

  // The starts: z' outermost, then x', y'; each axis stepped by addition.
  const int nz = int(fz), nx = int(fx), ny = int(fy);
  std::vector<double> gx(nx), gy(ny), gz(nz);
  for (int i = 0; i < nx; ++i) gx[i] = i == 0 ? LOW[0] : gx[i - 1] + HX;
  for (int j = 0; j < ny; ++j) gy[j] = j == 0 ? LOW[1] : gy[j - 1] + HY;
  for (int k = 0; k < nz; ++k) gz[k] = k == 0 ? LOW[2] : gz[k - 1] + HZ;
  const std::int64_t nstart = std::int64_t(nz) * nx * ny;

  // Each walk writes its own slot, on every core; the points are then taken
  // in start order, so that which of two close points is kept, the listing
  // and any stop are the serial search's.
  struct Slot {
    bool converged = false;
    // accept reads only jac from an Eval, so these nine values are enough to rebuild one in take.
    double P[3], jac[9];
    std::string lines;
    // Carries an exception out of the walk's thread; take rethrows it when this start's turn
    // comes.
    std::exception_ptr stop;
  };
  Field proto{NPTSF, B, JCMP, METH, {CO[0], CO[1], CO[2]}, {}, 0};
  auto run = [&](Field& field, Eval& e, std::int64_t s, Slot& sl) {
    try {
      // Undoes s = (k * nx + i) * ny + j. With nx = 3 and ny = 4, s = 17 gives k = 1, i = 4 % 3 =
      // 1 and j = 1.
      const std::int64_t k = s / (std::int64_t(nx) * ny), i = s / ny % nx, j = s % ny;
      double r[3] = {gx[i], gy[j], gz[k]};
      sl.converged = walk(field, e, r, sl.P, sl.lines);
      if (sl.converged)
        for (int c = 0; c < 9; ++c) sl.jac[c] = e.jac[c];
    } catch (...) {
      sl.stop = std::current_exception();
    }
  };
  auto take = [&](Slot& sl) {
    // Lines go out before the rethrow, so the iterations leading up to a stop are still shown.
    std::fwrite(sl.lines.data(), 1, sl.lines.size(), stdout);
    if (sl.stop) std::rethrow_exception(sl.stop);
    if (!sl.converged) return false;
    Eval e;
    for (int c = 0; c < 9; ++c) e.jac[c] = sl.jac[c];
    if (!accept(sl.P, e, NMAX, EPS_RANK, B, DMIN, VERB)) return false;
    rt::lprint("| Grafo di Stagnazione pieno");
    rt::lprint(DASHES);
    // True ends the whole search, so the closing count of points is not printed when the arrays
    // are full.
    return true;
  };

  // Up to the first walk that calls the kernel, one at a time: a refusal
  // that does not depend on the point prints once.
  std::int64_t s0 = 0;
  {
    Field field = proto;
    Eval e;
    while (s0 < nstart && field.evaluations == 0) {
      Slot sl;
      // s0 moves past each start taken here, so the chunks below begin at the first one not yet
      // walked.
      run(field, e, s0++, sl);
      if (take(sl)) return;
    }
  }
  // Bounds the slots held at once, and the walks wasted when the arrays fill up. With s0 = 1 and
  // 20000 starts, the chunks hold 8192, 8192 and 3615.
  constexpr std::int64_t CHUNK = 8192;
  std::vector<Slot> slots;
  const current::Order order = GS_FIELD_SEAM ? current::Order::Serial : current::Order::Any;
  for (std::int64_t c0 = s0; c0 < nstart; c0 += CHUNK) {
    const std::int64_t n = std::min(CHUNK, nstart - c0);
    slots.assign(std::size_t(n), Slot{});
    // Lowest index in the chunk whose walk stopped; n means none so far.
    std::atomic<std::int64_t> first_stop{n};
    current::point_blocks(
        n,
        [&](std::int64_t first, int count) {
          Field field = proto;
          Eval e;
          // Starts beyond a known stop can be skipped, because take rethrows before reaching them.
          // Those below it are still walked, since an even earlier stop or a full table may turn
          // up there.
          for (std::int64_t i = first; i < first + count && i < first_stop.load(); ++i) {
            Slot& sl = slots[std::size_t(i)];
            run(field, e, c0 + i, sl);
            if (sl.stop) {
              std::int64_t was = first_stop.load();
              // Lowers first_stop to i unless another thread has already set a smaller index; a
              // failed exchange reloads was.
              while (i < was && !first_stop.compare_exchange_weak(was, i)) {
              }
              return;
            }
          }
        },
        order);
    for (std::int64_t i = 0; i < n; ++i)
      if (take(slots[std::size_t(i)])) return;
  }
  rt::fput("(A,I6)", "| Number of stagnation points", GS_ARRAYS.NGS);
  rt::fput("(A)", DASHES);
}

}  // namespace karvo::graph

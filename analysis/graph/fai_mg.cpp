#include "analysis/graph/fai_mg.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "analysis/current/efield.h"
#include "analysis/current/jbdr.h"
#include "analysis/current/pointloop.h"
#include "analysis/current/rodr11.h"
#include "analysis/current/scalars.h"
#include "analysis/data/density.h"
#include "analysis/data/linalg.h"
#include "analysis/data/nci.h"
#include "analysis/data/vespilo.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graph/gs_classify.h"
#include "analysis/graph/gs_field.h"
#include "analysis/graph/gs_file.h"
#include "analysis/graph/gs_names.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::graph {

namespace {

const std::string DASHES = "+" + std::string(54, '-');
constexpr double BOX_SLACK = 1e-4;
constexpr double RHO_MIN = 1e-8;
constexpr double T_MIN = 0.001;  // shortest step-search trial tested

[[noreturn]] void refuse(const std::string& msg) {
  rt::lprint(msg);
  rt::stop(1);
}

enum class Field { FRZD, JB, JEP, LAPL, RO11, SRHO, RHO };

Field select_field(bool RO11, bool FRZD, bool JEP, bool JB, bool LAPL, bool SRHO) {
  if (FRZD) return Field::FRZD;
  if (JB) return Field::JB;
  if (JEP) return Field::JEP;
  if (LAPL) return Field::LAPL;
  if (RO11) return Field::RO11;
  if (SRHO) return Field::SRHO;
  return Field::RHO;
}

// The field at one point: F, its Jacobian (dF_i/dx_k at i + 3 k) and, for
// the Halley step, the third derivatives of the density (gauval order).
struct Eval {
  double F[3];
  double J[9];
  double T[10];
};

// Column-major Hessian from the second-derivative block xx, yy, zz, xy, xz,
// yz of a value-and-derivative array, times sign.
void hessian(const double* h, double sign, double* J) {
  const int at[9] = {0, 3, 4, 3, 1, 5, 4, 5, 2};
  for (int k = 0; k < 9; ++k) J[k] = sign * h[at[k]];
}

// Index in the third-derivative block of d3/dxi dxj dxk.
int third_index(int i, int j, int k) {
  int n[3] = {0, 0, 0};
  ++n[i], ++n[j], ++n[k];
  if (n[0] == 3) return 0;
  if (n[1] == 3) return 1;
  if (n[2] == 3) return 2;
  if (n[0] == 2) return n[1] == 1 ? 3 : 4;
  if (n[1] == 2) return n[0] == 1 ? 5 : 6;
  if (n[2] == 2) return n[0] == 1 ? 7 : 8;
  return 9;
}

class Evaluator {
 public:
  Evaluator(Field field, const double* VEC, int JCMP, int METH, const double* CO, double EPS_GAU)
      : field_(field), jcmp_(JCMP), meth_(METH), eps_gau_(EPS_GAU) {
    for (int c = 0; c < 3; ++c) vec_[c] = VEC[c], co_[c] = CO[c];
    rcs_ = data::VESPILO.counts.RCS;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) t3_[i][j][k] = third_index(i, j, k);
  }

  // The density of the drop rule.
  double density(const double* P) {
    if (GS_FIELD_SEAM) return GS_FIELD_SEAM->density(P);
    return rho(P, 0);
  }

  // Kernel calls made, density tests aside.
  long evaluations = 0;

  void evaluate(const double* P, bool halley, Eval& e) {
    ++evaluations;
    if (field_ == Field::SRHO && rcs_) refuse(" Spin density Q not available for RCS ");
    if (GS_FIELD_SEAM) {
      GS_FIELD_SEAM->current(P, buf_);
      split(buf_, e);
      for (double& t : e.T) t = 0.0;
      if (halley && GS_FIELD_SEAM->third) GS_FIELD_SEAM->third(P, e.T);
    } else {
      kernel(P, halley, e);
    }
    if (field_ == Field::JB || field_ == Field::JEP) {
      for (double& v : e.F) zero_small(v);
      for (double& v : e.J) zero_small(v);
    }
  }

  // |F| at P without the Jacobian: the step search of the density gradient
  // and of J^B.
  double modulus(const double* P) {
    ++evaluations;
    double f[3];
    if (GS_FIELD_SEAM) {
      GS_FIELD_SEAM->current(P, buf_);
      for (int c = 0; c < 3; ++c) f[c] = buf_[c];
    } else if (field_ == Field::JB) {
      double co[3] = {co_[0], co_[1], co_[2]};
      current::JBDR(P[0], P[1], P[2], f, vec_, jcmp_, meth_, co, false);
    } else {
      rho(P, 1);
      for (int c = 0; c < 3; ++c) f[c] = w_[1 + c];
    }
    if (field_ == Field::JB)
      for (double& v : f) zero_small(v);
    return std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
  }

  // T(i, j, k) of the last evaluation.
  double third(const Eval& e, int i, int j, int k) const { return e.T[t3_[i][j][k]]; }

 private:
  // The total density (closed shell or unrestricted) to order deriv in w_.
  double rho(const double* P, int deriv) {
    if (rcs_) return data::RODR(P[0], P[1], P[2], w_, deriv);
    data::URODRX(P[0], P[1], P[2], w_, s_, deriv);
    return w_[0];
  }

  void zero_small(double& v) const {
    if (std::fabs(v) <= eps_gau_) v = 0.0;
  }

  // 12 values F, dF/dx, dF/dy, dF/dz into F and J.
  static void split(const double* v, Eval& e) {
    for (int c = 0; c < 3; ++c) e.F[c] = v[c];
    for (int k = 0; k < 9; ++k) e.J[k] = v[3 + k];
  }

  void kernel(const double* P, bool halley, Eval& e) {
    double co[3] = {co_[0], co_[1], co_[2]};
    switch (field_) {
      case Field::FRZD:
        current::FDENDR(P[0], P[1], P[2], buf_, 0, meth_, co, true);
        split(buf_, e);
        return;
      case Field::JB:
        current::JBDR(P[0], P[1], P[2], buf_, vec_, jcmp_, meth_, co, true);
        split(buf_, e);
        return;
      case Field::JEP:
        current::JEDR(P[0], P[1], P[2], buf_, vec_, true);
        split(buf_, e);
        return;
      case Field::LAPL: {
        rho(P, 3);
        const double* t = w_ + 10;  // xxx yyy zzz xxy xxz xyy yyz xzz yzz xyz
        e.F[0] = -(t[0] + t[5] + t[7]);
        e.F[1] = -(t[3] + t[1] + t[8]);
        e.F[2] = -(t[4] + t[6] + t[2]);
        double l[10];
        data::LAPRDN(P[0], P[1], P[2], l, 2);
        hessian(l + 4, -1.0, e.J);
        return;
      }
      case Field::RO11: {
        double r[10];
        current::RODR11(P[0], P[1], P[2], r, vec_, meth_, co_, 2);
        for (int c = 0; c < 3; ++c) e.F[c] = r[1 + c];
        hessian(r + 4, 1.0, e.J);
        return;
      }
      case Field::SRHO:
        // The spin density's Hessian is all the search takes of it.
        data::URODRX(P[0], P[1], P[2], w_, s_, 2);
        for (int c = 0; c < 3; ++c) e.F[c] = s_[1 + c];
        hessian(s_ + 4, 1.0, e.J);
        return;
      case Field::RHO:
        rho(P, halley ? 3 : 2);
        for (int c = 0; c < 3; ++c) e.F[c] = w_[1 + c];
        hessian(w_ + 4, 1.0, e.J);
        if (halley)
          for (int k = 0; k < 10; ++k) e.T[k] = w_[10 + k];
        return;
    }
  }

  Field field_;
  double vec_[3], co_[3];
  int jcmp_, meth_;
  double eps_gau_;
  bool rcs_;
  int t3_[3][3][3];
  double w_[20], s_[20], buf_[12];
};

// Nodes of one axis: the count of steps h from low that stay within up +
// 1e-4, truncated toward zero; none when that is not positive.
long grid_count(double low, double up, double h) {
  const double n = std::trunc((up + BOX_SLACK - low + h) / h);
  if (!(n > 0.0)) return 0;
  if (n > 1e15) refuse("Fai_MG: troppi nodi nella griglia di partenza");
  return long(n);
}

// The Newton system with the row treatment: rows of J (and F) scaled to unit
// length, a row shorter than tol replaced by the unit row, and a row nearly
// equal or opposite to a later one replaced by their difference or sum.
// Returns false when GAUSEL finds it singular.
bool newton_step(const double* J0, const double* F0, double tol, double* d) {
  double J[9], F[3];
  for (int k = 0; k < 9; ++k) J[k] = J0[k];
  for (int i = 0; i < 3; ++i) F[i] = -F0[i];
  auto a = [&](int i, int k) -> double& { return J[i + 3 * k]; };
  for (int i = 0; i < 3; ++i) {
    const double s = std::sqrt(a(i, 0) * a(i, 0) + a(i, 1) * a(i, 1) + a(i, 2) * a(i, 2));
    if (s >= tol) {
      for (int k = 0; k < 3; ++k) a(i, k) /= s;
      F[i] /= s;
    } else {
      for (int k = 0; k < 3; ++k) a(i, k) = i == k ? 1.0 : 0.0;
    }
  }
  for (int i = 0; i < 2; ++i)
    for (int j = i + 1; j < 3; ++j) {
      auto all_below = [&](double sign) {
        for (int k = 0; k < 3; ++k)
          if (!(std::fabs(a(i, k) + sign * a(j, k)) < tol)) return false;
        return true;
      };
      if (all_below(-1.0)) {
        for (int k = 0; k < 3; ++k) a(i, k) -= a(j, k);
        F[i] -= F[j];
        a(i, i) = 1.0;
      }
      if (all_below(1.0)) {
        for (int k = 0; k < 3; ++k) a(i, k) += a(j, k);
        F[i] += F[j];
        a(i, i) = 1.0;
      }
    }
  int ierr = 0;
  data::GAUSEL(J, d, F, 3, ierr);
  return ierr == 0;
}

// Halley's correction of the Newton step d of the density gradient:
// (H + T d / 2) d' = -g, the sign that makes the step third order (with
// H - T d / 2 it would do worse than Newton's); a singular system leaves
// d' = 0, and the point stays where it is.
void halley_step(const Evaluator& ev, const Eval& e, double* d) {
  double M[9], rhs[3], dp[3];
  for (int i = 0; i < 3; ++i) {
    rhs[i] = -e.F[i];
    for (int j = 0; j < 3; ++j) {
      double t = 0.0;
      for (int k = 0; k < 3; ++k) t += ev.third(e, i, j, k) * d[k];
      M[i + 3 * j] = e.J[i + 3 * j] + 0.5 * t;
    }
  }
  int ierr = 0;
  data::GAUSEL(M, dp, rhs, 3, ierr);
  for (int c = 0; c < 3; ++c) d[c] = dp[c];
}

// Eigenvalues W and eigenvectors V (columns) of J by the solver DIAG;
// true for a complex pair.
bool eigen(const double* J, int DIAG, double* W, double* V, int& status) {
  double A[9];
  for (int k = 0; k < 9; ++k) A[k] = J[k], V[k] = 0.0;
  status = 0;
  if (DIAG == 1) {
    double D[3], E[3], Wk[3];
    V[0] = V[4] = V[8] = 1.0;
    data::SVDCORE(A, V, D, E, Wk, 3, 3);
    data::EIGSORT(A, V, 3, 3);
    W[0] = A[0], W[1] = A[4], W[2] = A[8];
    return false;
  }
  if (DIAG != 2) refuse("mtto non permesso");
  const bool complex = data::EIGSYM3(A, W[0], W[1], W[2], true, V, status) == 1;
  if (!complex) {
    double D[9] = {W[0], 0, 0, 0, W[1], 0, 0, 0, W[2]};
    data::EIGSORT(D, V, 3, 3);
    W[0] = D[0], W[1] = D[4], W[2] = D[8];
  }
  return complex;
}

// True when a stored point lies closer than dmin to P.
bool held_within(const double* P, double dmin) {
  for (int k = 1; k <= GS_ARRAYS.NGS; ++k)
    if (std::hypot(P[0] - GS_REAL(1, k), P[1] - GS_REAL(2, k), P[2] - GS_REAL(3, k)) < dmin)
      return true;
  return false;
}

void parameter_block(int NMAX, const double* LOW, const double* UP, double HX, double HY,
                     double HZ, double CONV, int MAXIT, double DMIN, int PRINT, bool RO11,
                     bool FRZD, bool JEP, bool JB, bool LAPL, bool SRHO, const double* VEC,
                     int JCMP, int METH, const double* CO, int DIAG, double EPS_GAU) {
  rt::fput("(A)", "+--------- MODULO GRASTA: 19 Feb 2023 - 19:26 ---------");
  if (RO11 || FRZD || JB) {
    if (RO11) rt::fput("(A)", "| Punti Critici di rho11 ");
    if (FRZD) rt::fput("(A)", "| Punti Critici della Force Density ");
    if (JB) {
      rt::fput("(A)", "| Punti Critici di J^B ");
      rt::fput("(A,A)", "| J^B component..................... ", gs_jcmp_name(JCMP));
    }
    rt::fput("(A,3F9.3)", "| Magnetic Field....................", VEC[0], VEC[1], VEC[2]);
    rt::fput("(A,A)", "| CTOCD Method...................... ", mg_meth_name(METH));
    if (METH == 0) rt::fput("(A,3F9.3)", "| Common Origin.....................", CO[0], CO[1], CO[2]);
  } else if (JEP) {
    rt::fput("(A)", "| Punti Critici di J^dE/dt ");
    rt::fput("(A,3F9.3)", "| dE/dt Field.......................", VEC[0], VEC[1], VEC[2]);
  } else if (LAPL) {
    rt::fput("(A)", "| Punti Critici di Lapl rho ");
  } else if (SRHO) {
    rt::fput("(A)", "| Punti Critici di Spin Density Q");
  } else {
    rt::fput("(A)", "| Punti Critici di grad rho ");
  }
  rt::fput("(A,I5)", "| Max numero punti critici..........", NMAX);
  rt::fput("(A,I5)", "| Max num di iterazioni ............", MAXIT);
  rt::fput("(A,3F9.3)", "| Vertice basso parallelepipedo.....", LOW[0], LOW[1], LOW[2]);
  rt::fput("(A,3F9.3)", "| Vertice alto  parallelepipedo.....", UP[0], UP[1], UP[2]);
  rt::fput("(A,E9.2)", "| hx esplorazione parallelepipedo...", HX);
  rt::fput("(A,E9.2)", "| hy esplorazione parallelepipedo...", HY);
  rt::fput("(A,E9.2)", "| hz esplorazione parallelepipedo...", HZ);
  rt::fput("(A,E9.2)", "| Criterio di convergenza...........", CONV);
  rt::fput("(A,E9.2)", "| Distanza min tra punti critici....", DMIN);
  rt::fput("(A,A)", "| Stampa............................", mg_print_name(PRINT));
  rt::fput("(A,A)", "| Metodo diagonalizzazione..........", mg_diag_name(DIAG));
  rt::fput("(A,L3)", "| Back Tracing .....................", BACK_TRACING);
  rt::fput("(A,L3)", "| Halley method ....................", HALLEY_METHOD);
  rt::fput("(A,E9.2)", "| EPS_GAU ..........................", EPS_GAU);
  if (FRZD && DIAG == 1) rt::fput("(A)", "| Attenzione Jacobiano Force Density asimmetrico");
}

bool inside(const double* P, const double* LOW, const double* UP) {
  for (int k = 0; k < 3; ++k)
    if (!(LOW[k] - BOX_SLACK <= P[k] && P[k] <= UP[k] + BOX_SLACK)) return false;
  return true;
}

// Stores the converged point P with the eigen-analysis of J, unless one
// within DMIN is held.
void store(const double* P, const double* J, double EPS_RANK, double DMIN, int PRINT, int DIAG) {
  if (GS_ARRAYS.NGS > 0 && held_within(P, DMIN)) return;
  const int k = ++GS_ARRAYS.NGS;
  for (int c = 0; c < 3; ++c) GS_REAL(c + 1, k) = P[c];
  double W[3], V[9];
  int status = 0;
  const bool complex = eigen(J, DIAG, W, V, status);
  for (double w : W)
    if (!std::isfinite(w)) refuse("Fai_MG: autovalore non finito al punto critico " + std::to_string(k));
  for (int c = 0; c < 3; ++c) GS_REAL(4 + c, k) = W[c];
  for (int r = 0; r < 9; ++r) GS_VEC(r + 1, k) = V[r];
  const GsClass cls = mg_point_class(W[0], W[1], W[2], complex, EPS_RANK);
  GS_INT(1, k) = cls.code;
  GS_INT(2, k) = std::abs(status);
  if (PRINT != 0) {
    const std::string line = gs_listing_line(cls, complex, status, P, W[0], W[1], W[2]);
    std::fwrite(line.data(), 1, line.size(), stdout);
  }
}

}  // namespace

void Fai_MG(int NMAX, double EPS_RANK, const double* LOW, const double* UP, double HX, double HY,
            double HZ, double CONV, int MAXIT, double DMIN, int PRINT, bool RO11, bool FRZD,
            bool JEP, bool JB, bool LAPL, bool SRHO, const double* VEC, int JCMP, int METH,
            const double* CO, int DIAG, double EPS_GAU) {
  if (!data::VESPILO.switches.LOADED) refuse("Fai_MG: dati per uso vespilo non caricati");
  GS_ARRAYS.NGS = 0;
  parameter_block(NMAX, LOW, UP, HX, HY, HZ, CONV, MAXIT, DMIN, PRINT, RO11, FRZD, JEP, JB, LAPL,
                  SRHO, VEC, JCMP, METH, CO, DIAG, EPS_GAU);
  if (NMAX < 1) refuse("Fai_MG: numero massimo di punti critici minore di 1: " + std::to_string(NMAX));
  if (HX == 0.0 || HY == 0.0 || HZ == 0.0) refuse("Fai_MG: passo di esplorazione nullo");
  Alloca_GS(NMAX);
  if (PRINT == 1) {
    const std::string h = gs_listing_header();
    std::fwrite(h.data(), 1, h.size(), stdout);
  } else if (PRINT == 2) {
    rt::fput("(A,A)", "  xp      yp      zp    niter x       y      ", " z      R1");
  }

  const Field field = select_field(RO11, FRZD, JEP, JB, LAPL, SRHO);
  const bool halley = HALLEY_METHOD && field == Field::RHO;
  const bool step_search = BACK_TRACING && (field == Field::RHO || field == Field::JB);

  // The walk from the node P0; true when it converged at P, the field of
  // the last evaluation in e.  Its print-level-2 lines go to lines.
  auto walk = [&](Evaluator& ev, Eval& e, const double* P0, double* P, std::string& lines) {
    for (int c = 0; c < 3; ++c) P[c] = P0[c];
    for (int n = 1;; ++n) {
      if (n > MAXIT || !inside(P, LOW, UP) || !(ev.density(P) > RHO_MIN)) {
        if (PRINT == 2) lines += rt::ff("(A,3F13.7)", "ELiminato", P[0], P[1], P[2]);
        return false;
      }
      ev.evaluate(P, halley, e);
      const double fn = std::sqrt(e.F[0] * e.F[0] + e.F[1] * e.F[1] + e.F[2] * e.F[2]);
      if (PRINT == 2) lines += rt::ff("(3F8.4,I3,3F18.14,E11.4)", P0[0], P0[1], P0[2], n, P[0], P[1], P[2], fn);
      if (fn <= CONV) return true;
      double d[3];
      if (!newton_step(e.J, e.F, CONV, d)) {
        if (PRINT == 2) lines += rt::ld("Hessiano coeffs singolare");
        return false;
      }
      if (halley) halley_step(ev, e, d);
      // Trial lengths 1, 1/2, ..., 1/512; past them 1/1024 is taken untried.
      double t = 1.0;
      if (step_search)
        while (t >= T_MIN) {
          const double Pt[3] = {P[0] + t * d[0], P[1] + t * d[1], P[2] + t * d[2]};
          if (ev.modulus(Pt) < fn) break;
          t *= 0.5;
        }
      for (int c = 0; c < 3; ++c) P[c] += t * d[c];
    }
  };

  // The starts: the grid's nodes (x outermost, each axis stepped by
  // addition), then, for the densities, each nucleus inside the box, which
  // Newton's walk reaches only from very close.
  const long nx = grid_count(LOW[0], UP[0], HX), ny = grid_count(LOW[1], UP[1], HY),
             nz = grid_count(LOW[2], UP[2], HZ);
  std::vector<double> gx(nx), gy(ny), gz(nz);
  for (long i = 0; i < nx; ++i) gx[i] = i == 0 ? LOW[0] : gx[i - 1] + HX;
  for (long j = 0; j < ny; ++j) gy[j] = j == 0 ? LOW[1] : gy[j - 1] + HY;
  for (long k = 0; k < nz; ++k) gz[k] = k == 0 ? LOW[2] : gz[k - 1] + HZ;
  std::vector<double> nuclei;
  if (field == Field::RHO || field == Field::SRHO)
    for (int a = 0; a < data::VESPILO.counts.NATOM; ++a) {
      const double R[3] = {data::COORD(0, a), data::COORD(1, a), data::COORD(2, a)};
      if (inside(R, LOW, UP)) nuclei.insert(nuclei.end(), R, R + 3);
    }
  const std::int64_t ngrid = std::int64_t(nx) * ny * nz;
  const std::int64_t nstart = ngrid + std::int64_t(nuclei.size() / 3);
  auto start = [&](std::int64_t s, double* P0) {
    if (s >= ngrid) {
      for (int c = 0; c < 3; ++c) P0[c] = nuclei[3 * std::size_t(s - ngrid) + c];
      return;
    }
    const std::int64_t i = s / (std::int64_t(ny) * nz), j = s / nz % ny, k = s % nz;
    P0[0] = gx[i], P0[1] = gy[j], P0[2] = gz[k];
  };

  // The walks of a chunk of consecutive starts run on every core, each into
  // its own slot; the points are then taken in start order, so that which of
  // two close points is kept, the listing and any stop are the serial
  // search's.
  struct Slot {
    bool converged = false;
    double P[3], J[9];
    std::string lines;
    std::exception_ptr stop;
  };
  // The slot taken in its turn; true when the arrays are full after it.
  auto take = [&](Slot& sl) {
    std::fwrite(sl.lines.data(), 1, sl.lines.size(), stdout);
    if (sl.stop) std::rethrow_exception(sl.stop);
    if (!sl.converged) return false;
    store(sl.P, sl.J, EPS_RANK, DMIN, PRINT, DIAG);
    if (GS_ARRAYS.NGS < NMAX) return false;
    rt::lprint("| GS punti critici pieno");
    rt::lprint(DASHES);
    return true;
  };
  auto run = [&](Evaluator& ev, Eval& e, std::int64_t s, Slot& sl) {
    try {
      double P0[3];
      start(s, P0);
      sl.converged = walk(ev, e, P0, sl.P, sl.lines);
      if (sl.converged)
        for (int k = 0; k < 9; ++k) sl.J[k] = e.J[k];
    } catch (...) {
      sl.stop = std::current_exception();
    }
  };

  // Up to the first walk that calls the kernel, one at a time: a refusal
  // that does not depend on the point prints once.
  std::int64_t s0 = 0;
  {
    Evaluator ev(field, VEC, JCMP, METH, CO, EPS_GAU);
    Eval e;
    while (s0 < nstart && ev.evaluations == 0) {
      Slot sl;
      run(ev, e, s0++, sl);
      if (take(sl)) return;
    }
  }
  constexpr std::int64_t CHUNK = 8192;
  std::vector<Slot> slots;
  const current::Order order = GS_FIELD_SEAM ? current::Order::Serial : current::Order::Any;
  for (std::int64_t c0 = s0; c0 < nstart; c0 += CHUNK) {
    const std::int64_t n = std::min(CHUNK, nstart - c0);
    slots.assign(std::size_t(n), Slot{});
    std::atomic<std::int64_t> first_stop{n};
    current::point_blocks(
        n,
        [&](std::int64_t first, int count) {
          Evaluator ev(field, VEC, JCMP, METH, CO, EPS_GAU);
          Eval e;
          for (std::int64_t i = first; i < first + count && i < first_stop.load(); ++i) {
            Slot& sl = slots[std::size_t(i)];
            run(ev, e, c0 + i, sl);
            if (sl.stop) {
              std::int64_t was = first_stop.load();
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
  rt::fput("(A,I6)", "| Numero punti critici trovati.......", GS_ARRAYS.NGS);
  rt::fput("(A)", DASHES);
}

}  // namespace karvo::graph

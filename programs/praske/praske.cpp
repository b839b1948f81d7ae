/*
 * Runs the program from loading the molecule to the closing time line. PRASKE_MAIN loads the data,
 * takes the options, and lets Fai_MG search for critical points, which land in the global GS
 * arrays. PRASKE_DRAW then reads those arrays, draws each recognised point through a Painter and
 * prints the census; TRIVOSK may add trajectories. The stages communicate through VESPILO, the GS
 * arrays and the graphic unit, so the unit must be open before anything is drawn and the arrays
 * released only after the last stage.
 */
#include "programs/praske/praske.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "analysis/data/elements.h"
#include "analysis/data/molist.h"
#include "analysis/data/geometry.h"
#include "analysis/data/vespilo.h"
#include "analysis/graph/fai_mg.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graph/gs_file.h"
#include "analysis/graph/trivosk.h"
#include "analysis/graphics/modmol3d.h"
#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::praske {

namespace {

using data::VESPILO;
using graph::GS_INT;
using graph::GS_REAL;
using graph::GS_VEC;

// Compared with the signed gap between two neighbouring eigenvalues, larger one first. A pair -1 +
// 5e-7 and -1 is degenerate and drawn as a ring; -1 + 2e-6 and -1 get separate crosses.
constexpr double kDegenerate = 1e-6;
constexpr int kLogUnit = 8;

// The point k's coordinates, eigenvalue c (1..3) and eigenvector c.
struct Point {
  // w and v are indexed from 1 to match the eigenvalue numbers; their element 0 is never set.
  double p[3], w[4], v[4][3];
  explicit Point(int k) {
    for (int c = 0; c < 3; ++c) {
      p[c] = GS_REAL(c + 1, k);
      w[c + 1] = GS_REAL(4 + c, k);
      // Eigenvectors lie one after another in a column of nine: c = 1, r = 2 reads row 6, the
      // third component of eigenvector 2.
      for (int r = 0; r < 3; ++r) v[c + 1][r] = GS_VEC(3 * c + r + 1, k);
    }
  }
};

// Turns a Point into PRIM3D records. A record with code 0 starts a line, and the following ones
// carry the colour code.
class Painter {
 public:
  Painter(double cross, double ball, double eps_rank) : cross_(cross), ball_(ball), eps_(eps_rank) {
    // Value written with crosses and rings; the default cross of 0.12 gives 1.2.
    lv_ = 10.0 * cross;
    for (int k = 0; k < 22; ++k) {
      // 22 points over 21 intervals: k = 21 falls on the full turn and closes the ring on its
      // first point.
      const double a = 2.0 * M_PI * k / 21.0;
      circle_[k][0] = cross * std::cos(a);
      circle_[k][1] = cross * std::sin(a);
      circle_[k][2] = 0.0;
    }
  }

  void ball(const Point& q, int code) const {
    // A radius of 0 or less, as from "-rgp 0", suppresses the balls without touching the counts.
    if (ball_ > 0.0) graphics::PRIM3D(q.p[0], q.p[1], q.p[2], code, ball_);
  }

  void cross(const Point& q, int e, int code, double value) const {
    const double* v = q.v[e];
    // The bar runs from one side of the point to the other, 2 * cross_ long for a unit
    // eigenvector.
    graphics::PRIM3D(q.p[0] + cross_ * v[0], q.p[1] + cross_ * v[1], q.p[2] + cross_ * v[2], 0, 0.0);
    graphics::PRIM3D(q.p[0] - cross_ * v[0], q.p[1] - cross_ * v[1], q.p[2] - cross_ * v[2], code, value);
  }

  // Code and value of the three-way test.
  void three_way(const Point& q, int e) const {
    // With the default limit 1e-6, an eigenvalue of 3e-7 is taken as zero and gets code 7 at half
    // value. A NaN fails both comparisons and ends there too.
    const double w = q.w[e];
    if (w < -eps_) cross(q, e, 1, lv_);
    else if (w > eps_) cross(q, e, 3, lv_);
    else cross(q, e, 7, lv_ / 2.0);
  }

  // No zero band here: an eigenvalue of exactly 0 is coloured as positive.
  void by_sign(const Point& q, int e) const { cross(q, e, q.w[e] < 0.0 ? 1 : 3, lv_); }

  void ring(const Point& q, int e, int code) const {
    const double* a = q.v[e];
    // Sets the rotation that ROTVEC applies below, turning the circle's z axis onto eigenvector e.
    // ROTVEC receives no angles, so this call has to come first.
    data::DCs2RxRz(a[0], a[1], a[2]);
    for (int k = 0; k < 22; ++k) {
      double r[3];
      data::ROTVEC(circle_[k], r);
      graphics::PRIM3D(q.p[0] + r[0], q.p[1] + r[1], q.p[2] + r[2], k == 0 ? 0 : code, lv_);
    }
  }

  double lv() const { return lv_; }

 private:
  double cross_, ball_, eps_, lv_;
  double circle_[22][3];
};

struct CensusRow {
  int code;
  const char* text;
};
// The order here is the order of the printed census. Two-digit codes hold rank and signature, so
// -31 is (3,-1); the single digits 2, -3 and 3 are the classes with a complex pair.
const CensusRow kCensus[10] = {{-22, " RR (2,-2)   "}, {22, " RR (2,+2)   "}, {20, " RR (2, 0)   "},
                               {-31, " RR (3,-1)   "}, {31, " RR (3,+1)   "}, {-33, " RR (3,-3)   "},
                               {33, " RR (3,+3)   "},  {2, " RC (2, 0)   "},  {-3, " RC (3,-1)   "},
                               {3, " RC (3,+1)   "}};

// Returns -1 for a code outside the table, which includes 0.
int census_row(int code) {
  for (int r = 0; r < 10; ++r)
    if (kCensus[r].code == code) return r;
  return -1;
}

// A difference that is not a number counts as large.
bool degenerate(double a, double b) { return a - b < kDegenerate; }

void mo_line(const PraskeSettings& s) {
  // Density matrices take precedence: a list given with -q is not printed.
  if (VESPILO.switches.USE_DM) {
    rt::fput("(A)", "| trace with density matrix");
    return;
  }
  if (s.MO.NSEL == 0) {
    rt::fput("(A)", "| somma orb_mol_occ = completa");
    return;
  }
  std::string line = "| somma orb_mol_occ =" + rt::fmt_i(s.MO.NSEL, 4);
  for (std::size_t k = 0; k < s.MO.MO_SEL.size(); ++k) {
    // Breaks when the 17th number arrives, not after the 16th, so exactly 16 numbers leave no
    // empty line behind. Twenty numbers print as 16 and 4.
    if (k > 0 && k % 16 == 0) {
      rt::fput("(A)", line);
      line = std::string(28, ' ');
    }
    line += rt::fmt_i(s.MO.MO_SEL[k], 3);
  }
  rt::fput("(A)", line);
}


}  // namespace

void PRASKE_DRAW(const PraskeSettings& s) {
  rt::fput("(A,F9.4)", "| cross size", s.CROSS);
  rt::fput("(A,F9.4)", "| ball  size", s.BALL);
  rt::fput("(A)", "| eigenvalue < 0 = red");
  rt::fput("(A)", "| eigenvalue > 0 = blue");
  const Painter pen(s.CROSS, s.BALL, s.EPSI_RANK);
  // all counts the stored points of each class, good those with status 0, and M every status 0
  // point drawn, including code 0, which has no census row.
  int all[10] = {}, good[10] = {}, M = 0;
  const int N = graph::GS_ARRAYS.NGS;
  for (int k = 1; k <= N; ++k) {
    const Point q(k);
    const int code = GS_INT(1, k);
    const bool ok = GS_INT(2, k) == 0;
    const int row = census_row(code);
    // An unknown code is neither drawn nor counted in a row, though N still includes it.
    if (row < 0 && code != 0) continue;
    if (row >= 0) ++all[row];
    // A point with nonzero status is marked by a ball alone and enters only the first census
    // column.
    if (!ok) {
      pen.ball(q, 14);
      continue;
    }
    if (row >= 0) ++good[row];
    ++M;
    switch (code) {
      case 0: pen.ball(q, 11); break;
      case -22:
      case 22:
      case 20:
        for (int e = 1; e <= 3; ++e) pen.three_way(q, e);
        break;
      case -31:
        // Here the two negative eigenvalues are 2 and 3. When they coincide their directions are
        // arbitrary within the plane, so a ring around axis 1 replaces the two crosses.
        if (!degenerate(q.w[2], q.w[3])) {
          for (int e = 1; e <= 3; ++e) pen.by_sign(q, e);
        } else {
          pen.cross(q, 1, 3, pen.lv());
          pen.ring(q, 1, 1);
        }
        break;
      case 31:
        // The mirror case: the positive pair is 1 and 2, and axis 3 is the ring's normal.
        if (!degenerate(q.w[1], q.w[2])) {
          for (int e = 1; e <= 3; ++e) pen.by_sign(q, e);
        } else {
          pen.cross(q, 3, 1, pen.lv());
          pen.ring(q, 3, 3);
        }
        break;
      case -33: pen.ball(q, 8); break;
      case 33: pen.ball(q, 10); break;
      default:  // the complex pairs 2, -3, 3
        pen.cross(q, 1, 7, pen.lv() / 2.0);
        pen.ring(q, 1, code == 3 ? 3 : 1);
        break;
    }
  }
  rt::fput("(A,2I6,A)", "| found  ", N, M, " critical points");
  for (int r = 0; r < 10; ++r) rt::fput("(A,2I6,A)", "| plotted", all[r], good[r], kCensus[r].text);
}

int PRASKE_MAIN(int argc, char** argv) {
  const std::clock_t cpu0 = std::clock();
  const auto wall0 = std::chrono::steady_clock::now();
  graphics::TextUnitScope units;
  for (const char* l : {"*******************************", "*    PRASKE molecular graph   *",
                        "*******************************", "| Version: Feb 18, 2023 - 12:12"})
    rt::fput("(A)", l);
  data::carica();
  PraskeSettings s;
  PRASKE_OPT(argc, argv, s);
  {
    // A trial run of the selection on scratch flags that are then dropped. The max keeps a
    // negative count from becoming a huge vector size.
    std::vector<int> flags(std::size_t(std::max(VESPILO.counts.NOCC, 0)), 1);
    data::apply_orbital_selection(s.MO, VESPILO.counts.NOCC, flags, "PRASKE: ");
  }
  // Loads again because the options may have changed VESPILO's parameters and switches; the
  // selection is applied to the real flags after this.
  data::carica();
  // Both are globals of the graph code, so they are set before Fai_MG starts.
  graph::BACK_TRACING = s.BACKTRACK;
  graph::HALLEY_METHOD = s.HALLEY;
  data::apply_orbital_selection(s.MO, VESPILO.counts.NOCC, VESPILO.mos.SEL, "PRASKE: ");
  mo_line(s);

  const std::string name = s.GRAPHIC_NAME + ".3d";
  graphics::GRAPHIC_UNIT = 7;
  graphics::open_text_unit(graphics::GRAPHIC_UNIT, name);
  rt::fput("(A,A)", "| aperto file grafico ", name);
  rt::fput("(A,F9.3)", "| scala modello molecolare", s.MODEL_SCALE);
  graphics::MODMOL3D(VESPILO.atoms.SYMB, VESPILO.atoms.COORD.data(), VESPILO.counts.NATOM, s.MODEL_SCALE, true,
                     true, 0, 0);

  const double lo[3] = {s.X_ini, s.Y_ini, s.Z_ini}, hi[3] = {s.X_fin, s.Y_fin, s.Z_fin};
  graph::Fai_MG(s.NPMAX, s.EPSI_RANK, lo, hi, s.X_step, s.Y_step, s.Z_step, s.EPS, s.ITMAX, s.DMIN,
                s.PRINT_LEVEL, s.RO11, s.FRZD, s.JEP, s.JB, s.LAPL, s.SRHO, s.FIELD_VEC.data(), s.JCMP, s.METH,
                s.ORIGIN.data(), s.DIAG, s.EPSI_GAU);
  PRASKE_DRAW(s);

  if (s.GRAPH_MODE != 0) {
    // FRZD wins if JEP is set too. Only these two fields open the log unit, and the same test
    // closes it.
    const int kind = s.FRZD ? 1 : s.JEP ? 2 : 0;
    if (kind != 0) graphics::open_text_unit(kLogUnit, "TRAIETT.txt");
    // Copies, so lo, hi and s.ORIGIN keep their values whatever TRIVOSK does with its arguments.
    double co[3] = {s.ORIGIN[0], s.ORIGIN[1], s.ORIGIN[2]};
    double l[3] = {lo[0], lo[1], lo[2]}, u[3] = {hi[0], hi[1], hi[2]};
    graph::TRIVOSK(s.JCMP, s.METH, co, s.FIELD_VEC.data(), s.GRAPH_DIST, l, u, s.GRAPH_MODE, kind);
    if (kind != 0) graphics::close_text_unit(kLogUnit);
  }

  graphics::close_text_unit(graphics::GRAPHIC_UNIT);
  graph::DeAlloca_GS();
  data::SCARICA();
  const double cpu = double(std::clock() - cpu0) / CLOCKS_PER_SEC;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  rt::fput("(A,F12.2,A,F12.2,A)", "| cpu time =", cpu, " sec, elapsed time =", wall, " sec");
  return 0;
}

}  // namespace karvo::praske

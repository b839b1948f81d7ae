/*
 * Walks lines through a vector field from a list of start points, drawing them and, except for
 * MG3D, logging them. Each public routine checks that the data are loaded, runs a dialogue that
 * may change the caller's box, and hands a field and a density to trace, which does the walking.
 * trace calls EDIT_TRT, then follows one start after another with fourth-order Runge-Kutta steps.
 * A line ends on another start, on its own start, outside the box, at a zero of the field or when
 * its steps run out. The order of the starts matters, because an earlier line can use up a later
 * start.
 */
#include "analysis/graphics/streamlines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "analysis/current/efield.h"
#include "analysis/current/jbdr.h"
#include "analysis/current/jdrb.h"
#include "analysis/current/scalars.h"
#include "analysis/data/density.h"
#include "analysis/data/nucdip.h"
#include "analysis/data/spincur.h"
#include "analysis/data/vespilo.h"
#include "analysis/graphics/glyphs.h"
#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "analysis/graphics/trt_editor.h"
#include "analysis/graphics/trtparams.h"
#include "runtime/format.h"
#include "runtime/listin.h"
#include "runtime/stop.h"

namespace karvo::graphics {

namespace {

// One formatted record without its newline.
template <class... T>
std::string rec(std::string_view fmt, const T&... items) {
  // The trailing newline is stripped so that the text can go into another (A) record or to
  // write_text_line.
  std::string s = rt::ff(fmt, items...);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

const std::string DASHES54(54, '-');

[[noreturn]] void halt(const std::string& msg) {
  rt::lprint(msg);
  rt::stop(1);
}

void check_loaded(const char* name) {
  if (!data::VESPILO.switches.LOADED) halt(std::string(name) + ": dati per uso vespilo non caricati");
}

// First character of one answer line; end of input takes the default.
char answer() {
  // In the dialogues only n or N asks for another round, so a blank reply accepts, and so does the
  // end of input.
  std::string line;
  if (!std::getline(std::cin, line) || line.empty()) return ' ';
  return line[0];
}

void read_three(double* v, const char* routine, const char* what) {
  // A missing or non-finite component stops the run, so the caller goes on only with three finite
  // numbers.
  rt::ListReader r(std::cin);
  for (int c = 0; c < 3; ++c) {
    const std::string item = std::string(routine) + ": " + what + " component " + std::to_string(c + 1);
    if (!r.read_real(v[c], item.c_str())) halt(item + " missing (end of input)");
    if (!std::isfinite(v[c])) halt(item + " is not a finite number");
  }
}

void ask_vertices(const char* routine, double* V1, double* V2) {
  rt::lprint("vertice iniziale parallelepipedo di esplorazione?");
  read_three(V1, routine, "vertice iniziale");
  rt::lprint("vertice  finale  parallelepipedo di esplorazione?");
  read_three(V2, routine, "vertice finale");
}

void vec_line(const char* label, const double* v) { rt::fput("(A,3F10.4)", label, v[0], v[1], v[2]); }
void int_line(const char* label, int v) { rt::fput("(A,I5)", label, v); }

// The parameter block, the box and the question, until the box is accepted.
template <class Params>
void box_dialogue(const char* routine, const char* name_line, Params&& params, double* V1, double* V2) {
  // V1 and V2 are changed in place: the new box is shown again for approval and stays with the
  // caller.
  for (;;) {
    rt::lprint(DASHES54);
    rt::lprint(name_line);
    params();
    vec_line(" vertice iniziale......", V1);
    vec_line(" vertice finale........", V2);
    rt::lprint(DASHES54);
    rt::lprint("vertici ok? [s]");
    const char a = answer();
    if (a != 'n' && a != 'N') return;
    ask_vertices(routine, V1, V2);
  }
}

// Truncates toward zero, 7.9 to 7, and clamps first because converting a double beyond the int32
// range is undefined.
int32_t steps_of(double q) {
  const double t = std::trunc(q);
  if (t >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (t <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return int32_t(t);
}

// Refers to the caller's vertices without copying them. lo is expected below hi on each axis; if
// it is well above, no point is inside. The negated test also puts a NaN coordinate outside.
struct Box {
  const double* lo;
  const double* hi;
  bool inside(const double* p) const {
    for (int c = 0; c < 3; ++c)
      if (!(p[c] >= lo[c] - 1e-6 && p[c] <= hi[c] + 1e-6)) return false;
    return true;
  }
};

// The screen text starts with a blank, the log text does not.
std::string curva(int i, const char* tail) { return rec("(A,I5,A)", " curva ", i, tail); }
std::string log_curva(int i, const char* tail) { return rec("(A,I5,A)", "curva ", i, tail); }

// One member of the family: the field it follows, the density it logs, and
// whether it walks as MG3D does (no log, code 7, first start within N).
template <class Field, class Density>
struct Member {
  const char* name;
  bool mg;
  Field field;
  Density density;
};

template <class Field, class Density>
void trace(const Member<Field, Density>& mb, const double* V1, const double* V2) {
  // Must come before the lines below: the step counts and the size of nesso are taken from what
  // the editor leaves.
  EDIT_TRT();
  const TrtParams& P = TRT_PARAMS;
  // Lengths become step counts through H. With H 0.125, D 0.5 draws each 4th step, and E 0.5 makes
  // NE 8, so the join and closing tests begin at step 9, once the line has had room to leave its
  // start. The doubling for NE is done in 64 bits so that it cannot overflow.
  const int32_t ND = steps_of(P.D / P.H), NL = steps_of(P.L / P.H);
  const int64_t ne = 2 * int64_t(steps_of(P.E / P.H));
  const int32_t NE = int32_t(std::clamp<int64_t>(ne, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
  TrtStartList& T = TRT_START_LIST;
  std::vector<int> nesso;
  try {
    // One entry per start: 0, or the number of the line that ended there.
    nesso.assign(std::size_t(T.NTRT), 0);
  } catch (const std::bad_alloc&) {
    halt(std::string(mb.name) + ": nesso non allocato");
  }
  const bool log = !mb.mg;
  if (log && T.NTRT > 0 && !text_unit_open(TRAIETT_UNIT)) open_text_unit(TRAIETT_UNIT, "fort.8");
  const int draw = mb.mg ? 7 : 5;
  const Box box{V1, V2};
  STREAM_FIELD_EVALS = 0;

  double F[3];
  // Leaves the field in F and returns its modulus. The next call, including the one in log_point,
  // overwrites F, so it has to be used at once.
  auto eval = [&](const double* q) {
    ++STREAM_FIELD_EVALS;
    mb.field(q, F);
    return std::sqrt(F[0] * F[0] + F[1] * F[1] + F[2] * F[2]);
  };
  // The point lines reuse one buffer: a line logs every ND steps.
  static const rt::Format point_fmt("(5ES16.8)");
  rt::Items items;
  std::string line;
  auto log_point = [&](const double* q) {
    const double m = eval(q);
    items.clear();
    items << q[0] << q[1] << q[2] << m << mb.density(q);
    line.clear();
    point_fmt.append(line, items.span());
    if (!line.empty() && line.back() == '\n') line.pop_back();
    write_text_line(TRAIETT_UNIT, line);
  };

  for (int i = 1; i <= T.NTRT; ++i) {
    const int ix = i - 1;
    const int32_t m = T.MPT[ix];
    if (m == 0) {
      rt::fput("(A)", curva(i, " eliminata "));
      continue;
    }
    const double s = m < 0 ? -1.0 : 1.0;
    // The sign of MPT gives the sense along the field and its size the number of steps. It is
    // widened before the negation because the lowest int32 has no positive counterpart.
    const int64_t budget = m < 0 ? -int64_t(m) : int64_t(m);
    const double p0[3] = {T.X0[ix], T.Y0[ix], T.Z0[ix]};
    if (!box.inside(p0)) {
      rt::fput("(A)", curva(i, " fuori cubo"));
      // Zeroing the entry in the shared list also keeps this start out of the join tests of later
      // lines.
      T.MPT[ix] = 0;
      continue;
    }
    const int32_t k = T.KDEL[ix];
    const int npl = T.NPL[ix];
    double p[3] = {p0[0], p0[1], p0[2]}, A[3] = {p0[0], p0[1], p0[2]};
    PRIM3D(p[0], p[1], p[2], 0, 0.0);
    if (log) {
      write_text_line(TRAIETT_UNIT, rec("(A,I5,F13.7,I5,A)", "curva ", i, s, nesso[ix], "     1"));
      log_point(p);
    }
    int64_t c = 0, c2 = 0;
    double q[3], kk[4][3];
    // The unit field s F / |F| at x into u; false where F vanishes.
    auto unit = [&](const double* x, double* u) {
      // Dividing by the modulus makes H a length along the curve whatever the field strength.
      const double f = eval(x);
      if (!(f > 0.0)) return false;
      for (int a = 0; a < 3; ++a) u[a] = s * F[a] / f;
      return true;
    };
    for (;;) {
      // Set when an earlier line ended on this start; the line is then reported without taking a
      // step.
      if (nesso[ix] != 0) {
        rt::fput("(A,I5,A,I5)", " curva ", i, " <-connessa ", nesso[ix]);
        break;
      }
      ++c, ++c2;
      // c is raised before the test, so MPT 100 allows 100 steps and the 101st is refused.
      if (c > budget) {
        if (!mb.mg) rt::lprint(i, c, budget);
        rt::fput("(A)", curva(i, " in eccesso"));
        if (log) write_text_line(TRAIETT_UNIT, log_curva(i, " in eccesso"));
        break;
      }
      const double H = P.H, h2 = 0.5 * P.H;
      // Each stage needs the one before. The first that finds no direction breaks the chain, and p
      // is still the last good point because it moves only after all four have succeeded.
      bool ok = unit(p, kk[0]);
      for (int a = 0; ok && a < 3; ++a) q[a] = p[a] + h2 * kk[0][a];
      ok = ok && unit(q, kk[1]);
      for (int a = 0; ok && a < 3; ++a) q[a] = p[a] + h2 * kk[1][a];
      ok = ok && unit(q, kk[2]);
      for (int a = 0; ok && a < 3; ++a) q[a] = p[a] + H * kk[2][a];
      ok = ok && unit(q, kk[3]);
      if (!ok) {
        // No direction at a zero of the field: the line ends open there.
        rt::fput("(A)", curva(i, " aperta    "));
        if (log) write_text_line(TRAIETT_UNIT, log_curva(i, " aperta    "));
        break;
      }
      for (int a = 0; a < 3; ++a) p[a] += H / 6.0 * (kk[0][a] + 2.0 * kk[1][a] + 2.0 * kk[2][a] + kk[3][a]);
      // c2 counts the steps since the last drawn point. When D is shorter than H, ND is 0 and is
      // not met, so no intermediate point is drawn.
      if (c2 == ND) {
        PRIM3D(p[0], p[1], p[2], draw, P.S);
        if (log) log_point(p);
        c2 = 0;
      }
      if (c > NE) {
        int Z = 0;
        const double N = double(P.N);
        // With N 0.5, start 2 at distance 0.3 and start 5 at 0.1, the mg walk joins 2, the first
        // in the list, and the others join 5, the nearest.
        if (mb.mg) {
          for (int j = 1; j <= T.NTRT && Z == 0; ++j) {
            if (j == i || T.MPT[j - 1] == 0) continue;
            if (std::hypot(p[0] - T.X0[j - 1], p[1] - T.Y0[j - 1], p[2] - T.Z0[j - 1]) <= N) Z = j;
          }
        } else {
          double dmin = 1e9;
          for (int j = 1; j <= T.NTRT; ++j) {
            if (j == i || T.MPT[j - 1] == 0) continue;
            const double d = std::hypot(p[0] - T.X0[j - 1], p[1] - T.Y0[j - 1], p[2] - T.Z0[j - 1]);
            if (d < dmin) dmin = d, Z = j;
          }
          if (Z != 0 && !(dmin <= N)) Z = 0;
        }
        if (Z != 0) {
          rt::fput("(A,I5,A,I5)", " curva ", i, " connessa-> ", Z);
          nesso[Z - 1] = i;
          const double z0[3] = {T.X0[Z - 1], T.Y0[Z - 1], T.Z0[Z - 1]};
          // The last point is put on the start itself, so that no gap of up to N remains.
          PRIM3D(z0[0], z0[1], z0[2], draw, P.S);
          if (log) {
            log_point(z0);
            write_text_line(TRAIETT_UNIT, rec("(A,I5,A,I5)", "curva ", i, " connessa-> ", Z));
          }
          break;
        }
        // Tested after the joins, so another start within reach takes precedence over closing.
        if (std::hypot(p[0] - p0[0], p[1] - p0[1], p[2] - p0[2]) <= P.E) {
          if (mb.mg)
            rt::fput("(A)", curva(i, " chiusa    "));
          else
            rt::fput("(A,I5,A,I8)", " curva ", i, " chiusa    ", c);
          if (log) write_text_line(TRAIETT_UNIT, log_curva(i, " chiusa    "));
          nesso[ix] = i;
          PRIM3D(p0[0], p0[1], p0[2], draw, P.S);
          break;
        }
      }
      // A due point has been drawn by now, so the last point of an open line can lie just outside
      // the box.
      if (!box.inside(p)) {
        rt::fput("(A)", curva(i, " aperta    "));
        if (log) write_text_line(TRAIETT_UNIT, log_curva(i, " aperta    "));
        break;
      }
      if (c == k) A[0] = p[0], A[1] = p[1], A[2] = p[2];
      // The head spans NL steps from the point kept at step k: KDEL 10 and NL 4 use steps 10 and
      // 14. When the walk goes against the field, the two ends are swapped so that the head still
      // points along it. A line that ends sooner gets no head.
      if (k != 0 && c == int64_t(NL) + k) {
        if (s > 0)
          PUNTA3D(p[0], p[1], p[2], A[0], A[1], A[2], npl, P.S);
        else
          PUNTA3D(A[0], A[1], A[2], p[0], p[1], p[2], npl, P.S);
      }
    }
  }
}

// The density logged: closed-shell by RODR, else the total of URODRX.
double density_either(const double* q) {
  double w[1], ws[1];
  if (data::VESPILO.counts.RCS) return data::RODR(q[0], q[1], q[2], w, 0);
  data::URODRX(q[0], q[1], q[2], w, ws, 0);
  return w[0];
}
// Calls RODR without looking at the RCS flag, so the choice is made by the routine that passes
// this function.
double density_rcs(const double* q) {
  double w[1];
  return data::RODR(q[0], q[1], q[2], w, 0);
}
double density_total(const double* q) {
  double w[1], ws[1];
  data::URODRX(q[0], q[1], q[2], w, ws, 0);
  return w[0];
}

// The seam of the tests, when set, in place of a member's field and density.
template <class Field, class Density>
void run(const char* name, bool mg, Field field, Density density, const double* V1, const double* V2) {
  // A seam without a density logs 0.
  if (const StreamFieldSeam* seam = STREAM_FIELD_SEAM) {
    auto f = [seam](const double* q, double* F) { seam->field(q, F); };
    auto d = [seam](const double* q) { return seam->density ? seam->density(q) : 0.0; };
    trace(Member<decltype(f), decltype(d)>{name, mg, f, d}, V1, V2);
  } else {
    trace(Member<Field, Density>{name, mg, field, density}, V1, V2);
  }
}

}  // namespace

void CUR3DB(const double* B, int JCMP, int METH, double* CO, double* V1, double* V2) {
  check_loaded("CUR3DB");
  box_dialogue("CUR3DB", "CUR3DB", [&] {
    vec_line(" campo magnetico.......", B);
    int_line(" componenti............", JCMP);
    int_line(" metodo................", METH);
    vec_line(" origine gauge.........", CO);
  }, V1, V2);
  auto f = [&](const double* q, double* F) { current::JBDR(q[0], q[1], q[2], F, B, JCMP, METH, CO, false); };
  run("CUR3DB", false, f, density_either, V1, V2);
}

void CUR3DEP(const double* DEDT, double* V1, double* V2) {
  check_loaded("CUR3DEP");
  box_dialogue("CUR3DEP", "CUR3DEP", [&] { vec_line(" dE/dt ................", DEDT); }, V1, V2);
  auto f = [&](const double* q, double* F) { current::JEDR(q[0], q[1], q[2], F, DEDT, false); };
  run("CUR3DEP", false, f, density_rcs, V1, V2);
}

void MGFZDR(int JCMP, int METH, double* CO, double* V1, double* V2) {
  check_loaded("MGFZDR");
  box_dialogue("MGFZDR", "MGFZDR", [&] {
    int_line(" componenti............", JCMP);
    int_line(" metodo................", METH);
    vec_line(" origine gauge.........", CO);
  }, V1, V2);
  auto f = [&](const double* q, double* F) { current::FDENDR(q[0], q[1], q[2], F, JCMP, METH, CO, false); };
  run("MGFZDR", false, f, density_either, V1, V2);
}

void MG3D(double* V1, double* V2) {
  check_loaded("MG3D");
  box_dialogue("MG3D", "MG3D", [] {}, V1, V2);
  auto f = [](const double* q, double* F) {
    // The last argument 1 asks for the gradient too, which is read from places 1 to 3 and needs
    // four-element arrays; the density functions above pass 0 with one element.
    double w[4], ws[4];
    if (data::VESPILO.counts.RCS)
      data::RODR(q[0], q[1], q[2], w, 1);
    else
      data::URODRX(q[0], q[1], q[2], w, ws, 1);
    F[0] = w[1], F[1] = w[2], F[2] = w[3];
  };
  // With mg set nothing is logged, so this density is not called.
  run("MG3D", true, f, [](const double*) { return 0.0; }, V1, V2);
}

void CUR3DSB(int JCMP, int METH, double* V1, double* V2) {
  check_loaded("CUR3DSB");
  box_dialogue("CUR3DSB", "CUR3DSB  - STRONG B", [&] {
    // Field and origin belong to the loaded data and are only shown; the dialogue can change
    // nothing but the box.
    rt::fput("(A,3F10.4)", " Magn-field components were", data::VESPILO.mos.B_STRONG[0],
             data::VESPILO.mos.B_STRONG[1], data::VESPILO.mos.B_STRONG[2]);
    rt::fput("(A,3F10.4)", " OpeOrigin for CO method is", data::VESPILO.mos.O_STRONG[0],
             data::VESPILO.mos.O_STRONG[1], data::VESPILO.mos.O_STRONG[2]);
    rt::lprint(std::string(52, '-'));
    int_line(" componenti............", JCMP);
    int_line(" metodo................", METH);
  }, V1, V2);
  auto f = [&](const double* q, double* F) { current::JDRB(q[0], q[1], q[2], F, JCMP, METH, false); };
  run("CUR3DSB", false, f, density_rcs, V1, V2);
}

void CUR3DSP(double* V1, double* V2, int KIND) {
  check_loaded("CUR3DSP");
  // Starts as the z axis on each call; unlike V1 and V2, an edited axis does not go back to the
  // caller.
  double Q[3] = {0.0, 0.0, 1.0};
  for (;;) {
    rt::lprint(DASHES54);
    rt::lprint("CUR3DSP");
    vec_line(" asse quantizzazione...", Q);
    vec_line(" vertice iniziale......", V1);
    vec_line(" vertice finale........", V2);
    rt::lprint(DASHES54);
    rt::lprint("ok? [s]");
    const char a = answer();
    if (a != 'n' && a != 'N') break;
    rt::lprint("asse quantizzazione?");
    read_three(Q, "CUR3DSP", "asse quantizzazione");
    const double q = std::hypot(Q[0], Q[1], Q[2]);  // no overflow of large components
    // Keeps Q at unit length, (0, 3, 4) becoming (0, 0.6, 0.8); an axis too short to give a
    // direction falls back to z.
    if (q > 1e-10) {
      for (double& v : Q) v /= q;
    } else {
      Q[0] = 0.0, Q[1] = 0.0, Q[2] = 1.0;
    }
    ask_vertices("CUR3DSP", V1, V2);
  }
  // The kind is checked at the first field evaluation, so an empty table
  // never meets it.
  auto f = [&, KIND](const double* x, double* F) {
    if (KIND < 1 || KIND > 4) {
      rt::fput("(A)", " CUR3DSP: kind not allowed");
      rt::stop(1);
    }
    // Comes after the kind test, so a KIND out of range stops the run with a seam as well; run()
    // would swap the field before the kind was looked at.
    if (STREAM_FIELD_SEAM) return STREAM_FIELD_SEAM->field(x, F);
    // Each evaluation gets a fresh copy of Q, so a change made to it there cannot reach the next
    // one.
    double T[9], q[3] = {Q[0], Q[1], Q[2]};
    switch (KIND) {
      case 1: data::UJSDRDM(x[0], x[1], x[2], T, F, q, false); break;
      case 2: data::UJSPCDR(x[0], x[1], x[2], T, F, q, false); break;
      case 3: data::UJNLDR(x[0], x[1], x[2], T, F, q, false); break;
      default: data::UJSDR(x[0], x[1], x[2], T, F, q, false); break;
    }
  };
  auto d = [](const double* x) {
    if (STREAM_FIELD_SEAM) return STREAM_FIELD_SEAM->density ? STREAM_FIELD_SEAM->density(x) : 0.0;
    return density_total(x);
  };
  trace(Member<decltype(f), decltype(d)>{"CUR3DSP", false, f, d}, V1, V2);
}

}  // namespace karvo::graphics

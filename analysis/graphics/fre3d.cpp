/*
 * Draws vector fields such as current densities, their velocity form, density gradients and force
 * densities as 3-D arrows, driven by questions answered on standard input. Each plot function
 * fills a Params, binds a list of Keys to it and to the caller's arrays, and runs param_dialogue
 * until the block is accepted. It then asks whether the points come from a file or from the box.
 * Most plots go through ask_and_draw and draw_points, which evaluate the field in parallel and
 * then draw serially through FRECCIA3D. The movie instead keeps its points in static tables and
 * moves them from frame to frame. Answers are read strictly in the order of the prompts, so adding
 * or dropping a question shifts the input that follows.
 */
#include "analysis/graphics/fre3d.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/current/jbdr.h"
#include "analysis/current/jdrb.h"
#include "analysis/current/pointloop.h"
#include "analysis/current/efield.h"
#include "analysis/current/scalars.h"
#include "analysis/data/density.h"
#include "analysis/data/freeinp.h"
#include "analysis/data/nucdip.h"
#include "analysis/data/spincur.h"
#include "analysis/data/vespilo.h"
#include "analysis/graphics/glyphs.h"
#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "runtime/format.h"
#include "runtime/listin.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace karvo::graphics {

namespace {

const std::string DASH52(52, '-'), DASH54(54, '-');

// Being noreturn lets callers go straight on to use what they have just checked, with no else
// branch.
[[noreturn]] void halt(const std::string& msg) {
  rt::lprint(msg);
  rt::stop(1);
}

// Has to run before the dialogue, so that a run without loaded data ends before any answer is
// consumed.
void check_loaded(const char* name) {
  if (!data::VESPILO.switches.LOADED) halt(std::string(name) + ": dati per uso vespilo non caricati");
}

// First character of one answer line; an empty line or end of input gives
// a blank, which is the default answer (no).
char answer() {
  std::string line;
  if (!std::getline(std::cin, line) || line.empty()) return ' ';
  return line[0];
}
bool yes_en() {
  const char a = answer();
  return a == 'y' || a == 'Y';
}
bool yes_it() {
  const char a = answer();
  return a == 's' || a == 'S';
}

// Fills v in order and ends the run on the first value that cannot be read, so callers never go on
// with a partly filled array.
void read_reals(double* v, int n, const char* routine, const char* what) {
  rt::ListReader r(std::cin);
  for (int c = 0; c < n; ++c)
    if (!r.read_real(v[c], what)) halt(std::string(routine) + ": " + what + " missing (end of input)");
}

// A vector shorter than 1e-10 becomes exactly (0,0,0) instead of being blown up by the division.
// That exact zero is what is_zero compares against, so the two must stay in agreement. For
// instance B = (0,0,2) gives (0,0,1).
void unit_of(const double* B, double* u) {
  const double m = std::sqrt(B[0] * B[0] + B[1] * B[1] + B[2] * B[2]);
  for (int k = 0; k < 3; ++k) u[k] = m < 1e-10 ? 0.0 : B[k] / m;
}
bool is_zero(const double* u) { return u[0] == 0.0 && u[1] == 0.0 && u[2] == 0.0; }

// The print helpers below fix one format per value type, so the numbers line up in all blocks;
// labels must carry their own padding.
void vec3(const char* label, const double* v) { rt::fput("(A,3F10.4)", label, v[0], v[1], v[2]); }
void vec2(const char* label, const double* v) { rt::fput("(A,2F10.4)", label, v[0], v[1]); }
void real1(const char* label, double v) { rt::fput("(A,F10.4)", label, v); }
void int1(const char* label, int v) { rt::fput("(A,I5)", label, v); }
void text(const char* line) { rt::fput("(A)", line); }

// One key of a parameter block: its name, the field count of its line and
// what it does with the converted values.
struct Key {
  const char* name;
  int fields;
  std::function<void(const double*, const int*)> act;
};

// Shows the block and reads key lines until an empty line (or, with
// accept_y, a line holding only Y) accepts it; end of input accepts too.
void param_dialogue(const std::function<void()>& show, const std::vector<Key>& keys, bool accept_y) {
  data::FreeInp& fi = data::freeinp();
  for (;;) {
    show();
    int ieof = 0;
    const int nf = fi.RDLINE(0, ieof, 1);
    if (ieof != 0 || nf <= 0) return;
    // Field 1 is the key name, so a key's field count includes the name: RI with its three
    // coordinates has 4 fields.
    const std::string_view k = fi.field(1);
    if (accept_y && nf == 1 && k == "Y") return;
    for (const Key& key : keys) {
      if (k != key.name) continue;
      // A known key with the wrong number of fields changes nothing, and an unknown key falls
      // through the loop likewise. In both cases the block is simply shown again with the values
      // as they stand.
      if (nf == key.fields) {
        // Room for three values after the name, so a Key may declare at most 4 fields. Each value
        // is delivered both as a real and as an integer, and the action picks the one it needs.
        double v[3] = {0, 0, 0};
        int iv[3] = {0, 0, 0};
        for (int f = 2; f <= nf; ++f) fi.RPNVAL(fi.FSTART[f], fi.FEND[f], v[f - 2], iv[f - 2]);
        key.act(v, iv);
      }
      break;
    }
  }
}

// The parameters of one plot and the keys that set them.
struct Params {
  // These starting values hold unless a plot calls filters(), which replaces FMM and FRAC.
  double FATT = 10.0, STEP = 0.4, FMM[2] = {0.0, 0.1}, FRAC = 1.0;
  int LUNA = 1, JTERM = 0, METH = 0;
  bool VELO = false;
  // Replacements of negative values.
  double fatt_neg = 9.0, frac_neg = 0.3, fmm_neg[2] = {0.001, 0.2};
  // An out-of-range JTERM falls back to jterm_caller, the value passed in by the caller, and not
  // to the last one typed.
  int jterm_max = 4, jterm_caller = 0;
  void terms(int jterm, int meth) {
    JTERM = jterm_caller = jterm;
    METH = meth;
  }
  // The lower cutoff is 0.001 for each plot that calls this; only the upper one and FRAC differ.
  // FRE3D does not call it and so starts from a lower cutoff of 0.
  void filters(double fmm_max, double frac) {
    FMM[0] = 0.001, FMM[1] = fmm_max;
    FRAC = frac;
  }
};

// Keeps the bare pointer and writes through it, so dst must outlive the dialogue. Where dst is an
// argument of the plot function, the typed values are still in the caller's array after the plot
// returns.
Key vec_key(const char* name, double* dst) {
  return {name, 4, [dst](const double* v, const int*) {
            for (int k = 0; k < 3; ++k) dst[k] = v[k];
          }};
}
// The two cutoffs are replaced independently: with the default replacements, FMM -1 0.5 gives
// 0.001 and 0.5. Like the other Params keys it holds a reference to p, which must therefore stay
// in place while the key list is in use.
Key fmm_key(Params& p) {
  return {"FMM", 3, [&p](const double* v, const int*) {
            p.FMM[0] = v[0] < 0 ? p.fmm_neg[0] : v[0];
            p.FMM[1] = v[1] < 0 ? p.fmm_neg[1] : v[1];
          }};
}
// The replacement for a negative scale is passed in because it differs by plot: 10 for the movie,
// 9 elsewhere. Zero is not negative and is taken as typed.
Key fatt_key(Params& p, double neg) {
  return {"FATT", 2, [&p, neg](const double* v, const int*) { p.FATT = v[0] < 0 ? neg : v[0]; }};
}
// A STEP of 0 would leave the grid counts undefined: refused, value kept.
Key step_key(Params& p) {
  return {"STEP", 2, [&p](const double* v, const int*) {
            if (v[0] == 0.0) {
              rt::fput("(A,F10.4)", " STEP 0 refused, kept", p.STEP);
              return;
            }
            // Only negative steps reach the 0.4 replacement, since zero has already returned
            // above; the grid therefore gets a positive step from this key.
            p.STEP = v[0] < 0 ? 0.4 : v[0];
          }};
}
Key frac_key(Params& p) {
  return {"FRAC", 2, [&p](const double* v, const int*) { p.FRAC = v[0] < 0 ? p.frac_neg : v[0]; }};
}
// With jterm_max 4 and a caller's value of 1, typing 2 gives 2, and typing 5 or -1 afterwards
// gives 1 again.
Key jterm_key(Params& p) {
  return {"JTERM", 2, [&p](const double*, const int* i) {
            p.JTERM = i[0] < 0 || i[0] > p.jterm_max ? p.jterm_caller : i[0];
          }};
}
Key meth_key(Params& p) {
  return {"METH", 2, [&p](const double*, const int* i) { p.METH = i[0]; }};
}
// Anything other than 0 or 1 becomes 1, the same as the default.
Key luna_key(Params& p) {
  return {"LUNA", 2, [&p](const double*, const int* i) { p.LUNA = i[0] < 0 || i[0] > 1 ? 1 : i[0]; }};
}

// The point set of one plot: the external file's points, or the movie's
// table.  Module storage, allocated once at its full size.
struct PointTable {
  // Entries 0 to n-1 are the current points; what lies beyond n is left over from earlier plots.
  // The flag column is used by the movie, where a positive value marks a point that takes part in
  // the later frames.
  std::vector<float> x, y, z, flag;
  int n = 0;
  void reserve_all() {
    // The arrays keep their size for the life of the program, so a second call returns here with
    // the contents untouched.
    if (x.size() == std::size_t(ARROW_MAX_POINTS)) return;
    x.assign(ARROW_MAX_POINTS, 0.0f);
    y.assign(ARROW_MAX_POINTS, 0.0f);
    z.assign(ARROW_MAX_POINTS, 0.0f);
    flag.assign(ARROW_MAX_POINTS, 0.0f);
  }
};

// The movie's per-point slots of one frame: the position drawn, J there
// and the step taken (negative: the point stayed).
struct FrameSlots {
  // P and J hold three consecutive doubles per point, so point k starts at index 3*k, while h has
  // one entry per point.
  std::vector<double> P, J, h;
  void reserve_all() {
    if (h.size() == std::size_t(ARROW_MAX_POINTS)) return;
    P.assign(3 * std::size_t(ARROW_MAX_POINTS), 0.0);
    J.assign(3 * std::size_t(ARROW_MAX_POINTS), 0.0);
    h.assign(ARROW_MAX_POINTS, 0.0);
  }
};
// The storage is shared by all calls in the process, so nothing may rely on its contents surviving
// another movie.
FrameSlots& frame_slots() {
  static FrameSlots s;
  s.reserve_all();
  return s;
}
// One table serves file input and the movie alike; reading a new points file overwrites the
// previous set.
PointTable& point_table() {
  static PointTable t;
  t.reserve_all();
  return t;
}

// File name line of the point question, kept whole (case and length).
std::string read_name(const char* routine) {
  std::string line;
  if (!std::getline(std::cin, line)) halt(std::string(routine) + ": points file name missing (end of input)");
  const auto b = line.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  const auto e = line.find_last_not_of(' ');
  return line.substr(b, e - b + 1);
}

// One record: N, then N x, N y and N z in single precision.
void read_points_file(const std::string& name, const char* too_many, PointTable& t) {
  rt::UnitFile f = rt::UnitFile::open_if_exists(1, name);
  if (!f.is_open()) halt("points file " + name + " not found");
  rt::RecordReader r;
  // The count takes 4 bytes, so a shorter record cannot even be asked for it.
  if (!f.try_read(r) || r.remaining() < 4) halt("points file " + name + ": no point count");
  const int32_t n = r.i4();
  if (n < 0) halt("points file " + name + ": negative point count");
  // Checked before the spans are built, because the table's arrays have a fixed length of
  // ARROW_MAX_POINTS.
  if (n > ARROW_MAX_POINTS) {
    rt::lprint(too_many, ARROW_MAX_POINTS);
    rt::stop(1);
  }
  // Three coordinates of 4 bytes each make 12 bytes per point: a count of 100 needs 1200 more
  // bytes in the same record. Extra bytes at the end are tolerated.
  if (r.remaining() < 12 * std::size_t(n)) halt("points file " + name + ": record shorter than its points");
  r.r4(std::span<float>(t.x.data(), std::size_t(n)));
  r.r4(std::span<float>(t.y.data(), std::size_t(n)));
  r.r4(std::span<float>(t.z.data(), std::size_t(n)));
  // Set last, once all three columns are filled, so the count never covers coordinates that have
  // not been read.
  t.n = n;
  f.close();
}

// Number of grid values from lo in steps of step that do not pass hi. From 0 to 1 by 0.4 the
// quotient is about 3.5, giving 3 values: 0, 0.4 and 0.8. The 1e-6 keeps an end point that falls
// exactly on the grid from being lost to rounding: 0 to 0.8 also gives 3.
int64_t axis_count(double lo, double hi, double step) {
  const double q = std::trunc((hi + 1e-6 - lo + step) / step);
  // Written as a negated test so that a NaN quotient gives 0 as well, along with a box whose hi
  // lies a step or more below lo.
  if (!(q > 0)) return 0;
  // The cap keeps the conversion to an integer defined when a tiny step makes the quotient huge or
  // infinite.
  return q > 1e12 ? int64_t(1e12) : int64_t(q);
}

// The box grid, x outermost and z innermost, coordinates accumulated.
template <class F>
void grid_points(const double* RI, const double* RF, double STEP, F&& visit) {
  // The counts are fixed before the loops start, so rounding in the accumulated coordinates can
  // shift a point slightly but cannot add or drop one.
  const int64_t nx = axis_count(RI[0], RF[0], STEP), ny = axis_count(RI[1], RF[1], STEP),
                nz = axis_count(RI[2], RF[2], STEP);
  double x = RI[0];
  for (int64_t i = 0; i < nx; ++i) {
    double y = RI[1];
    for (int64_t j = 0; j < ny; ++j) {
      double z = RI[2];
      for (int64_t k = 0; k < nz; ++k) {
        visit(x, y, z);
        z += STEP;
      }
      y += STEP;
    }
    x += STEP;
  }
}
int64_t grid_size(const double* RI, const double* RF, double STEP) {
  const int64_t nx = axis_count(RI[0], RF[0], STEP), ny = axis_count(RI[1], RF[1], STEP),
                nz = axis_count(RI[2], RF[2], STEP);
  if (nx == 0 || ny == 0 || nz == 0) return 0;
  // The product is formed in doubles first because three capped counts can reach 1e36, far beyond
  // int64_t. Such a grid reports INT64_MAX, which still compares correctly against any point
  // limit.
  const double t = double(nx) * double(ny) * double(nz);
  return t > 9e18 ? INT64_MAX : nx * ny * nz;
}

// Visits every point of the chosen source: the file's in file order, or
// the grid's.  Returns the number of points visited.
template <class F>
int64_t each_point(bool from_file, const std::string& name, const char* too_many, const double* RI,
                   const double* RF, double STEP, F&& visit) {
  if (from_file) {
    PointTable& t = point_table();
    read_points_file(name, too_many, t);
    for (int k = 0; k < t.n; ++k) visit(double(t.x[k]), double(t.y[k]), double(t.z[k]));
    return t.n;
  }
  // Grid points are handed on one at a time without being stored, so the table's size does not
  // limit a grid taken this way. The count is returned because the caller prints it.
  int64_t n = 0;
  grid_points(RI, RF, STEP, [&](double x, double y, double z) {
    ++n;
    visit(x, y, z);
  });
  return n;
}

// The arrow along the unit direction u from P0, L long, head 0.5 bohr long.
void direction_arrow(const double* P0, double L, const double* u, int code) {
  double T[3], H[3], w[3];
  for (int k = 0; k < 3; ++k) {
    // T is the tip and H the base of the head, 0.5 behind it: from the origin with L = 2 along z,
    // the tip is at z = 2 and the head starts at z = 1.5.
    T[k] = P0[k] + L * u[k];
    H[k] = T[k] - 0.5 * u[k];
  }
  // Lengths of u projected on the xy, xz and yz planes. For a unit u their squares add up to 2, so
  // the largest is at least about 0.816, and dividing by the largest cannot divide by zero. A zero
  // u would break this, so callers must rule it out first.
  const double a = std::sqrt(u[0] * u[0] + u[1] * u[1]), b = std::sqrt(u[0] * u[0] + u[2] * u[2]),
               c = std::sqrt(u[1] * u[1] + u[2] * u[2]);
  if (c >= a && c >= b)
    w[0] = 0.0, w[1] = u[2] / c, w[2] = u[1] / c;
  else if (b >= a)
    w[0] = u[2] / b, w[1] = 0.0, w[2] = u[0] / b;
  else
    w[0] = u[1] / a, w[1] = u[0] / a, w[2] = 0.0;
  // Emits one vertex, displaced by s along w from a point on the arrow's axis, together with its
  // number in the sequence.
  auto v = [&](const double* base, double s, int value) {
    PRIM3D(base[0] + s * w[0], base[1] + s * w[1], base[2] + s * w[2], code, double(value));
  };
  // Half widths of the shaft and of the head, so the head is three times as wide as the shaft.
  const double sh = 0.0833333, hd = 0.25;
  // The seven vertices are numbered downwards from 7 to 1: the four corners of the shaft, the two
  // corners of the head, and the tip last. Order and numbers belong together and should be changed
  // together.
  v(H, sh, 7);
  v(P0, sh, 6);
  v(P0, -sh, 5);
  v(H, -sh, 4);
  v(H, hd, 3);
  v(H, -hd, 2);
  v(T, 0.0, 1);
}

// Tail and length of a direction arrow; nothing is drawn along a zero u.
void ask_direction_arrow(const char* routine, const double* u, const char* length_prompt, int code) {
  double P0[3], L;
  rt::lprint("x0,y0,z0 in a.u.");
  read_reals(P0, 3, routine, "arrow tail x0,y0,z0");
  rt::lprint(length_prompt);
  read_reals(&L, 1, routine, "arrow length");
  // Tail and length are read even when u is zero, so the answers that follow in a prepared input
  // stay aligned with their prompts.
  if (!is_zero(u)) direction_arrow(P0, L, u, code);
}

void reference_arrow(const char* routine, const char* components, const char* where, const double* u,
                     const Params& p, double& VMAX) {
  double J[3], P[3];
  rt::lprint(components);
  read_reals(J, 3, routine, "reference arrow components");
  rt::lprint(where);
  read_reals(P, 3, routine, "reference arrow position");
  float flag;
  // Uses the plot's own scale, cutoffs and LUNA, so the reference arrow can be compared directly
  // with the arrows already drawn. The callers have printed their maximum by then, so this arrow
  // cannot alter the reported figure.
  FRECCIA3D(P[0], P[1], P[2], J, u, p.FATT, p.FMM, p.FRAC, VMAX, p.LUNA, flag);
}

// Point question and name, English or Italian.
bool ask_source(bool italian, const char* routine, std::string& name) {
  rt::lprint(italian ? "superfice di punti? [n]" : "external grid points y/n? [n]");
  const bool file = italian ? yes_it() : yes_en();
  if (file) {
    rt::lprint(italian ? "nome file punti?" : "file name with grid points?");
    name = read_name(routine);
  }
  return file;
}

// Here n counts the points whose arrow came back with a positive flag and N all points visited, so
// n is at most N.
void summary_en(int64_t n, int64_t N, double VMAX) {
  rt::lprint("used", n, " points over", N, " calculated");
  rt::fput("(A,F13.7,A)", " |J| max ", VMAX, " a.u.");
}
void summary_it(int64_t n, int64_t N, const char* label, double VMAX) {
  rt::lprint("Disegnati", n, " punti su", N, " calcolati");
  real1(label, VMAX);
}

// A whole plot over the chosen points: one evaluation each through field
// (false: no arrow at this point), then the arrow.  The points are taken in
// chunks whose fields are evaluated on every core, each into its own slot;
// the arrows follow in point order.
template <class Field>
void draw_points(bool file, const std::string& name, const char* too_many, const double* RI,
                 const double* RF, const Params& p, const double* u, Field&& field, int64_t& n,
                 int64_t& N, double& VMAX) {
  VMAX = 0.0;
  n = 0;
  // Bounds the buffers whatever the size of the grid: 10000 points are handled as two full chunks
  // of 4096 and a last one of 1808.
  constexpr int CHUNK = 4096;
  std::vector<double> X(3 * CHUNK), F(3 * CHUNK);
  // Bytes rather than vector<bool>, whose packed bits would make parallel writes to neighbouring
  // points collide.
  std::vector<char> ok(CHUNK);
  int m = 0;
  auto flush = [&] {
    // The field callback runs concurrently, so it may write only to the three doubles it is handed
    // and to its own locals.
    current::point_loop(m, [&](int64_t k) {
      const double* q = &X[std::size_t(3 * k)];
      ok[std::size_t(k)] = field(q[0], q[1], q[2], &F[std::size_t(3 * k)]) ? 1 : 0;
    });
    // Drawing stays in one thread because every call shares VMAX and the output. A slot whose
    // field returned false still holds old numbers and must be skipped.
    for (int k = 0; k < m; ++k) {
      if (!ok[std::size_t(k)]) continue;
      const double* q = &X[std::size_t(3 * k)];
      float flag;
      FRECCIA3D(q[0], q[1], q[2], &F[std::size_t(3 * k)], u, p.FATT, p.FMM, p.FRAC, VMAX, p.LUNA, flag);
      if (flag > 0) ++n;
    }
    // Empties the buffer for the next chunk; without it the following point would be written past
    // the end of X.
    m = 0;
  };
  N = each_point(file, name, too_many, RI, RF, p.STEP, [&](double x, double y, double z) {
    X[std::size_t(3 * m)] = x, X[std::size_t(3 * m + 1)] = y, X[std::size_t(3 * m + 2)] = z;
    // Flushes as soon as the last slot is filled, so m is below CHUNK whenever a new point
    // arrives.
    if (++m == CHUNK) flush();
  });
  // Draws the last, partly filled chunk; with m at 0 it does nothing.
  flush();
}

// The point question, the plot over the chosen points and its summary;
// label is the Italian summary's maximum line (English: none).  Returns the
// largest modulus drawn.
template <class Field>
double ask_and_draw(bool italian, const char* routine, const char* label, const double* RI, const double* RF,
                    const Params& p, const double* u, Field&& field) {
  std::string name;
  const bool file = ask_source(italian, routine, name);
  // Kept in a named string because draw_points receives only a pointer into it, which has to stay
  // valid during the whole plot.
  const std::string too_many = std::string(routine) + (italian ? ": troppi punti max" : ": too much points max");
  int64_t n, N;
  double VMAX;
  draw_points(file, name, too_many.c_str(), RI, RF, p, u, field, n, N, VMAX);
  if (italian)
    summary_it(n, N, label, VMAX);
  else
    summary_en(n, N, VMAX);
  return VMAX;
}

// The box, filter and scale lines of the Italian and the English blocks.
void box_lines_it(const double* RI, const double* RF, const Params& p, bool step) {
  vec3(" vertice iniziale......RI", RI);
  vec3(" vertice finale........RF", RF);
  vec2(" filtri min/max.......FMM", p.FMM);
  real1(" scala frecce a0/J...FATT", p.FATT);
  if (step) real1(" step frecce.........STEP", p.STEP);
}
void box_lines_en(const double* RI, const double* RF, const Params& p) {
  vec3(" lower vertex............RI", RI);
  vec3(" upper vertex............RF", RF);
  vec2(" cutoff min/max.........FMM", p.FMM);
  real1(" arrow fatt a0/J.......FATT", p.FATT);
  real1(" arrow density.........STEP", p.STEP);
}
void luna_line(bool italian, const Params& p) {
  if (italian)
    int1(" 0=lunghezza,1=area.............LUNA", p.LUNA);
  else
    int1(" 0=length,1=area.......LUNA", p.LUNA);
}
void block_start(bool italian, const char* title) {
  rt::lprint(italian ? DASH54 : DASH52);
  rt::lprint(title);
}
void block_end(bool italian) {
  text(italian ? " ok? [s]" : " ok? [y]");
  rt::lprint(italian ? DASH54 : DASH52);
}
// The field and gauge lines of the Italian current blocks.
void field_lines_it(const double* u, const double* G) {
  vec3(" campo magnetico........B", u);
  vec3(" origine gauge..........G", G);
}
void terms_lines_it(const Params& p) {
  int1(" 0=par+dia,1=par,2=dia,3=S,4=A.JTERM", p.JTERM);
  int1(" 0=co,1=dz1,2=dz2,3=pz1,4=pz2...METH", p.METH);
}

void ask_reference_en(const char* routine, const double* u, const Params& p, double& VMAX) {
  rt::lprint("reference arrow y/n? [n]");
  if (yes_en()) reference_arrow(routine, "J_ref components Jx,Jy,Jz?", "where x,y,z?", u, p, VMAX);
}
// The Italian plots' closing questions: a reference arrow, then B.
void ask_reference_and_b_it(const char* routine, const char* components, const double* u, const Params& p,
                            double& VMAX) {
  rt::lprint("disegno la freccia di riferimento? [n]");
  if (yes_it()) reference_arrow(routine, components, "Dove x,y,z?", u, p, VMAX);
  rt::lprint("disegno il vettore B? [n]");
  if (yes_it()) ask_direction_arrow(routine, u, "lunghezza in a.u.", 21);
}

// Returns the density and leaves it in R[0] in the first branch; GRARO3D calls with deriv 1 and
// takes the gradient from R[1] to R[3], so R needs four slots. The unrestricted routine also fills
// S, which is not used here.
double density(double x, double y, double z, int deriv, double* R) {
  if (!data::VESPILO.counts.RCS && data::VESPILO.counts.UNR) {
    double S[4];
    data::URODRX(x, y, z, R, S, deriv);
    return R[0];
  }
  return data::RODR(x, y, z, R, deriv);
}

}  // namespace

// KIND picks the field: 1 evaluates JBDR, 2 JEDR and 3 JNLDR. Any other value stops the run the
// first time the block is shown, before a key is read.
void FRE3D(double* B, int JTERM, int METH, double* G, double* RI, double* RF, int KIND) {
  check_loaded("FRE3D");
  Params p;
  p.terms(JTERM, METH);
  double u[3];
  // B and E are two names for the same array, so either key sets the vector whatever KIND is.
  const std::vector<Key> keys = {vec_key("B", B), vec_key("E", B),   vec_key("G", G),  vec_key("RI", RI),
                                 vec_key("RF", RF), fmm_key(p),       fatt_key(p, 9.0), step_key(p),
                                 frac_key(p),       jterm_key(p),     meth_key(p),      luna_key(p),
                                 {"VELO", 1, [&p](const double*, const int*) { p.VELO = !p.VELO; }}};
  param_dialogue(
      [&] {
        // Recomputed at every showing because a key may just have changed B. B itself keeps the
        // length that was typed; only u is normalised.
        unit_of(B, u);
        block_start(false, "FRE3D");
        if (KIND == 1 || KIND == 3)
          vec3(" magnetic field...........B", u);
        else if (KIND == 2)
          vec3(" campo dE/dt..............E", u);
        else {
          text(" campo ???");
          rt::stop(1);
        }
        if (KIND == 1) {
          if (p.METH == 0) vec3(" gauge origin.............G", G);
          int1(" comp 0=p+d,1=p,2=d...JTERM", p.JTERM);
          int1(" method 0,1,2,3,4......METH", p.METH);
          rt::fput("(A,L5)", " Velocity plot.........VELO", p.VELO);
        }
        box_lines_en(RI, RF, p);
        real1(" J.B>J*frac color......FRAC", p.FRAC);
        luna_line(false, p);
        block_end(false);
      },
      keys, true);
  unit_of(B, u);
  // The VELO key is accepted for every KIND, but the division by the density applies to KIND 1
  // alone.
  const bool velo = p.VELO && KIND == 1;
  double VMAX = ask_and_draw(false, "FRE3D", nullptr, RI, RF, p, u,
                             [&](double x, double y, double z, double* J) {
                               if (KIND == 1) {
                                 current::JBDR(x, y, z, J, u, p.JTERM, p.METH, G, false);
                                 if (velo) {
                                   double R[4];
                                   const double rho = density(x, y, z, 0, R);
                                   // Skips the point when the density is zero, negative or NaN, so
                                   // the division below always has a positive divisor. Such points
                                   // still count among those calculated.
                                   if (!(rho > 0.0)) return false;
                                   for (int k = 0; k < 3; ++k) J[k] /= rho;
                                 }
                               } else if (KIND == 2) {
                                 current::JEDR(x, y, z, J, u, false);
                               } else {
                                 // T and q are local to each evaluation, so points computed at the
                                 // same time do not share the arrays passed to JNLDR.
                                 double T[9], q[3] = {u[0], u[1], u[2]};
                                 data::JNLDR(x, y, z, T, J, q, false);
                               }
                               return true;
                             });
  ask_reference_en("FRE3D", u, p, VMAX);
  // Without a direction there is nothing to draw, so the question itself is left out and no answer
  // is expected.
  if (is_zero(u)) return;
  rt::lprint(KIND == 2 ? "dE/dt direction y/n? [n]" : "B direction y/n? [n]");
  if (!yes_en()) return;
  ask_direction_arrow("FRE3D", u, "module in a.u.", 17);
}

// Draws frame 0 from the chosen points, then lets the points that received an arrow drift along
// the current, drawing one further frame per step. NFRM may be 0, which leaves only frame 0.
void FRE3DMOV(double* B, int JTERM, int METH, double* G, double* RI, double* RF) {
  check_loaded("FRE3DMOV");
  Params p;
  p.filters(0.2, 0.3);
  p.terms(JTERM, METH);
  int NFRM = 1;
  double DTMP = 1.0;
  double u[3];
  const std::vector<Key> keys = {
      vec_key("B", B), vec_key("G", G), vec_key("RI", RI), vec_key("RF", RF), fmm_key(p),
      fatt_key(p, 10.0), step_key(p), frac_key(p), jterm_key(p), meth_key(p), luna_key(p),
      {"NFRM", 2, [&](const double*, const int* i) { NFRM = i[0] < 0 ? 1 : i[0]; }},
      {"DTMP", 2, [&](const double* v, const int*) { DTMP = v[0] < 0 ? 1.0 : v[0]; }}};
  param_dialogue(
      [&] {
        unit_of(B, u);
        block_start(true, "FRE3DMOV");
        field_lines_it(u, G);
        box_lines_it(RI, RF, p, true);
        real1(" J.B>J*frac colore...FRAC", p.FRAC);
        terms_lines_it(p);
        luna_line(true, p);
        int1(" numero di frame nel movie......NFRM", NFRM);
        rt::fput("(A,F10.6)", " delta time.....................DTMP", DTMP);
        block_end(true);
      },
      keys, false);
  unit_of(B, u);
  PointTable& t = point_table();
  std::string name;
  if (ask_source(true, "FRE3DMOV", name)) {
    read_points_file(name, "FRE3DMOV: troppi punti max", t);
  } else {
    // Must come before the fill, because the loop below stores every grid point in the fixed-size
    // table without checking again.
    if (grid_size(RI, RF, p.STEP) > ARROW_MAX_POINTS) {
      rt::lprint("FRE3DMOV: troppi punti max", ARROW_MAX_POINTS);
      rt::stop(1);
    }
    t.n = 0;
    grid_points(RI, RF, p.STEP, [&](double x, double y, double z) {
      t.x[t.n] = float(x), t.y[t.n] = float(y), t.z[t.n] = float(z);
      ++t.n;
    });
  }
  FrameSlots& sl = frame_slots();
  double VMAX = 0.0;
  int n = 0;
  // All currents are computed in parallel into their own slots first; the loop after it draws them
  // in point order.
  current::point_loop(t.n, [&](int64_t k) {
    current::JBDR(t.x[std::size_t(k)], t.y[std::size_t(k)], t.z[std::size_t(k)], &sl.J[std::size_t(3 * k)], u,
                  p.JTERM, p.METH, G, false);
  });
  for (int k = 0; k < t.n; ++k) {
    // The flag is kept in the table this time: it decides which points move and are drawn in every
    // later frame.
    FRECCIA3D(t.x[k], t.y[k], t.z[k], &sl.J[std::size_t(3 * k)], u, p.FATT, p.FMM, p.FRAC, VMAX, p.LUNA,
              t.flag[k]);
    if (t.flag[k] > 0) ++n;
  }
  rt::fput("(A,I3,I5,A,F10.4)", " Frame", 0, n, " punti, modulo max JB(r) ", VMAX);

  // The frames go to the doubled unit; a stop on the way leaves the graphic
  // unit as the caller had it.
  struct UnitBack {
    int saved;
    ~UnitBack() { GRAPHIC_UNIT = saved; }
  } back{GRAPHIC_UNIT};
  GRAPHIC_UNIT *= 2;
  // Starting values beyond the expected range, so the first step replaces both. If no point moves
  // they are printed as they are.
  double hmax = 1e-6, hmin = 1e6;
  // With no frames requested, an existing FRAMES.txt is left as it is and a missing one is created
  // empty.
  if (NFRM > 0) {
    open_text_unit(GRAPHIC_UNIT, "FRAMES.txt");
  } else if (!std::filesystem::exists("FRAMES.txt")) {
    std::ofstream("FRAMES.txt").close();
  }
  // Unit direction of J at q, zero where J vanishes.
  auto dir = [&](const double* q, double* k) {
    double F[3];
    current::JBDR(q[0], q[1], q[2], F, u, p.JTERM, p.METH, G, false);
    const double m = std::sqrt(F[0] * F[0] + F[1] * F[1] + F[2] * F[2]);
    for (int c = 0; c < 3; ++c) k[c] = m > 0.0 ? F[c] / m : 0.0;
  };
  // One moving point's frame: J at its position, then one Runge-Kutta step
  // of length |J|/rho DTMP along the unit flow direction.
  auto move = [&](int64_t k) {
    const std::size_t i = std::size_t(k);
    double* P = &sl.P[3 * i];
    double* J = &sl.J[3 * i];
    // The old position is copied before the table is overwritten, since the frame draws the arrow
    // where the point was before its step. P also keeps the base point fixed through the four
    // stages.
    P[0] = t.x[i], P[1] = t.y[i], P[2] = t.z[i];
    current::JBDR(P[0], P[1], P[2], J, u, p.JTERM, p.METH, G, false);
    double R[4];
    const double rho = density(P[0], P[1], P[2], 0, R);
    const double jm = std::sqrt(J[0] * J[0] + J[1] * J[1] + J[2] * J[2]);
    // Marks the point as not moved until a step is known; the drawing loop leaves negative values
    // out of the step extremes.
    sl.h[i] = -1.0;
    // No flow direction or no density: the point stays for this frame.
    if (!(jm > 0.0) || !(rho > 0.0)) return;
    // Path length for this frame, speed times time: a modulus of 0.02 with density 0.1 and DTMP 1
    // gives h = 0.2.
    const double h = jm / rho * DTMP;
    sl.h[i] = h;
    double k1[3], k2[3], k3[3], k4[3], q[3];
    // The first stage reuses the J already computed for the arrow, so a step costs four current
    // evaluations in total and not five.
    for (int c = 0; c < 3; ++c) k1[c] = J[c] / jm;
    for (int c = 0; c < 3; ++c) q[c] = P[c] + 0.5 * h * k1[c];
    dir(q, k2);
    for (int c = 0; c < 3; ++c) q[c] = P[c] + 0.5 * h * k2[c];
    dir(q, k3);
    for (int c = 0; c < 3; ++c) q[c] = P[c] + h * k3[c];
    dir(q, k4);
    // The weights add up to 6, so in a uniform flow the point advances by exactly h, up to
    // rounding. Speed is taken at the starting point only; the later stages contribute directions.
    t.x[i] = float(P[0] + h / 6 * (k1[0] + 2 * k2[0] + 2 * k3[0] + k4[0]));
    t.y[i] = float(P[1] + h / 6 * (k1[1] + 2 * k2[1] + 2 * k3[1] + k4[1]));
    t.z[i] = float(P[2] + h / 6 * (k1[2] + 2 * k2[2] + 2 * k3[2] + k4[2]));
  };
  for (int e = 1; e <= NFRM; ++e) {
    // Five characters of text, three integers of width 5 and a real of width 10 fill exactly 30
    // columns. The count n is still the one from the previous frame here, so the line must be
    // written before n is reset.
    write_text_line(GRAPHIC_UNIT, rt::ff("(A,3I5,F10.6)", "Frame", e, NFRM, n, DTMP).substr(0, 30));
    VMAX = 0.0;
    // Opens the cutoffs, so a point selected in frame 0 is not filtered out later because its
    // modulus has changed. They stay open for the reference arrow at the end.
    p.FMM[0] = -1e9, p.FMM[1] = 1e9;
    n = 0;
    // Each call changes only the table entries and slots of its own point, which is what allows
    // the points to be moved in parallel.
    current::point_loop(t.n, [&](int64_t k) {
      if (t.flag[std::size_t(k)] > 0) move(k);
    });
    for (int k = 0; k < t.n; ++k) {
      if (!(t.flag[k] > 0)) continue;
      ++n;
      const double* P = &sl.P[3 * std::size_t(k)];
      // Receives the flag of this drawing and is dropped, so the selection made in frame 0 stays
      // the same through the movie.
      float scratch;
      FRECCIA3D(P[0], P[1], P[2], &sl.J[3 * std::size_t(k)], u, p.FATT, p.FMM, p.FRAC, VMAX, p.LUNA, scratch);
      const double h = sl.h[std::size_t(k)];
      if (h < 0) continue;
      hmax = std::max(hmax, h);
      hmin = std::min(hmin, h);
    }
    rt::fput("(A,I3,I5,A,F10.4)", " Frame", e, n, " punti, modulo max JB(r) ", VMAX);
  }
  rt::fput("(A,E10.4)", " step max...", hmax);
  rt::fput("(A,E10.4)", " step min...", hmin);
  if (NFRM > 0) close_text_unit(GRAPHIC_UNIT);
  // Back to the caller's unit before the closing questions, so their arrows join frame 0 and not
  // the frames file. The guard's destructor then sets the same value again.
  GRAPHIC_UNIT /= 2;

  ask_reference_and_b_it("FRE3DMOV", "Componenti JB di riferimento JBx,JBy,JBz?", u, p, VMAX);
}

// Evaluates no field itself: P and J hold NP given points and their vectors, three doubles each,
// and the choice of source only selects which of them are drawn.
void FRE3D_GCE(double* B, double* RI, double* RF, const std::string*, const double*, int, const double* P,
               const double* J, int, int, int NP) {
  Params p;
  p.filters(0.2, 0.3);
  double u[3];
  const std::vector<Key> keys = {vec_key("B", B), vec_key("RI", RI), vec_key("RF", RF), fmm_key(p),
                                 fatt_key(p, 9.0), frac_key(p), luna_key(p)};
  param_dialogue(
      [&] {
        unit_of(B, u);
        rt::lprint(DASH54);
        vec3(" campo magnetico........B", u);
        box_lines_it(RI, RF, p, false);
        real1(" J.B>J*frac colore...FRAC", p.FRAC);
        luna_line(true, p);
        block_end(true);
      },
      keys, false);
  unit_of(B, u);
  std::string name;
  double VMAX = 0.0;
  int64_t n = 0, N = 0;
  auto draw = [&](int j) {
    float flag;
    FRECCIA3D(P[3 * j], P[3 * j + 1], P[3 * j + 2], J + 3 * j, u, p.FATT, p.FMM, p.FRAC, VMAX, p.LUNA,
              flag);
    if (flag > 0) ++n;
  };
  if (ask_source(true, "FRE3D_GCE", name)) {
    PointTable& t = point_table();
    read_points_file(name, "FRE3D: troppi punti max", t);
    N = t.n;
    for (int k = 0; k < t.n; ++k) {
      const double q[3] = {t.x[k], t.y[k], t.z[k]};
      // Squared distance, so a given point about 31600 or more away from the file point is not
      // accepted. With NP at 0 near stays -1 and nothing is drawn.
      double best = 1e9;
      int near = -1;
      for (int j = 0; j < NP; ++j) {
        const double dx = P[3 * j] - q[0], dy = P[3 * j + 1] - q[1], dz = P[3 * j + 2] - q[2];
        const double d2 = dx * dx + dy * dy + dz * dz;
        // The strict comparison keeps the first of several equally near points.
        if (d2 < best) best = d2, near = j;
      }
      // The arrow stands at the given point, not at the file's. Two file points with the same
      // nearest neighbour draw that arrow twice and count twice.
      if (near >= 0) draw(near);
    }
  } else {
    for (int j = 0; j < NP; ++j) {
      bool in = true;
      // Both faces of the box are included, so a box with RI equal to RF on one axis still selects
      // points lying exactly in that plane.
      for (int c = 0; c < 3; ++c) in = in && RI[c] <= P[3 * j + c] && P[3 * j + c] <= RF[c];
      if (!in) continue;
      // Counts only the points inside the box, so the summary's total can be smaller than NP.
      ++N;
      draw(j);
    }
  }
  summary_it(n, N, " Modulo massimo JB(r)...", VMAX);
  ask_reference_and_b_it("FRE3D_GCE", "Componenti JB di riferimento JBx,JBy,JBz?", u, p, VMAX);
}

// Follows the same course as FRE3D with VDOTB as the field, but uses the Italian prompts and
// accepts the block only on an empty line or end of input.
void VOR3D(double* B, int JTERM, int METH, double* G, double* RI, double* RF) {
  check_loaded("VOR3D");
  Params p;
  p.filters(0.2, 0.3);
  p.terms(JTERM, METH);
  double u[3];
  const std::vector<Key> keys = {vec_key("B", B), vec_key("G", G),   vec_key("RI", RI), vec_key("RF", RF),
                                 fmm_key(p),      fatt_key(p, 9.0), step_key(p),       frac_key(p),
                                 jterm_key(p),    meth_key(p),      luna_key(p)};
  param_dialogue(
      [&] {
        unit_of(B, u);
        block_start(true, "VOR3D");
        field_lines_it(u, G);
        box_lines_it(RI, RF, p, true);
        real1(" V.B>V*frac colore...FRAC", p.FRAC);
        terms_lines_it(p);
        luna_line(true, p);
        block_end(true);
      },
      keys, false);
  unit_of(B, u);
  double VMAX = ask_and_draw(true, "VOR3D", " Modulo massimo VB(r)...", RI, RF, p, u,
                             [&](double x, double y, double z, double* V) {
                               current::VDOTB(x, y, z, V, u, p.JTERM, p.METH, G);
                               return true;
                             });
  ask_reference_and_b_it("VOR3D", "Componenti VB di riferimento VBx,VBy,VBz?", u, p, VMAX);
}

void FORCE3D(int JTERM, int METH, double* G, double* RI, double* RF) {
  check_loaded("FORCE3D");
  Params p;
  // A component along a unit vector cannot exceed the modulus, so the condition J.B>J*frac shown
  // in the other blocks cannot be met with 2. This block offers no FRAC key to change it.
  p.filters(0.2, 2.0);
  p.terms(JTERM, METH);
  // Lowers the upper limit from 4, so here JTERM 4 returns to the caller's value.
  p.jterm_max = 3;
  // There is no field to enter in this plot; the fixed z axis only fills the direction argument of
  // the arrow routine.
  const double u[3] = {0.0, 0.0, 1.0};
  const std::vector<Key> keys = {vec_key("G", G), vec_key("RI", RI), vec_key("RF", RF), fmm_key(p),
                                 fatt_key(p, 9.0), step_key(p),      jterm_key(p),      meth_key(p),
                                 luna_key(p)};
  param_dialogue(
      [&] {
        block_start(true, "FORCE3D");
        vec3(" common origin..........G", G);
        box_lines_it(RI, RF, p, true);
        int1(" 0=par+dia,1=par,2=dia,3=lazz..JTERM", p.JTERM);
        int1(" 0=co,1=dz1,2=dz2,3=pz1,4=pz2...METH", p.METH);
        luna_line(true, p);
        block_end(true);
      },
      keys, false);
  ask_and_draw(true, "FORCE3D", " Modulo massimo densita' di forza...", RI, RF, p, u,
               [&](double x, double y, double z, double* F) {
                 current::FDENDR(x, y, z, F, p.JTERM, p.METH, G, false);
                 return true;
               });
}

void GRARO3D(double* RI, double* RF) {
  check_loaded("GRARO3D");
  Params p;
  p.filters(0.2, 2.0);
  const double u[3] = {0.0, 0.0, 1.0};
  const std::vector<Key> keys = {vec_key("RI", RI), vec_key("RF", RF), fmm_key(p),
                                 fatt_key(p, 9.0),  step_key(p),       luna_key(p)};
  param_dialogue(
      [&] {
        block_start(true, "GRARO3D");
        box_lines_it(RI, RF, p, true);
        luna_line(true, p);
        block_end(true);
      },
      keys, false);
  ask_and_draw(true, "GRARO3D", " Modulo massimo gradiente rho ", RI, RF, p, u,
               [&](double x, double y, double z, double* V) {
                 double R[4];
                 // The derivative argument 1 asks for the gradient, which follows the density in
                 // R; the returned density itself is not needed.
                 density(x, y, z, 1, R);
                 V[0] = R[1], V[1] = R[2], V[2] = R[3];
                 return true;
               });
}

void FRE3DSB(int JTERM, int METH, double* RI, double* RF) {
  check_loaded("FRE3DSB");
  Params p;
  p.filters(0.1, 1.0);
  p.terms(JTERM, METH);
  const auto& BS = data::VESPILO.mos.B_STRONG;
  const auto& OS = data::VESPILO.mos.O_STRONG;
  double u[3];
  // Computed once, before the dialogue, since the field comes from the loaded data and has no key
  // that could change it.
  unit_of(BS.data(), u);
  const std::vector<Key> keys = {vec_key("RI", RI), vec_key("RF", RF), fmm_key(p),  fatt_key(p, 9.0),
                                 step_key(p),       frac_key(p),       jterm_key(p), meth_key(p),
                                 luna_key(p)};
  param_dialogue(
      [&] {
        block_start(false, "FRE3DSB - STRONG B");
        vec3(" Magn-field components were", BS.data());
        vec3(" OpeOrigin for CO method is", OS.data());
        rt::lprint(DASH52);
        int1(" comp 0=p+d,1=p,2=d...JTERM", p.JTERM);
        int1(" method 0,1............METH", p.METH);
        box_lines_en(RI, RF, p);
        real1(" J.B>J*frac color......FRAC", p.FRAC);
        luna_line(false, p);
        block_end(false);
      },
      keys, true);
  double VMAX = ask_and_draw(false, "FRE3DSB", nullptr, RI, RF, p, u,
                             [&](double x, double y, double z, double* J) {
                               // Takes neither field nor origin from this function, unlike JBDR; u
                               // serves only the drawing of the arrows.
                               current::JDRB(x, y, z, J, p.JTERM, p.METH, false);
                               return true;
                             });
  ask_reference_en("FRE3DSB", u, p, VMAX);
}

void FRE3DSP(double* RI, double* RF, int KIND) {
  check_loaded("FRE3DSP");
  Params p;
  p.filters(0.1, 1.0);
  // Makes a negative upper cutoff return to 0.1, the value this plot starts with, in place of the
  // usual 0.2.
  p.fmm_neg[1] = 0.1;
  // A local axis, so a Q typed here is forgotten when the plot returns, unlike RI and RF.
  double Q[3] = {0.0, 0.0, 1.0};
  const std::vector<Key> keys = {vec_key("Q", Q), vec_key("RI", RI), vec_key("RF", RF), fmm_key(p),
                                 fatt_key(p, 9.0), step_key(p),      luna_key(p)};
  // Rescales Q in place, so the block shows the normalised axis: typing 0 0 5 displays 0 0 1. A
  // vector no longer than 1e-10 is left alone to avoid dividing by almost nothing.
  auto normalise = [&] {
    const double m = std::sqrt(Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2]);
    if (m > 1e-10)
      for (double& q : Q) q /= m;
  };
  param_dialogue(
      [&] {
        normalise();
        block_start(false, "FRE3DSP");
        vec3(" quantization axis........Q", Q);
        box_lines_en(RI, RF, p);
        luna_line(false, p);
        block_end(false);
      },
      keys, true);
  normalise();
  ask_and_draw(false, "FRE3DSP", nullptr, RI, RF, p, Q,
               [&](double x, double y, double z, double* J) {
                 // A fresh copy of the axis for every evaluation, so parallel calls never pass on
                 // the shared Q itself.
                 double T[9], q[3] = {Q[0], Q[1], Q[2]};
                 switch (KIND) {
                   case 1: data::UJSDRDM(x, y, z, T, J, q, false); break;
                   case 2: data::UJSPCDR(x, y, z, T, J, q, false); break;
                   case 3: data::UJNLDR(x, y, z, T, J, q, false); break;
                   default: halt("FRE3DSP: kind not allowed");
                 }
                 return true;
               });
  const double m = std::sqrt(Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2]);
  // Uses the same threshold as the normalisation, so an axis too short to be rescaled gets no
  // direction question; the negated form also catches NaN.
  if (!(m >= 1e-10)) return;
  rt::lprint("Q direction y/n? [n]");
  if (!yes_en()) return;
  ask_direction_arrow("FRE3DSP", Q, "module in a.u.", 17);
}

}  // namespace karvo::graphics

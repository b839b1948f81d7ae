// The interactive end of the program: the isosurface menu of a box grid,
// the colour-map menu of a flat grid, and the plot both of them ask for.
#include <cmath>
#include <cstdio>
#include <istream>
#include <new>
#include <string>
#include <vector>

#include "analysis/data/freeinp.h"
#include "analysis/data/geometry.h"
#include "analysis/data/vespilo.h"
#include "analysis/graphics/modmol3d.h"
#include "analysis/graphics/moduli23.h"
#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "programs/velmorin/velmorin.h"
#include "programs/velmorin/vlm.h"
#include "runtime/format.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace karvo::velmorin {

namespace {

std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Declared noreturn, so section_family needs no path for a failed allocation.
[[noreturn]] void section_stop(const char* msg) {
  rt::lprint(msg);
  rt::stop(1);
}

// One plane of a flat grid: the normal axis and the two in-plane axes.
struct Plane {
  int n, u, w;
  // Shifts along the normal, of opposite sign, which put the coloured squares and the axis marks
  // on opposite sides of the plane.
  double square_off, mark_off;
};
// Entry k has k as its normal axis. VELMORIN_PLOT picks entries by that, and kMsg in
// section_family is indexed with it.
constexpr Plane kPlanes[3] = {{0, 1, 2, -0.01, 0.01}, {1, 0, 2, 0.01, -0.01}, {2, 0, 1, -0.01, 0.01}};

// n, u and w are a permutation of 0, 1, 2 in every entry of kPlanes, so all three coordinates of P
// are set.
void at(const Plane& p, double c, double u, double w, double* P) {
  P[p.n] = c;
  P[p.u] = u;
  P[p.w] = w;
}

// Colour map, bars and axis marks of the plane of a flat grid.
void colour_map(const PropertySettings& s, const Grid& g, const Plane& p) {
  // Box and counts are put in arrays so that the axis numbers of the plane can index them, and one
  // body serves all three orientations.
  const double lo[3] = {g.XMIN, g.YMIN, g.ZMIN}, hi[3] = {g.XMAX, g.YMAX, g.ZMAX};
  const int cnt[3] = {g.NX, g.NY, g.NZ};
  const double H = g.DELTA * 0.5, D = g.DELTA;
  const double c = lo[p.n];
  double P[3];
  // Squares on the grid's own points of the plane.
  double uu = lo[p.u];
  for (int a = 0; a < cnt[p.u]; ++a, uu += D) {
    double ww = lo[p.w];
    for (int b = 0; b < cnt[p.w]; ++b, ww += D) {
      int idx[3];
      // The grid has a single layer along the normal, hence index 0 there.
      idx[p.n] = 0, idx[p.u] = a, idx[p.w] = b;
      const int code = DCM_COLOR(g.SCALAR_GRID[g.at(idx[0], idx[1], idx[2])], s.DCM_MIN, s.DCM_MAX);
      const double x = c + p.square_off;
      // The four corners lie half a step from the grid point, so neighbouring squares meet edge to
      // edge and the map reaches H beyond the box. The last argument counts the corners down from
      // 4 to 1.
      at(p, x, uu - H, ww - H, P), GRID_LABEL(s, P, code, 4.0);
      at(p, x, uu - H, ww + H, P), GRID_LABEL(s, P, code, 3.0);
      at(p, x, uu + H, ww + H, P), GRID_LABEL(s, P, code, 2.0);
      at(p, x, uu + H, ww - H, P), GRID_LABEL(s, P, code, 1.0);
    }
  }
  const double UMIN = lo[p.u], UMAX = hi[p.u], WMIN = lo[p.w], WMAX = hi[p.w];
  // Used for the bars: it gives the point to PRIM3D as it is, without the GRID_XFORM step that
  // GRID_LABEL applies.
  auto vertex = [&](double u, double w, int code, double value) {
    at(p, c, u, w, P);
    graphics::PRIM3D(P[0], P[1], P[2], code, value);
  };
  if (s.F_SIDEBAR) {
    // The bar advances by half a step, while each piece is a full step D high, so a piece covers
    // half of the one before. With W from 0 to 1 and D = 0.25 this makes 1.125 / 0.125 = 9 pieces,
    // at 0 to 1.
    const long m = long((WMAX - WMIN + H) / H);
    double v = WMIN;
    for (long q = 0; q < m; ++q, v += H) {
      // The colour comes from the position along the bar, not from the field, so the bar runs
      // through the whole colour range whatever the DCM bounds are.
      const int code = DCM_COLOR(v, WMIN, WMAX);
      vertex(UMAX + H, v - H, code, 4.0);
      vertex(UMAX + 0.2 + H, v - H, code, 3.0);
      vertex(UMAX + 0.2 + H, v + D - H, code, 2.0);
      vertex(UMAX + H, v + D - H, code, 1.0);
    }
  }
  if (s.F_TOPBAR) {
    const long m = long((UMAX - UMIN + H) / H);
    double v = UMIN;
    for (long q = 0; q < m; ++q, v += H) {
      const int code = DCM_COLOR(v, UMIN, UMAX);
      vertex(v - H, WMAX + H, code, 4.0);
      vertex(v - H, WMAX + H + 0.2, code, 3.0);
      vertex(v + D - H, WMAX + 0.2 + H, code, 2.0);
      vertex(v + D - H, WMAX + H, code, 1.0);
    }
  }
  if (s.F_QUOTE) {
    const double x = c + p.mark_off;
    auto label = [&](double u, double w, int code, double value) {
      at(p, x, u, w, P);
      GRID_LABEL(s, P, code, value);
    };
    // Marks are one unit apart starting at the lower edge: a range of -2 to 2 gives 5 of them.
    const long mu = long(UMAX + 1 - UMIN);
    double u = UMIN;
    for (long q = 0; q < mu; ++q, u += 1.0) {
      // Each mark is a pair of points 0.2 apart, followed by a label that carries a hundredth of
      // the coordinate: u = 3 is passed as 0.03. Negative coordinates use another offset and
      // value, u = -2 giving -0.026.
      label(u, WMIN, 0, 0.0);
      label(u, WMIN - 0.2, 7, 1.0);
      if (u >= 0)
        label(u - 0.12, WMIN - 0.6, 43, u / 100);
      else
        label(u - 0.35, WMIN - 0.6, 43, (u - 0.6) / 100);
    }
    const long mw = long(WMAX + 1 - WMIN);
    double w = WMIN;
    for (long q = 0; q < mw; ++q, w += 1.0) {
      label(UMIN, w, 0, 0.0);
      label(UMIN - 0.2, w, 7, 1.0);
      if (w >= 0)
        label(UMIN - 0.5, w - 0.05, 43, w / 100);
      else
        label(UMIN - 0.75, w - 0.05, 43, (w - 0.6) / 100);
    }
  }
}

// One family of sections along axis n, closed by its 999 record.
void section_family(const PropertySettings& s, const Grid& g, const Plane& p, bool flat,
                    const std::vector<double>& lev, rt::UnitFile& curve) {
  // Indexed by the normal axis, in the order of kPlanes.
  static const char* const kMsg[3] = {"errore allocando sezione yz", "errore alocando sezione xz",
                                      "errore alocando sezione xy"};
  const int cnt[3] = {g.NX, g.NY, g.NZ};
  // The colour map belongs to a flat grid, where this function runs for the one plane with extent.
  if (flat && s.F_DCM) colour_map(s, g, p);
  const double dir[3] = {p.n == 0 ? 1.0 : 0.0, p.n == 1 ? 1.0 : 0.0, p.n == 2 ? 1.0 : 0.0};
  data::DCs2RxRz(dir[0], dir[1], dir[2]);
  const int N1 = cnt[p.u], N2 = cnt[p.w];
  std::vector<double> sec;
  try {
    // One buffer serves all sections of the family; every entry is overwritten for each position
    // along the normal.
    sec.assign(std::size_t(N1) * std::size_t(N2), 0.0);
  } catch (const std::bad_alloc&) {
    section_stop(kMsg[p.n]);
  }
  const double D = g.DELTA;
  // The origin lies one step before the first sample. Where an in-plane axis is read backwards its
  // coordinate is negated: with YMAX = 3 and D = 0.5, U0 is -3.5 and the first sample belongs to
  // -3.
  double U0, V0;
  if (p.n == 0)
    U0 = -g.YMAX - D, V0 = -g.ZMAX - D;
  else if (p.n == 1)
    U0 = g.XMIN - D, V0 = -g.ZMAX - D;
  else
    U0 = g.XMIN - D, V0 = g.YMIN - D;
  const double lo[3] = {g.XMIN, g.YMIN, g.ZMIN};
  for (int i = 0; i < cnt[p.n]; ++i) {
    const double pos = lo[p.n] + i * D;
    for (int b = 0; b < N2; ++b)
      for (int a = 0; a < N1; ++a) {
        std::size_t v;
        // The reversed indices go with the negated origins above: a = 0 reads the point at YMAX.
        // Changing one without the other would mirror the contours.
        if (p.n == 0)
          v = g.at(i, N1 - 1 - a, N2 - 1 - b);
        else if (p.n == 1)
          v = g.at(a, i, N2 - 1 - b);
        else
          v = g.at(a, b, i);
        // The first in-plane axis runs fastest, and N1 is passed to MODULI23 as the first extent.
        sec[std::size_t(a) + std::size_t(N1) * std::size_t(b)] = g.SCALAR_GRID[v];
      }
    // A flat grid with SCALING 0 gets no contours, just the colour map if that is on. A box is
    // always contoured. Subtracting 25 maps the menu's colours 26 to 32 onto 1 to 7.
    if (!(flat && s.SCALING == 0))
      graphics::MODULI23(sec.data(), N1, N2, lev.data(), int(lev.size()), D, U0, V0, pos, s.COLOR - 25,
                         s.THICKNESS, D / 40, 10);
  }
  // Written once per family, even when no contour was drawn, so a reader of the curve unit can
  // tell where a family ends.
  rt::RecordWriter rec;
  rec.r8(0.0).r8(0.0).r8(0.0).i4(999);
  curve.write(rec);
}

// The result is always true and the callers ignore it; the value comes back in v.
bool parse_real(data::FreeInp& fi, int k, double& v) {
  int iv;
  fi.RPNVAL(fi.FSTART[std::size_t(k)], fi.FEND[std::size_t(k)], v, iv);
  return true;
}
// Evaluates the field like parse_real but keeps the integer result and drops the real one.
int parse_int(data::FreeInp& fi, int k) {
  double v;
  int iv;
  fi.RPNVAL(fi.FSTART[std::size_t(k)], fi.FEND[std::size_t(k)], v, iv);
  return iv;
}

}  // namespace

int DCM_COLOR(double v, double lo, double hi) {
  // An empty range would divide by zero; 60 is the middle of the codes.
  if (hi == lo) return 60;
  double t = (v - lo) / (hi - lo);
  // The negated test also sends NaN to the low end, before the conversion to int.
  if (!(t > 0.0)) t = 0.0;
  if (t > 1.0) t = 1.0;
  return 44 + int(32.0 * t + 0.5);
}

void GRID_LABEL(const PropertySettings& s, const double* P, int code, double value) {
  double Q[3];
  GRID_XFORM(s, P, Q);
  graphics::PRIM3D(Q[0], Q[1], Q[2], code, value);
}

// A bound within 3e-16 of zero counts as not set and takes the extreme of the field.
void dcm_bounds(PropertySettings& s, const CubeStats& st) {
  if (std::fabs(s.DCM_MIN) < 3e-16) s.DCM_MIN = st.CUBE_MIN;
  if (std::fabs(s.DCM_MAX) < 3e-16) s.DCM_MAX = st.CUBE_MAX;
  // With bounds of opposite sign the smaller magnitude is used on both sides, which puts zero on
  // the middle colour: -0.3 and 0.8 become -0.3 and 0.3. Values beyond are clamped by DCM_COLOR.
  if (s.DCM_MIN * s.DCM_MAX < 0) {
    if (std::fabs(s.DCM_MAX) <= std::fabs(s.DCM_MIN))
      s.DCM_MIN = -s.DCM_MAX;
    else
      s.DCM_MAX = -s.DCM_MIN;
  }
}

std::vector<double> colour_map_levels(const PropertySettings& s, const CubeStats& st, double START_POS,
                                      double START_NEG, bool ZERO_LEVEL) {
  // Positive levels come first, then negative ones, then zero.
  std::vector<double> lev;
  if (s.SCALING > 1) {
    // Levels shrink by the root of SCALING, so two steps make one full factor. With SCALING 4,
    // PERC 1, a start of 0.8 and EPSI 0.15 the levels are 0.8, 0.4 and 0.2. The limit of 999
    // counts both signs together and ends the loop when EPSI is 0 or very small.
    const double r = std::sqrt(double(s.SCALING));
    if (START_POS > 0) {
      double L = s.PERC * START_POS;
      while (L > s.EPSI && lev.size() < 999) lev.push_back(L), L /= r;
    }
    // The sign of the field decides here, not START_NEG: a field without negative values gets no
    // negative levels, whatever start was typed.
    if (st.CUBE_MIN < 0) {
      double L = s.PERC * START_NEG;
      while (std::fabs(L) > s.EPSI && lev.size() < 999) lev.push_back(L), L /= r;
    }
  }
  // Independent of SCALING, so a signed field can have zero as its sole level.
  if (s.SIGNED_FIELD && ZERO_LEVEL) lev.push_back(0.0);
  return lev;
}

// Sections go first, then the surface, then the molecule, all while the graphic unit is open. The
// curve unit collects records on the side and lives no longer than this call.
void VELMORIN_PLOT(const PropertySettings& s, const Grid& g, const std::vector<double>& lev) {
  rt::fput("(A, I4)", " num. valori curve di livello", int(lev.size()));
  if (!lev.empty()) rt::fput("(7ES11.3)", std::span<const double>(lev));
  const bool box = g.NX > 1 && g.NY > 1 && g.NZ > 1;
  const bool flat = g.NX == 1 || g.NY == 1 || g.NZ == 1;
  graphics::TextUnitScope scope;
  graphics::GRAPHIC_UNIT = 7;
  graphics::open_text_unit(graphics::GRAPHIC_UNIT, trimmed(s.STRING) + ".3d");
  rt::UnitFile curve = rt::UnitFile::open(8, "curve", rt::OpenStatus::Unknown);
  // Clears the global pointer on every way out, exceptions included. It is declared after curve
  // and so destroyed before it, which keeps CURVE_SCRATCH from pointing at a dead unit.
  struct Unpoint {
    ~Unpoint() { graphics::CURVE_SCRATCH = nullptr; }
  } unpoint;
  graphics::CURVE_SCRATCH = &curve;
  // A family needs more than one point on both of its in-plane axes. A box draws all three, a grid
  // flat in x just this one, and a grid with two single-point axes none.
  if (g.NY > 1 && g.NZ > 1) section_family(s, g, kPlanes[0], flat, lev, curve);
  if (g.NX > 1 && g.NZ > 1) section_family(s, g, kPlanes[1], flat, lev, curve);
  if (g.NX > 1 && g.NY > 1) section_family(s, g, kPlanes[2], flat, lev, curve);
  // Type 0 leaves out the surface and does not restart the unit, so a box then shows its section
  // contours.
  if (box && s.TYPE >= 1) {
    graphics::restart_text_unit(graphics::GRAPHIC_UNIT);
    VLM_1(g.DELTA / 40, 10, s.TYPE, s.THICKNESS, g.DELTA, s.COLOR);
  }
  const auto& A = data::VESPILO.atoms;
  graphics::MODMOL3D(A.SYMB, A.COORD.data(), data::VESPILO.counts.NATOM, s.FAT, true, true, 0, 0);
  graphics::close_text_unit(graphics::GRAPHIC_UNIT);
  // The hook is optional and has to run before the close, which deletes the unit.
  if (PLOT_CURVE_HOOK) PLOT_CURVE_HOOK(curve);
  curve.close(rt::CloseStatus::Delete);
}

// Changes to s stay with the caller and hold for later plots. Starting levels, the zero switch and
// the list of isovalues are local and begin afresh with each call.
void VELMORIN_MENU(PropertySettings& s, const Grid& g, const CubeStats& st, std::istream& in) {
  // Done once on entry. Bounds typed later with m or M are taken as they are, neither replaced
  // near zero nor made symmetric.
  dcm_bounds(s, st);
  double START_POS = st.CUBE_MAX, START_NEG = st.CUBE_MIN;
  bool ZERO_LEVEL = true;
  std::vector<double> iso{s.VAL};
  if (s.SIGNED_FIELD) iso.push_back(-s.VAL);
  data::FreeInp& fi = data::freeinp();
  const bool flat = g.NX == 1 || g.NY == 1 || g.NZ == 1;
  // Anything outside 26 to 32 becomes 32, which keeps COLOR - 25 within 1 to 7 for colours set
  // here.
  auto colour = [](int c) { return c < 26 || c > 32 ? 32 : c; };
  for (;;) {
    rt::fput("(A, ES13.5)", " Cube min value..............", st.CUBE_MIN);
    rt::fput("(A, ES13.5)", " Cube max value..............", st.CUBE_MAX);
    if (!flat) {
      rt::fput("(A, 6ES11.3)", "  Isosurface Values...vv", std::span<const double>(iso));
      rt::fput("(A, I3)", "  Surface type..............s", s.TYPE);
      rt::fput("(A, F9.4)", "  Contour thickness.........t", s.THICKNESS);
      rt::fput("(A, I3)", "  Contour color.............c", s.COLOR);
      rt::fput("(A, F9.4)", "  MoMo scale factor.........f", s.FAT);
      rt::fput("(A)", "  To write X.cub enter cube X");
    } else {
      // With SCALING at 1 or less no stepped levels exist, so their settings are not listed,
      // though the commands are still accepted.
      if (s.SCALING > 1) {
        rt::fput("(A, 2E13.5)", "  Starting contour level....s", START_POS, START_NEG);
        rt::fput("(A, I3)", "  Scaling...................l", s.SCALING);
        rt::fput("(A, L3)", "  Delete zero...............z", ZERO_LEVEL);
        rt::fput("(A, ES13.5)", "  Contour level min value...e", s.EPSI);
        rt::fput("(A, F9.4)", "  MM fraction for I level...%", s.PERC);
        rt::fput("(A, F9.4)", "  Contour thickness.........t", s.THICKNESS);
        rt::fput("(A, I3)", "  Contour color.............c", s.COLOR);
      }
      if (s.F_DCM) {
        rt::fput("(A, ES13.5)", "  Min DCM value.............m", s.DCM_MIN);
        rt::fput("(A, ES13.5)", "  Max DCM value.............M", s.DCM_MAX);
      }
      rt::fput("(A, F9.4)", "  MoMo scale factor.........f", s.FAT);
    }
    rt::fput("(A)", "  <Enter> to plot or q to quit");
    std::fflush(stdout);
    int ieof = 0;
    const int nf = fi.RDLINE(in, ieof, 0);
    // End of input leaves the menu just as q does, so a piped command list needs no q.
    if (ieof != 0) return;
    if (nf == 0) {
      // The contour levels are worked out anew for each plot, so every change made since the last
      // one counts. The menu then comes back.
      VELMORIN_PLOT(s, g, flat ? colour_map_levels(s, st, START_POS, START_NEG, ZERO_LEVEL) : iso);
      continue;
    }
    const std::string cmd(fi.field(1));
    double v = 0;
    if (cmd == "q" && nf == 1) return;
    // A command with the wrong number of fields, or one for the other kind of grid, matches no
    // branch; the menu is printed again without a message.
    if (cmd == "t" && nf == 2) {
      parse_real(fi, 2, v);
      s.THICKNESS = std::fabs(v);
    } else if (cmd == "c" && nf == 2) {
      s.COLOR = colour(parse_int(fi, 2));
    } else if (cmd == "f" && nf == 2) {
      parse_real(fi, 2, v);
      s.FAT = std::fabs(v);
    } else if (!flat) {
      // One to five values replace the whole list, including the -VAL added for a signed field.
      if (cmd == "vv" && nf >= 2 && nf <= 6) {
        std::vector<double> w;
        for (int k = 2; k <= nf; ++k) parse_real(fi, k, v), w.push_back(v);
        iso = w;
      } else if (cmd == "s" && nf == 2) {
        const int t = parse_int(fi, 2);
        s.TYPE = t < 0 || t > 3 ? 0 : t;
      } else if (cmd == "cube" && nf == 2) {
        // The y/n answer is read from the same input as the commands, and a refusal simply returns
        // to the menu.
        write_cube_file(std::string(fi.raw_field(2)), g, in);
      }
    } else {
      if (cmd == "s" && nf == 3) {
        double b;
        parse_real(fi, 2, v), parse_real(fi, 3, b);
        // The signs are forced, so both starts may be typed as magnitudes.
        START_POS = std::fabs(v), START_NEG = -std::fabs(b);
      } else if (cmd == "l" && nf == 2) {
        const int n = parse_int(fi, 2);
        // Values below 2 become 1, which turns the stepped levels off. The 0 that suppresses
        // contours altogether can come only from the settings passed in.
        s.SCALING = n < 2 ? 1 : n;
      } else if (cmd == "z" && nf == 1) {
        ZERO_LEVEL = !ZERO_LEVEL;
      } else if (cmd == "e" && nf == 2) {
        parse_real(fi, 2, v);
        s.EPSI = std::fabs(v);
      } else if (cmd == "%" && nf == 2) {
        parse_real(fi, 2, v);
        s.PERC = std::fabs(v);
      } else if (cmd == "m" && nf == 2) {
        parse_real(fi, 2, v);
        s.DCM_MIN = v;
      } else if (cmd == "M" && nf == 2) {
        parse_real(fi, 2, v);
        s.DCM_MAX = v;
      }
    }
  }
}

}  // namespace karvo::velmorin

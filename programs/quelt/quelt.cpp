/*
 * Carries one J-map job from the command line to a closed graphic file. Settings are parsed, the
 * molecule is loaded, the model is written, and then a numbered list of items is walked: atom
 * pairs first, then two planes per atom when -a asks for them. QUELT_MAIN turns a number into an
 * Item and hands it to process, which checks the orientation, runs the stagnation search if wanted
 * and calls the arrow-map hook. The dialogue and the walk share run.answer. Loading must precede
 * the orbital selection and the pair search, since both use the loaded data.
 */
#include "programs/quelt/quelt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "analysis/data/elements.h"
#include "analysis/data/molist.h"
#include "analysis/data/vespilo.h"
#include "analysis/graphics/fre3d.h"
#include "analysis/graphics/modmol3d.h"
#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "programs/zorvik/gsroute.h"
#include "programs/zorvik/planegeom.h"
#include "programs/zorvik/projections.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::quelt {

namespace {

using data::VESPILO;

void put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

[[noreturn]] void fail(const std::string& what) {
  rt::lprint(what);
  rt::stop(1);
}

std::string vec3(const std::array<double, 3>& v) {
  return rt::fmt_f(v[0], 10, 4) + rt::fmt_f(v[1], 10, 4) + rt::fmt_f(v[2], 10, 4);
}

// Atom 2 starts at slot 3 * (2 - 1) = 3, so its x, y and z are slots 3 to 5. The pointer goes
// straight into the loaded coordinates and must not be kept across a reload.
const double* atom(int i) { return VESPILO.atoms.COORD.data() + 3 * (i - 1); }

// "Passo alla prossima coppia? [n]": true on "s" or "S".
bool skip_asked(QueltRun& run) {
  rt::lprint("Passo alla prossima coppia? [n]");
  // The reply is kept in run.answer too, but process and the walk overwrite it, so an "s" skips
  // the current item and has no effect on the next.
  run.answer = zorvik::answer_line(&std::cin);
  return run.answer == 's' || run.answer == 'S';
}

zorvik::GsRoute route_of(const QueltSettings& s) {
  zorvik::GsRoute r;
  r.FACTOR = s.GS_BOX_FACTOR;
  r.DRAW = s.GS_DRAW_BOX;
  r.THICK = s.GS_EDGE_WIDTH;
  r.PGS = s.GS_MAX_POINTS;
  r.IGS = s.GS_MAX_ITER;
  r.VGS = s.GS_PRINT;
  r.NPTSF = s.NUM_JAC_POINTS;
  r.EPS_RANK = s.EPS_RANK;
  r.EPS_GAU = s.EPS_GAU;
  r.EGS = s.GS_CONV;
  r.DGS = s.GS_MIN_DIST;
  r.RGS = s.GS_MARK_RADIUS;
  r.STEP = s.STEP;
  r.JCMP = s.JCMP;
  r.METH = s.METH;
  for (int c = 0; c < 3; ++c) {
    r.B[c] = s.B_DIR[c];
    r.ORIGIN[c] = s.GAUGE_ORIGIN[c];
  }
  return r;
}

// The bond and its midpoint must lie on one line along z in the plane frame.
void check_orientation(const QueltSettings& s, const Item& it) {
  // M1 and M2 are built from the bond direction n. If n really is the bond's direction, the turned
  // atoms and midpoint differ in z alone, so comparing x and y of neighbouring points is enough.
  double M1[9], M2[9], W[3], ap[3], bp[3], cp[3];
  zorvik::ROTZDIR(it.n[0], it.n[1], it.n[2], M1, M2);
  zorvik::ROT2(M1, M2, atom(it.A), W, ap);
  zorvik::ROT2(M1, M2, atom(it.B), W, bp);
  zorvik::ROT2(M1, M2, it.c.data(), W, cp);
  if (std::fabs(ap[0] - bp[0]) > 1e-9 || std::fabs(bp[0] - cp[0]) > 1e-9 || std::fabs(ap[1] - bp[1]) > 1e-9 ||
      std::fabs(bp[1] - cp[1]) > 1e-9)
    fail("problemi con l'orientazione lungo z del legame");
  if (s.VERBOSE_POINTS == 1) {
    rt::lprint("k=", ap[0], ap[1], ap[2]);
    rt::lprint("l=", bp[0], bp[1], bp[2]);
    rt::lprint("c=", cp[0], cp[1], cp[2]);
  }
}

// Steps 3 to 6 of one item that the walk processes.
void process(QueltRun& run, const Item& it) {
  const QueltSettings& s = run.s;
  // The special pair keeps n = 0, which gives no direction to turn onto z.
  if (it.pair && !it.special && !s.ATOM_PLANES) check_orientation(s, it);
  if (s.GS_SEARCH && !it.special) {
    if (!it.pair) {
      rt::lprint("piano atomico: nessuna ricerca del grafo di stagnazione");
    } else {
      double t = 0.5;
      // The search receives the question as a callback and the next line asks it once more.
      // Leaving at either place keeps the item out of run.processed and draws no map.
      if (!zorvik::stagnation_route(route_of(s), atom(it.A), atom(it.B), [&run] { return skip_asked(run); }, t))
        return;
      if (skip_asked(run)) return;
    }
  }
  // The box starts inside out so that the first atom sets both bounds. Atoms at x = -1 and x = 3
  // end with the range -3 to 5.
  double RI[3] = {1e9, 1e9, 1e9}, RF[3] = {-1e9, -1e9, -1e9};
  for (int i = 1; i <= VESPILO.counts.NATOM; ++i)
    for (int c = 0; c < 3; ++c) {
      RI[c] = std::min(RI[c], atom(i)[c]);
      RF[c] = std::max(RF[c], atom(i)[c]);
    }
  for (int c = 0; c < 3; ++c) {
    RI[c] -= 2.0;
    RF[c] += 2.0;
  }
  run.answer = 'n';
  // Recorded before the map is drawn, so the hook already finds its own item at the back of the
  // list.
  run.processed.push_back(it.index);
  run.arrow_map(run, it, RI, RF);
}

}  // namespace

void atom_plane_vectors(const std::array<double, 3>& B, std::array<double, 3>& b, std::array<double, 3>& e1,
                        std::array<double, 3>& e2) {
  b = B;
  zorvik::NORMA(b.data(), 3);
  int k = 0;  // the largest signed component, the first of equals
  // The comparison is signed: B = (0, 0, -1) leaves k = 0, so e2 starts as the z axis, loses its
  // whole length to b and takes the fallback below. B = (0, 0, 2) gives k = 2 and the x and y axes
  // unchanged.
  for (int c = 1; c < 3; ++c)
    if (b[c] > b[k]) k = c;
  e1 = {0.0, 0.0, 0.0};
  e2 = {0.0, 0.0, 0.0};
  e1[(k + 1) % 3] = 1.0;
  e2[(k + 2) % 3] = 1.0;
  // Subtracts the part of v that lies along the second vector. That vector must have unit length,
  // or p times it is not the projection.
  auto remove = [](std::array<double, 3>& v, const std::array<double, 3>& along) {
    double p;
    zorvik::PSCAL(v.data(), along.data(), p, 3);
    for (int c = 0; c < 3; ++c) v[c] -= p * along[c];
  };
  auto length = [](const std::array<double, 3>& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); };
  remove(e1, b);
  remove(e2, b);
  // An axis along b (b on a negative axis) leaves nothing to normalise: the
  // construction by the largest magnitude has none such.
  if (length(e1) < 1e-6 || length(e2) < 1e-6) {
    zorvik::atom_plane_directions(B, b, e1, e2);
    return;
  }
  zorvik::NORMA(e1.data(), 3);
  zorvik::NORMA(e2.data(), 3);
  // Both vectors are now perpendicular to b but not yet to each other: for B = (1, 1, 1) they meet
  // at 120 degrees. e2 is kept and e1 gives way.
  remove(e1, e2);
  // The two can also be parallel. B = (0, -1, -1) leaves (0, 0.5, -0.5) and (0, -0.5, 0.5) before
  // normalising, and nothing of e1 survives.
  if (length(e1) < 1e-6) {
    zorvik::atom_plane_directions(B, b, e1, e2);
    return;
  }
  zorvik::NORMA(e1.data(), 3);
}

void draw_arrow_map(QueltRun& run, const Item&, double* RI, double* RF) {
  const QueltSettings& s = run.s;
  // The dialogue may edit the field and the origin: for this map only.
  double B[3] = {s.B_DIR[0], s.B_DIR[1], s.B_DIR[2]};
  double G[3] = {s.GAUGE_ORIGIN[0], s.GAUGE_ORIGIN[1], s.GAUGE_ORIGIN[2]};
  if (!run.with_gce) {
    graphics::FRE3D(B, s.JCMP, s.METH, G, RI, RF, 1);
  } else {
    const zorvik::GceGrid& g = run.gce;
    graphics::FRE3D_GCE(B, RI, RF, g.centres.SYM.data(), g.centres.XYZ.data(), zorvik::GCE_MAX_CENTRES,
                        g.XYZ.data(), g.J.data(), zorvik::GCE_MAX_POINTS, g.centres.NCENT, g.npoints());
  }
}

int QUELT_MAIN(int argc, char** argv, QueltRun& run) {
  const double bohr = data::PHYS_CONST.bohr_angstrom;
  graphics::TextUnitScope graphic_scope;
  // A hook set by the caller beforehand is kept.
  if (!run.arrow_map) run.arrow_map = draw_arrow_map;
  QueltSettings& s = run.s;

  rt::lprint("**************************");
  rt::lprint("*      Q  U  E  L  T     *");
  rt::lprint("**************************");
  rt::lprint("Version 06/Jan/2022 - 19:35");
  OPZ_QUELT(argc, argv, bohr, MO_LIST_CAPACITY, s);
  const bool all_atoms = s.ATOM_INDEX == 0;

  data::carica();
  const int natom = VESPILO.counts.NATOM;
  // The upper bound is known only once the molecule is loaded, so the range is checked here.
  if (s.ATOM_PLANES && (s.ATOM_INDEX < 0 || s.ATOM_INDEX > natom))
    fail("QUELT: -a " + std::to_string(s.ATOM_INDEX) + ": the atom number must lie in 0 to " +
         std::to_string(natom));
  data::apply_orbital_selection({s.MO_COUNT, s.MO_LIST}, VESPILO.counts.NOCC, VESPILO.mos.SEL, "QUELT: ");
  if (s.GCE_NAME != "xxx") {
    run.with_gce = true;
    zorvik::read_gce_file(s.GCE_NAME, run.gce, false, "QUELT");
  }

  graphics::GRAPHIC_UNIT = 7;
  graphics::open_text_unit(graphics::GRAPHIC_UNIT, s.GRAPHIC_NAME + ".3d");
  // With an external grid the model shows the grid's own centres at a fixed scale, and -f is not
  // used. The pairs below still come from the loaded atoms.
  if (!run.with_gce)
    graphics::MODMOL3D(VESPILO.atoms.SYMB, VESPILO.atoms.COORD.data(), natom, s.MODEL_SCALE, true, true, 0, 0);
  else
    graphics::MODMOL3D(run.gce.centres.SYM, run.gce.centres.XYZ.data(), run.gce.centres.NCENT, 0.1, true, true,
                       0, 0);

  const int special_atom = natom == 1 ? 1 : 0;
  PairTable& pl = run.pairs;
  // The pair search leaves the count as it is for fewer than two atoms, so it has to start from
  // zero.
  pl.count = 0;
  COPPIE_QUELT(VESPILO.atoms.SYMB, VESPILO.atoms.COORD.data(), natom, pl.MID.data(), pl.count, pl.LEN.data(),
               pl.IA.data(), pl.IB.data(), bohr, PAIR_CAPACITY, s.PAIR_DMIN, s.PAIR_DMAX);
  run.special = 0;
  if (special_atom > 0) {
    for (int k = 1; k <= pl.count; ++k)
      if (pl.IA[k - 1] == special_atom && pl.IB[k - 1] == special_atom) run.special = k;
    if (run.special == 0) {
      // The one extra slot in the table is for this entry. Its length is 0, which is why the walk
      // must not divide by it.
      run.special = ++pl.count;
      pl.IA[run.special - 1] = pl.IB[run.special - 1] = special_atom;
      pl.LEN[run.special - 1] = 0.0;
    }
  }

  if (s.ATOM_PLANES) {
    atom_plane_vectors(s.B_DIR, run.b, run.e1, run.e2);
    put("direzione di B:" + vec3(run.b));
    put("I piano perp.:" + vec3(run.e1));
    put("II piano perp.:" + vec3(run.e2));
  }

  const int npairs = pl.count;
  if (npairs > 0) {
    int first = 1, last = npairs;
    if (run.special > 0) {
      s.ALL_ITEMS = true;
      first = last = run.special;
    } else if (s.ATOM_INDEX != 0) {
      s.ALL_ITEMS = true;
      // With 12 pairs, atom 3 has items 12 + 6 - 1 = 17 and 18. The walk turns them back into e =
      // 5 and 6, and (e + 1) / 2 gives 3 for both.
      first = npairs + 2 * s.ATOM_INDEX - 1;
      last = npairs + 2 * s.ATOM_INDEX;
    } else if (s.ATOM_PLANES) {
      last = npairs + 2 * natom;
    }
    for (int i = first; i <= last; ++i) {
      Item it;
      it.index = i;
      if (i <= npairs) {
        it.pair = true;
        it.A = pl.IA[i - 1];
        it.B = pl.IB[i - 1];
        it.special = i == run.special;
        if (!it.special) {
          for (int c = 0; c < 3; ++c) {
            it.n[c] = (atom(it.B)[c] - atom(it.A)[c]) / pl.LEN[i - 1];
            it.c[c] = pl.MID[3 * (i - 1) + c];
          }
        } else {
          for (int c = 0; c < 3; ++c) it.c[c] = atom(it.A)[c];
        }
      } else {
        const int e = i - npairs;
        it.A = (e + 1) / 2;
        if (!all_atoms && it.A != s.ATOM_INDEX) {
          run.answer = 'N';
          continue;
        }
        for (int c = 0; c < 3; ++c) it.c[c] = atom(it.A)[c];
        if (e % 2 == 1) {
          it.n = run.e1;
          put(" =======> Atomo " + VESPILO.atoms.SYMB[it.A - 1]);
          put("I piano perpendicolare:" + vec3(it.n));
        } else {
          it.n = run.e2;
          put("II piano perpendicolare:" + vec3(it.n));
        }
      }
      // Without ALL_ITEMS the first item passes because the answer is still '\0'. The 'N' set
      // after it then holds back the remaining ones.
      if (!s.ALL_ITEMS) {
        if (run.answer == 'N') continue;
        run.answer = 'n';
      }
      process(run, it);
      run.answer = 'N';
    }
  }

  graphics::close_text_unit(graphics::GRAPHIC_UNIT);
  data::SCARICA();
  return 0;
}

int quelt_main(int argc, char** argv) {
  QueltRun run;
  return QUELT_MAIN(argc, argv, run);
}

}  // namespace karvo::quelt

/*
 * Runs one whole calculation and walks the planes it has to treat. ZORVIK_MAIN fills a ZorvikRun
 * in a fixed order: settings, centres, orbital selection, graphic file, pairs, atom-plane
 * directions. The walk uses one running number k, with the pairs first and then two planes per
 * centre. For a plane that is to be treated it fills a PlaneTask and hands it to run.stage, which
 * is process_plane by default. The ZorvikRun belongs to the caller, so what was built can still be
 * read after the return.
 */
#include "programs/zorvik/zorvik.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "analysis/data/elements.h"
#include "analysis/data/freeinp.h"
#include "analysis/data/molist.h"
#include "analysis/data/vespilo.h"
#include "analysis/graphics/modmol3d.h"
#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "programs/zorvik/crosssection.h"
#include "programs/zorvik/projections.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::zorvik {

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

// Three F10.4 fields with no separator: (0,0,1) gives 0.0000, 0.0000 and 1.0000, each after four
// blanks. A component too wide for its ten columns shows as ten stars.
std::string vec3(const std::array<double, 3>& v) {
  return rt::fmt_f(v[0], 10, 4) + rt::fmt_f(v[1], 10, 4) + rt::fmt_f(v[2], 10, 4);
}

}  // namespace

void apply_orbital_selection(const ZorvikSettings& s) {
  data::apply_orbital_selection({s.NSEL, s.MO_SEL}, VESPILO.counts.NOCC, VESPILO.mos.SEL, "ZORVIK: ");
}

// The work areas are made once and reused by later planes. When cross_section returns false, the
// domain stage is skipped and the walk goes on with the next plane.
void process_plane(ZorvikRun& run, const PlaneTask& task) {
  if (!run.work) run.work = std::make_shared<PlaneWork>();
  PlaneGrid g;
  if (!cross_section(run, task, *run.work, g)) return;
  domain_stage(run.s, g, *run.work, run.pairs.MID.data(), task.number, run.pairs.count);
}

int ZORVIK_MAIN(int argc, char** argv, std::istream& in, ZorvikRun& run) {
  const double bohr = data::PHYS_CONST.bohr_angstrom;
  graphics::TextUnitScope graphic_scope;
  run.in = &in;
  ZorvikSettings& s = run.s;

  rt::lprint("****************************");
  rt::lprint("*     Z  O  R  V  I  K     *");
  rt::lprint("****************************");
  rt::lprint("Version Jan 22, 2023 - 08:24");
  OPZ_ZORVIK(argc, argv, bohr, MO_SEL_CAPACITY, s);
  DOMAIN_ROUTE_NOTES(s);
  const bool all_planes = s.ATOM == 0;

  data::carica();
  CentreList& cl = run.centres;
  for (int i = 0; i < VESPILO.counts.NATOM; ++i)
    cl.add(VESPILO.atoms.SYMB[i], data::COORD(0, i), data::COORD(1, i), data::COORD(2, i));
  if (s.CA_NAME != "yyy") read_ca_file(s.CA_NAME, cl);
  // This check waits until read_ca_file has run, because -a is compared with the final number of
  // centres.
  if (s.ATOM_PLANES && (s.ATOM < 0 || s.ATOM > cl.NCENT))
    fail("ZORVIK: -a " + std::to_string(s.ATOM) + ": there are " + std::to_string(cl.NCENT) + " centres");
  apply_orbital_selection(s);

  graphics::GRAPHIC_UNIT = 7;
  graphics::open_text_unit(graphics::GRAPHIC_UNIT, s.GRAPHIC_NAME + ".3d");
  if (s.GCE_NAME == "xxx") {
    graphics::MODMOL3D(cl.SYM, cl.XYZ.data(), cl.NCENT, s.MODEL_SCALE, true, true, 0, 0);
  } else {
    run.with_gce = true;
    read_gce_file(s.GCE_NAME, run.gce);
    graphics::MODMOL3D(run.gce.centres.SYM, run.gce.centres.XYZ.data(), run.gce.centres.NCENT, 0.1, true,
                       true, 0, 0);
  }

  int req_a = 0, req_b = 0;
  // A single loaded atom requests the pair (1,1), even if extra centres were read.
  if (VESPILO.counts.NATOM == 1) req_a = req_b = 1;
  PairList& pl = run.pairs;
  pl.count = 0;
  COPPIE(cl.SYM, cl.XYZ.data(), cl.NCENT, pl.MID.data(), pl.count, pl.DIST.data(), pl.IA.data(),
         pl.IB.data(), bohr, PAIR_CAPACITY, s, in);
  int requested = 0;
  if (req_a >= 1 && req_b >= 1) {
    for (int k = 1; k <= pl.count; ++k)
      if ((pl.IA[k - 1] == req_a && pl.IB[k - 1] == req_b) || (pl.IA[k - 1] == req_b && pl.IB[k - 1] == req_a))
        requested = k;
    if (requested == 0) {
      // The new pair takes the slot after the last one. COPPIE stops past PAIR_CAPACITY pairs, so
      // at most the one spare slot of PairList is used.
      requested = ++pl.count;
      const int k = requested - 1;
      pl.IA[k] = req_a;
      pl.IB[k] = req_b;
      pl.DIST[k] = 0.0;
      // The midpoint of the atom with itself: the plane goes through it.
      for (int c = 0; c < 3; ++c)
        pl.MID[3 * k + c] = (cl.XYZ[3 * (req_a - 1) + c] + cl.XYZ[3 * (req_b - 1) + c]) / 2.0;
    }
  }

  if (s.ATOM_PLANES) {
    atom_plane_directions(s.B, run.b, run.e1, run.e2);
    put("direzione di B:" + vec3(run.b));
    put("I piano perp.:" + vec3(run.e1));
    put("II piano perp.:" + vec3(run.e2));
  }

  if (pl.count > 0) {
    int first, last;
    if (requested > 0) {
      first = last = requested;
      s.NO_QUESTIONS = true;
    } else if (s.ATOM_PLANES && !all_planes) {
      // Centre n owns the numbers count + 2n - 1 and count + 2n. With 5 pairs and ATOM = 2 the
      // walk covers k = 8 and 9.
      first = pl.count + 2 * s.ATOM - 1;
      last = pl.count + 2 * s.ATOM;
      s.NO_QUESTIONS = true;
    } else {
      first = 1;
      last = s.ATOM_PLANES ? pl.count + 2 * cl.NCENT : pl.count;
    }
    PlaneTask task;
    for (int k = first; k <= last; ++k) {
      if (k <= pl.count) {
        task = PlaneTask{};
        task.pair = true;
        task.number = k;
        task.A = pl.IA[k - 1];
        task.B = pl.IB[k - 1];
        task.d = pl.DIST[k - 1];
        for (int c = 0; c < 3; ++c) task.c[c] = pl.MID[3 * (k - 1) + c];
        // A pair of zero length has no direction to divide by, so the normal is set to x, B to z,
        // and d to a small nonzero length that prints as 0.001 Ang. s.B keeps this value for the
        // rest of the run.
        if (std::fabs(task.d) < 1e-6) {
          rt::lprint("one single atom has been detected B=(0,0,1)");
          s.B = {0.0, 0.0, 1.0};
          task.d = 0.001 / bohr;
          task.n = {1.0, 0.0, 0.0};
        } else {
          for (int c = 0; c < 3; ++c)
            task.n[c] = (cl.XYZ[3 * (task.B - 1) + c] - cl.XYZ[3 * (task.A - 1) + c]) / task.d;
        }
        put(" ====> Pair " + cl.SYM[task.A - 1] + "-  " + cl.SYM[task.B - 1] + " distance=" +
            rt::fmt_f(task.d * bohr, 9, 3) + " Ang");
      } else {
        // u counts the atom planes from 1, odd for a centre's first plane and even for its second:
        // k = 8 with 5 pairs gives u = 3, so the centre is 3 / 2 + 1 = 2.
        const int u = k - pl.count;
        if (!(s.ATOM == 0 || (u + 1) / 2 == s.ATOM)) continue;
        task.pair = false;
        task.number = 0;
        task.A = task.B = 0;
        task.d = 0.0;
        if (u % 2 == 1) {
          const int centre = u / 2 + 1;
          task.n = run.e1;
          for (int c = 0; c < 3; ++c) task.c[c] = cl.XYZ[3 * (centre - 1) + c];
          put(" =======> Atomo " + cl.SYM[centre - 1]);
          put("I piano perpendicolare:" + vec3(run.e1));
        } else {
          // Only the normal changes here; task.c still holds the centre set by the odd step just
          // before, so the two planes of a centre must stay adjacent in the walk.
          task.n = run.e2;
          put("II piano perpendicolare:" + vec3(run.e2));
        }
      }
      if (!s.NO_QUESTIONS) {
        // A capital N is kept in run.answer and skips all later planes without a question, though
        // their headings are still printed. Other refusals skip just this plane. After a yes the
        // letter goes back to a small n, so the next plane is asked about again.
        if (run.answer == 'N') continue;
        run.answer = answer_line(&in);
        if (run.answer != 'y' && run.answer != 'Y') continue;
        run.answer = 'n';
      }
      run.stage(run, task);
    }
  }

  graphics::close_text_unit(graphics::GRAPHIC_UNIT);
  data::SCARICA();
  return 0;
}

int zorvik_main(int argc, char** argv) {
  ZorvikRun run;
  return ZORVIK_MAIN(argc, argv, std::cin, run);
}

}  // namespace karvo::zorvik

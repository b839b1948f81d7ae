// The grid output: fort.50 with one line per point, the fort.52 record,
// and the selection rules on the listing.
//
// The file and its point loop are SAVRETH's; the current at a point is
// the pair sum.
#include <cmath>
#include <string>

#include "modules/haspern/haspern.h"
#include "runtime/format.h"

namespace karvo::haspern {

namespace {

using frame::out;

constexpr int64_t GRAIN = 8;

}  // namespace

void JDR(const Settings& s, const savreth::Molecule& m, const frame::MOLSYM& sym, const Wave& w,
         const std::string& path50, rt::UnitFile& u52) {
  savreth::CHECK_GRID_OPS(m.NSYMOP);
  savreth::CurrentGridFile file(m, path50);

  rt::RecordWriter rec;
  GRID_RECORD(rec, s, m, sym);
  u52.rewind();
  u52.write(rec);

  out(rt::ld("----------------------------------------"));
  out(rt::ld("REGOLE DI SELEZIONE F1(I,M)/(E(I)-E(M)):"));
  out(rt::ld("----------------------------------------"));
  const std::size_t no = std::size_t(w.NOCC), nv = std::size_t(w.NVIRT);
  for (std::size_t i = 0; i < no; ++i) {
    if (!w.INCL[i]) continue;
    for (std::size_t mv = 0; mv < nv; ++mv) {
      if (!w.INCL[no + mv]) continue;
      std::string line = " Trn" + rt::fmt_i(int64_t(i + 1), 5) + rt::fmt_i(int64_t(no + mv + 1), 5) + " Ang";
      for (std::size_t c = 0; c < 3; ++c) line += rt::fmt_f(std::abs(w.LQ[mv + nv * (i + no * c)]), 15, 8);
      line += " Lin";
      for (std::size_t c = 0; c < 3; ++c) line += rt::fmt_f(std::abs(w.PQ[mv + nv * (i + no * c)]), 15, 8);
      out(line + "\n");
    }
  }

  const Pairs pairs = FORM_PAIRS(w);
  const savreth::Centres c{m.NATOM, m.X.data(), m.Y.data(), m.Z.data()};
  const savreth::OriginFlags fl{s.DZFLAG, s.PZFLAG, s.DUMPFLAG, s.CONAFLAG, s.PZTHR2};
  const int kind = s.GRIDKIND;
  const std::array<double, 3> B = s.B, G = s.GORIG;
  file.write(s, GRAIN, [&](const double P[3], double J[3]) {
    thread_local PointWork pw;
    thread_local PointResult r;
    if (!SOS_CURRENT(w, pairs, c, fl, G, kind, P[0], P[1], P[2], pw, r)) return false;
    for (int al = 0; al < 3; ++al) {
      if (kind == KIND_G) {
        J[al] = r.T1[std::size_t(al + 3 * al)];
        continue;
      }
      double v = 0.0;
      for (int be = 0; be < 3; ++be) {
        const std::size_t e = std::size_t(al + 3 * be);
        // JP alone is the paramagnetic part: JP and JD add up to J.
        const double t = kind == KIND_JP ? r.T1[e] : r.T1[e] + r.T2[e];
        v += t * B[std::size_t(be)];
      }
      J[al] = v;
    }
    return true;
  });
  const int64_t total = s.NPTS[0] * s.NPTS[1] * s.NPTS[2];
  out("\n" + rt::ld("LA CORRENTE E' STATA CALCOLATA ", total, " VOLTE"));
  if (s.PZFLAG) out(rt::ld("OPZIONE CTOCD-PZ IMPOSSIBILE ", 0, " VOLTE"));
}

}  // namespace karvo::haspern

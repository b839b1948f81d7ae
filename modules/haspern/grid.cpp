// The grid output: fort.50 with one line per point, the fort.52 record,
// and the selection rules on the listing.
//
// The point loop runs in chunks of a fixed number of points; the points of
// a chunk are shared out among the threads, each writing its own slot, and
// the chunk is then checked and written in loop order, so the files and the
// listing do not depend on the thread count and a stop at a point is the
// first such point's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "modules/frame/finite.h"
#include "modules/haspern/haspern.h"
#include "runtime/format.h"
#include "runtime/parallel.h"

namespace karvo::haspern {

namespace {

using frame::out;

constexpr int64_t CHUNK = 4096;
constexpr int64_t GRAIN = 8;

std::string point_name(const double P[3]) {
  return rt::fmt_f(P[0], 14, 6) + rt::fmt_f(P[1], 14, 6) + rt::fmt_f(P[2], 14, 6);
}

}  // namespace

void GRID_RECORD(rt::RecordWriter& w, const Settings& s, const savreth::Molecule& m, const frame::MOLSYM& sym) {
  w.clear();
  for (int a = 0; a < 3; ++a) w.i4(int32_t(s.NPTS[std::size_t(a)]));
  for (int a = 0; a < 3; ++a) {
    const double E = s.MAX[std::size_t(a)] - s.MIN[std::size_t(a)];
    w.r8(s.MIN[std::size_t(a)] + E / 2.0);
  }
  for (int a = 0; a < 3; ++a) w.r8(s.MAX[std::size_t(a)] - s.MIN[std::size_t(a)]);
  w.i4(m.NATOM);
  for (int a = 0; a < m.NATOM; ++a) {
    const std::size_t i = std::size_t(a);
    w.r8(m.X[i]).r8(m.Y[i]).r8(m.Z[i]);
  }
  for (int a = 0; a < m.NATOM; ++a) w.chars(m.SYMB[std::size_t(a)], 6);
  w.i4(sym.NOPS);
  for (int g = 1; g <= sym.NOPS; ++g)
    for (int j = 1; j <= 3; ++j)
      for (int i = 1; i <= 3; ++i) w.r8(sym.R(g, i, j));
  for (double v : s.ROT) w.r8(v);
}

void JDR(const Settings& s, const savreth::Molecule& m, const frame::MOLSYM& sym, const Wave& w,
         const std::string& path50, rt::UnitFile& u52) {
  if (m.NSYMOP > MAXOPS) {
    out(rt::ld("JDR: TROPPE OPERAZIONI DI SIMMETRIA ", m.NSYMOP, MAXOPS));
    frame::ARRESTO();
  }
  std::FILE* f = std::fopen(path50.c_str(), "w");
  if (!f) {
    out("\n IMPOSSIBILE SCRIVERE fort.50\n");
    frame::ARRESTO();
  }
  struct Closer {
    std::FILE* f;
    ~Closer() {
      if (f) std::fclose(f);
    }
  } closer{f};
  std::string buf = "bohr              X                  Y                  Z\n";
  for (int a = 0; a < m.NATOM; ++a) {
    const std::size_t i = std::size_t(a);
    buf += rt::fmt_a(m.SYMB[i], 6) + rt::fmt_f(m.X[i], 18, 6) + rt::fmt_f(m.Y[i], 18, 6) + rt::fmt_f(m.Z[i], 18, 6) +
           "\n";
  }
  buf += "\n";
  buf += "                X                Y                Z   ";
  buf += "             dx                dy                dz   \n";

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
  const int64_t ny = s.NPTS[1], nz = s.NPTS[2];
  const int64_t total = s.NPTS[0] * ny * nz;
  constexpr std::size_t LINE = 6 * 18 + 1;
  struct Slot {
    double P[3], J[3];
    bool ok;
    char line[LINE];
  };
  std::vector<Slot> slots(std::size_t(std::min(total, CHUNK)));
  const int kind = s.GRIDKIND;
  const std::array<double, 9> rot = s.ROT;
  const std::array<double, 3> B = s.B, G = s.GORIG;
  for (int64_t start = 0; start < total; start += CHUNK) {
    const int64_t n = std::min(CHUNK, total - start);
    rt::parallel_for(
        n,
        [&](int64_t k) {
          thread_local PointWork pw;
          thread_local PointResult r;
          Slot& sl = slots[std::size_t(k)];
          const int64_t idx = start + k;
          const int64_t ix = idx / (ny * nz), iy = (idx / nz) % ny, iz = idx % nz;
          const double g[3] = {s.MIN[0] + double(ix) * s.STEP[0], s.MIN[1] + double(iy) * s.STEP[1],
                               s.MIN[2] + double(iz) * s.STEP[2]};
          for (int i = 0; i < 3; ++i)
            sl.P[i] = rot[std::size_t(i)] * g[0] + rot[std::size_t(i + 3)] * g[1] + rot[std::size_t(i + 6)] * g[2];
          sl.ok = SOS_CURRENT(w, pairs, c, fl, G, kind, sl.P[0], sl.P[1], sl.P[2], pw, r);
          if (!sl.ok) return;
          double J[3];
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
          for (int i2 = 0; i2 < 3; ++i2)
            sl.J[i2] = rot[std::size_t(3 * i2)] * J[0] + rot[std::size_t(1 + 3 * i2)] * J[1] +
                       rot[std::size_t(2 + 3 * i2)] * J[2];
          char* o = sl.line;
          for (int q = 0; q < 3; ++q) {
            const std::string t = rt::fmt_f(sl.P[q], 18, 6);
            std::memcpy(o, t.data(), 18);
            o += 18;
          }
          for (int q = 0; q < 3; ++q) {
            const std::string t = rt::fmt_f(sl.J[q], 18, 6);
            std::memcpy(o, t.data(), 18);
            o += 18;
          }
          *o = '\n';
        },
        GRAIN);
    for (int64_t k = 0; k < n; ++k) {
      const Slot& sl = slots[std::size_t(k)];
      if (!sl.ok) {
        std::fclose(f);
        closer.f = nullptr;
        savreth::CONA_STOP(sl.P[0], sl.P[1], sl.P[2]);
      }
      for (int q = 0; q < 3; ++q)
        if (!std::isfinite(sl.J[q]) || !std::isfinite(sl.P[q])) {
          std::fclose(f);
          closer.f = nullptr;
          frame::NONFINITE("CORRENTE NEL PUNTO" + point_name(sl.P));
        }
      buf.append(sl.line, LINE);
    }
    if (std::fwrite(buf.data(), 1, buf.size(), f) != buf.size()) {
      out("\n ERRORE SCRIVENDO fort.50\n");
      frame::ARRESTO();
    }
    buf.clear();
  }
  buf += "\n";
  const bool ok = std::fwrite(buf.data(), 1, buf.size(), f) == buf.size();
  closer.f = nullptr;
  if (std::fclose(f) != 0 || !ok) {
    out("\n ERRORE SCRIVENDO fort.50\n");
    frame::ARRESTO();
  }
  out("\n" + rt::ld("LA CORRENTE E' STATA CALCOLATA ", total, " VOLTE"));
  if (s.PZFLAG) out(rt::ld("OPZIONE CTOCD-PZ IMPOSSIBILE ", 0, " VOLTE"));
}

}  // namespace karvo::haspern

/*
 * Turns the contour curves of three section families into drawn points, mesh lines or triangles.
 * VLM_1_on loads the curves, and for the types that need crossings it cuts them into segments,
 * tests segments of different families against each other and stores a meeting as a record on the
 * segment that found it. Two records at one point are linked, and drawing starts from such pairs
 * and steps along each curve. That stepping relies on records being stored in family, curve and
 * segment order.
 */
#include "programs/velmorin/vlm.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <unordered_map>

#include "analysis/graphics/moduli23.h"
#include "analysis/graphics/prim3d.h"
#include "runtime/format.h"
#include "runtime/parallel.h"
#include "runtime/stop.h"
#include "runtime/unitfile.h"

namespace karvo::velmorin {

namespace {

constexpr double kSame = 1e-6;  // two points closer than this are one
constexpr double kRecCell = 2 * kSame;

inline double dist2(const double* a, const double* b) {
  const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
  return x * x + y * y + z * z;
}

[[noreturn]] void alloc_stop(const char* what) {
  rt::lprint(what);
  rt::stop(1);
}

// K gives the record's role: 3 starts a curve with this point as its first, 999 ends a family, and
// other values continue the current curve.
struct Rec {
  double x[3];
  int K;
};

Rec next_record(rt::UnitFile& u) {
  rt::RecordReader r = u.read();
  Rec e;
  e.x[0] = r.r8();
  e.x[1] = r.r8();
  e.x[2] = r.r8();
  e.K = r.i4();
  return e;
}

// A segment of an active curve with its ends and midpoint.
struct Seg {
  int k, i, s;  // 1-based
  // Both ends point into the curves' CP arrays, so the CurveStore must stay unchanged while the
  // segments are in use.
  const double* a;
  const double* b;
  double m[3];
};

void build_segments(const CurveStore& cs, std::vector<Seg>& segs) {
  segs.clear();
  for (int k = 0; k < 3; ++k)
    for (std::size_t i = 0; i < cs.fam[k].size(); ++i) {
      const Curve& c = cs.fam[k][i];
      if (!c.ATTIVA) continue;
      // A closed curve has one more segment, from its last point back to the first. With NP = 4 an
      // open curve gives segments 1 to 3, and a closed one also gives segment 4, which ends at
      // point 1.
      const int ns = c.NP - 1 + (c.CHIUSA ? 1 : 0);
      for (int s = 1; s <= ns; ++s) {
        Seg g;
        g.k = k + 1, g.i = int(i) + 1, g.s = s;
        g.a = &c.CP[3 * std::size_t(s - 1)];
        g.b = &c.CP[3 * std::size_t(s == c.NP ? 0 : s)];
        for (int q = 0; q < 3; ++q) g.m[q] = 0.5 * (g.a[q] + g.b[q]);
        segs.push_back(g);
      }
    }
}

struct Meeting {
  double X[3];
};

// Cells of a fixed side, twice the search radius: two points within the
// radius then lie in neighbouring cells even after the rounding of x/side
// (where a coordinate's spacing exceeds the radius, such points share the
// coordinate exactly).  Indices are clamped so that huge coordinates share
// a cell instead of overflowing; the distance test stays exact.
struct CellKey {
  std::int64_t c[3];
  bool operator==(const CellKey& o) const { return c[0] == o.c[0] && c[1] == o.c[1] && c[2] == o.c[2]; }
};
struct CellHash {
  std::size_t operator()(const CellKey& k) const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::int64_t v : k.c) h = (h ^ std::uint64_t(v)) * 1099511628211ull;
    return std::size_t(h ^ (h >> 29));
  }
};
inline bool finite3(const double* x) { return std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]); }
inline std::int64_t cell_of(double x, double side) {
  const double c = std::floor(x / side);
  // The bound leaves room in 64 bits for the offsets of -1 and +1 that the searches add to an
  // index. NaN would fail both comparisons and reach the cast, so callers test finite3 first.
  if (c > 4e18) return std::int64_t(4e18);
  if (c < -4e18) return -std::int64_t(4e18);
  return std::int64_t(c);
}
inline CellKey key_of(const double* x, double side) {
  return CellKey{{cell_of(x[0], side), cell_of(x[1], side), cell_of(x[2], side)}};
}
using CellMap = std::unordered_map<CellKey, std::vector<int>, CellHash>;

// The stored records near X: the first two of them (1-based), how many,
// and whether one of them lies on the meeting's own segment.
struct NearCount {
  int first = 0, second = 0, count = 0;
  bool same_seg = false;
};
// Keeps the two lowest record numbers whatever order the records arrive in, because the bucket
// lookup goes cell by cell. Records 7, 3, 5 leave first = 3, second = 5 and count = 3.
inline void near_take(NearCount& nc, const CrossRecords& r, int t, const Seg& g) {
  const auto& c = r.CNS[std::size_t(t - 1)];
  if (c[0] == g.k && c[1] == g.i && c[2] == g.s) nc.same_seg = true;
  ++nc.count;
  if (nc.first == 0 || t < nc.first) {
    nc.second = nc.first;
    nc.first = t;
  } else if (nc.second == 0 || t < nc.second) {
    nc.second = t;
  }
}

// Step 7.4 for one meeting found on segment g at X.  Links are set only
// between the two records that lie at the point; a third one, just stored,
// is dropped again.
template <class Near, class Add, class Drop>
void store_meeting(const Seg& g, const double* X, CrossRecords& r, Near near, Add add, Drop drop) {
  // The searches visit a pair of segments from both sides, so a crossing normally turns up twice.
  // The first finding stores an unlinked record, the finding from the other segment stores its
  // partner, and then the two are linked.
  NearCount nc = near(X, g);
  bool stored = false;
  if (!nc.same_seg) {
    r.PNT.push_back({X[0], X[1], X[2]});
    r.CNS.push_back({g.k, g.i, g.s, 0});
    add(r.T());
    stored = true;
    nc = near(X, g);
  }
  // The sign tells the partners apart: for records 4 and 9, record 4 gets link 9 and record 9 gets
  // link -4. Repeating this for a pair already linked changes nothing.
  if (nc.count == 2) {
    r.CNS[std::size_t(nc.second - 1)][3] = -nc.first;
    r.CNS[std::size_t(nc.first - 1)][3] = nc.second;
  } else if (nc.count == 3 && stored) {
    // drop reads the position of the last record, so it has to run before the record is popped.
    drop(r.T());
    r.PNT.pop_back();
    r.CNS.pop_back();
  }
}

void reserve_records(CrossRecords& r, std::size_t n) {
  try {
    r.PNT.clear();
    r.CNS.clear();
    r.PNT.reserve(n);
    r.CNS.reserve(n);
  } catch (const std::bad_alloc&) {
    alloc_stop("VLM_1: errore allocando PNT||CNS");
  }
}

// Runs the same scan twice, first to count the meetings and then to store them. The count is an
// upper bound, since store_meeting adds at most one record per meeting.
void plain_search(const std::vector<Seg>& segs, double d, int n, CrossRecords& r) {
  const double lim = 4.0 * (n * d) * (n * d);
  const double f = 1.0 / n;
  auto scan = [&](auto&& on_meet) {
    for (const Seg& g : segs)
      for (const Seg& h : segs) {
        if (h.k == g.k) continue;
        if (!(dist2(g.m, h.m) < lim)) continue;
        double X[3];
        if (CRV_NEAR(g.a, g.b, h.a, h.b, X, f, d, n) == 0) on_meet(g, X);
      }
  };
  std::size_t count = 0;
  scan([&](const Seg&, const double*) { ++count; });
  reserve_records(r, count);
  auto near = [&](const double* X, const Seg& g) {
    NearCount nc;
    for (int t = 1; t <= r.T(); ++t)
      if (dist2(r.PNT[std::size_t(t - 1)].data(), X) < kSame * kSame) near_take(nc, r, t, g);
    return nc;
  };
  scan([&](const Seg& g, const double* X) { store_meeting(g, X, r, near, [](int) {}, [](int) {}); });
}

void bucket_search(const std::vector<Seg>& segs, double d, int n, CrossRecords& r) {
  const double lim = 4.0 * (n * d) * (n * d);
  const double f = 1.0 / n;
  // The search radius is 2 n d in magnitude: n = 5 and d = 0.1 give lim = 1, radius 1 and cells of
  // side 2.
  const double side = 2.0 * std::fabs(2.0 * n * d);
  reserve_records(r, 0);
  if (!(side > 0.0) || !std::isfinite(side) || segs.empty()) return;
  // Midpoint cells; members in scan order.
  CellMap mids;
  for (std::size_t q = 0; q < segs.size(); ++q)
    if (finite3(segs[q].m)) mids[key_of(segs[q].m, side)].push_back(int(q));
  std::vector<std::vector<Meeting>> meet(segs.size());
  // The threads only read segs and mids, and each index writes its own entry of meet, so no lock
  // is needed. Storing stays in the serial loop below, because it depends on the records already
  // there.
  rt::parallel_for(std::int64_t(segs.size()), [&](std::int64_t qi) {
    const Seg& g = segs[std::size_t(qi)];
    if (!finite3(g.m)) return;
    thread_local std::vector<int> cand;
    cand.clear();
    const CellKey c0 = key_of(g.m, side);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          const CellKey c{{c0.c[0] + dx, c0.c[1] + dy, c0.c[2] + dz}};
          auto it = mids.find(c);
          if (it == mids.end()) continue;
          for (int q : it->second) {
            const Seg& h = segs[std::size_t(q)];
            if (h.k != g.k && dist2(g.m, h.m) < lim) cand.push_back(q);
          }
        }
    // The cells deliver candidates in spatial order. Sorting brings back the scan order of the
    // plain search, which decides the record numbers and the links.
    std::sort(cand.begin(), cand.end());
    for (int q : cand) {
      const Seg& h = segs[std::size_t(q)];
      Meeting m;
      if (CRV_NEAR(g.a, g.b, h.a, h.b, m.X, f, d, n) == 0) meet[std::size_t(qi)].push_back(m);
    }
  }, 256);
  std::size_t count = 0;
  for (const auto& v : meet) count += v.size();
  reserve_records(r, count);
  CellMap recs;
  auto near = [&](const double* X, const Seg& g) {
    NearCount nc;
    if (!finite3(X)) return nc;
    const CellKey c0 = key_of(X, kRecCell);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          const CellKey c{{c0.c[0] + dx, c0.c[1] + dy, c0.c[2] + dz}};
          auto it = recs.find(c);
          if (it == recs.end()) continue;
          for (int t : it->second)
            if (dist2(r.PNT[std::size_t(t - 1)].data(), X) < kSame * kSame) near_take(nc, r, t, g);
        }
    return nc;
  };
  auto add = [&](int t) {
    const double* X = r.PNT[std::size_t(t - 1)].data();
    if (finite3(X)) recs[key_of(X, kRecCell)].push_back(t);
  };
  auto drop = [&](int t) {
    const double* X = r.PNT[std::size_t(t - 1)].data();
    if (finite3(X)) recs[key_of(X, kRecCell)].pop_back();  // t is the newest of its cell
  };
  for (std::size_t q = 0; q < segs.size(); ++q)
    for (const Meeting& m : meet[q]) store_meeting(segs[q], m.X, r, near, add, drop);
}

}  // namespace

// Compares n sample points on each segment and takes the middle of the closest pair, at a cost of
// n * n distances. The samples run from P2 towards P1 in steps of f, so with f = 1/n the end P1 is
// included and P2 is not: n = 4 gives the fractions 0.25, 0.5, 0.75 and 1.
int CRV_NEAR(const double* P1, const double* P2, const double* Q1, const double* Q2, double* X, double f,
             double d, int n) {
  double best = 1e9;
  int bi = 0, bj = 0;
  for (int i = 1; i <= n; ++i) {
    double A[3];
    for (int c = 0; c < 3; ++c) A[c] = P2[c] + i * f * (P1[c] - P2[c]);
    for (int j = 1; j <= n; ++j) {
      double B[3];
      for (int c = 0; c < 3; ++c) B[c] = Q2[c] + j * f * (Q1[c] - Q2[c]);
      const double e = dist2(A, B);
      if (e < best) best = e, bi = i, bj = j;
    }
  }
  // bi stays 0 when no distance came below the starting value, as with NaN coordinates. Otherwise
  // the closest samples may lie up to 2 d apart. X is written only on success.
  if (bi == 0 || !(best <= 4.0 * d * d)) return 1;
  for (int c = 0; c < 3; ++c)
    X[c] = 0.5 * ((P2[c] + bi * f * (P1[c] - P2[c])) + (Q2[c] + bj * f * (Q1[c] - Q2[c])));
  return 0;
}

// Three passes let the arrays be sized before they are filled. Each pass expects three families,
// each ended by its own 999 record, so all of them must interpret K alike.
void read_curves(rt::UnitFile& u, CurveStore& cs) {
  // Pass 1: curves per family.
  u.rewind();
  std::array<int, 3> ncurv{};
  for (int k = 0; k < 3; ++k)
    for (;;) {
      const Rec e = next_record(u);
      if (e.K == 999) break;
      if (e.K == 3) ++ncurv[std::size_t(k)];
    }
  try {
    for (int k = 0; k < 3; ++k) cs.fam[std::size_t(k)].assign(std::size_t(ncurv[std::size_t(k)]), Curve{});
  } catch (const std::bad_alloc&) {
    alloc_stop("VLM_1: errore allocando NP/CHIUSA/ATTIVA");
  }
  // Pass 2: points per curve.  Points before a family's first curve start
  // belong to no curve and are passed over.
  u.rewind();
  for (int k = 0; k < 3; ++k) {
    int cur = 0;
    for (;;) {
      const Rec e = next_record(u);
      if (e.K == 999) break;
      if (e.K == 3) ++cur;
      // The starting record counts as a point too: K values 3, 2, 2, 3, 2, 999 give two curves
      // with NP 3 and 2.
      if (cur > 0) ++cs.fam[std::size_t(k)][std::size_t(cur - 1)].NP;
    }
  }
  try {
    for (auto& f : cs.fam)
      for (Curve& c : f) {
        c.CP.assign(3 * std::size_t(c.NP), 0.0);
        c.ATTIVA = c.NP >= 2;
      }
  } catch (const std::bad_alloc&) {
    alloc_stop("VLM_1: errore allocando CP");
  }
  // Pass 3: the coordinates.
  u.rewind();
  for (int k = 0; k < 3; ++k) {
    int cur = 0, j = 0;
    for (;;) {
      const Rec e = next_record(u);
      if (e.K == 999) break;
      if (e.K == 3) ++cur, j = 0;
      if (cur == 0) continue;
      Curve& c = cs.fam[std::size_t(k)][std::size_t(cur - 1)];
      if (j < c.NP) std::copy(e.x, e.x + 3, &c.CP[3 * std::size_t(j)]);
      ++j;
    }
  }
  // Closing: repeats of the first point at the end go; one point is kept.
  for (auto& f : cs.fam)
    for (Curve& c : f) {
      if (!c.ATTIVA) continue;
      // Points A, B, C, A become A, B, C with CHIUSA set, and build_segments supplies the edge
      // from C to A. If the repeat stayed, that closing edge would have no length.
      while (c.NP > 1 && dist2(&c.CP[0], &c.CP[3 * std::size_t(c.NP - 1)]) < kSame * kSame) {
        --c.NP;
        c.CHIUSA = true;
      }
      c.CP.resize(3 * std::size_t(c.NP));
      if (c.NP < 2) c.ATTIVA = false;
    }
}

void find_crossings(const CurveStore& cs, double d, int n, bool plain, CrossRecords& r) {
  std::vector<Seg> segs;
  build_segments(cs, segs);
  // The searches divide by n, so zero must not reach them.
  if (n <= 0) {
    reserve_records(r, 0);
    return;
  }
  if (plain)
    plain_search(segs, d, n, r);
  else
    bucket_search(segs, d, n, r);
}

// Wraps at the end of a run: for curve numbers 5, 5, 5, 7 the successors of records 1 to 4 are 2,
// 3, 1 and 4. A t outside 1..T comes back unchanged.
int run_successor(const CrossRecords& r, int t) {
  const int T = r.T();
  if (t < 1 || t > T) return t;
  const int cv = r.CNS[std::size_t(t - 1)][1];
  if (t + 1 <= T && r.CNS[std::size_t(t)][1] == cv) return t + 1;
  int a = t;
  while (a - 1 >= 1 && r.CNS[std::size_t(a - 2)][1] == cv) --a;
  return a;
}

// Wraps the other way: for curve numbers 5, 5, 5, 7 the predecessors are 3, 1, 2 and 4.
int run_predecessor(const CrossRecords& r, int t) {
  const int T = r.T();
  if (t < 1 || t > T) return t;
  const int cv = r.CNS[std::size_t(t - 1)][1];
  if (t - 1 >= 1 && r.CNS[std::size_t(t - 2)][1] == cv) return t - 1;
  int b = t;
  while (b + 1 <= T && r.CNS[std::size_t(b)][1] == cv) ++b;
  return b;
}

void VLM_1_on(rt::UnitFile& u, double d, int n, int type, double thickness, double step, int colour,
              bool plain) {
  using graphics::PRIM3D;
  CurveStore cs;
  read_curves(u, cs);
  if (type == 1) {
    for (const auto& f : cs.fam)
      for (const Curve& c : f) {
        if (!c.ATTIVA) continue;
        for (int j = 0; j < c.NP; ++j) {
          const double* p = &c.CP[3 * std::size_t(j)];
          PRIM3D(p[0], p[1], p[2], colour - 18, 0.01);
        }
      }
    return;
  }
  if (type < 2) return;
  CrossRecords r;
  find_crossings(cs, d, n, plain, r);
  const double lim = 1.5 * step;
  auto P = [&](int t) { return r.PNT[std::size_t(t - 1)].data(); };
  if (type >= 5) {
    rt::lprint("Triangolazione");
    return;
  }
  for (int t = 1; t <= r.T(); ++t) {
    const int m = r.CNS[std::size_t(t - 1)][3];
    // Skips unlinked records (0) and the later record of a pair (negative), so a linked crossing
    // is handled once, from its earlier record.
    if (m <= 0) continue;
    if (type == 2) {
      PRIM3D(P(t)[0], P(t)[1], P(t)[2], colour - 18, 0.03);
    } else if (type == 3) {
      for (int e : {run_successor(r, t), run_successor(r, m)}) {
        if (!(dist2(P(t), P(e)) < lim)) continue;
        PRIM3D(P(t)[0], P(t)[1], P(t)[2], 0, 0.0);
        PRIM3D(P(e)[0], P(e)[1], P(e)[2], 7, thickness);
      }
    } else {
      const int st = run_successor(r, t), pt = run_predecessor(r, t);
      const int sm = run_successor(r, m), pm = run_predecessor(r, m);
      // st and pt lie along the curve of t, sm and pm along that of m. Pairing each of the first
      // two with each of the others gives the four triangles around the crossing.
      const int tri[4][2] = {{st, sm}, {pt, pm}, {pt, sm}, {st, pm}};
      for (const auto& v : tri) {
        if (!(dist2(P(t), P(v[0])) < lim) || !(dist2(P(t), P(v[1])) < lim)) continue;
        PRIM3D(P(t)[0], P(t)[1], P(t)[2], colour, 3.0);
        PRIM3D(P(v[0])[0], P(v[0])[1], P(v[0])[2], colour, 2.0);
        PRIM3D(P(v[1])[0], P(v[1])[1], P(v[1])[2], colour, -1.0);
      }
    }
  }
}

void VLM_1(double d, int n, int type, double thickness, double step, int colour) {
  if (graphics::CURVE_SCRATCH == nullptr || !graphics::CURVE_SCRATCH->is_open()) {
    rt::lprint("VLM_1: curve scratch file not open on unit 8");
    rt::stop(1);
  }
  VLM_1_on(*graphics::CURVE_SCRATCH, d, n, type, thickness, step, colour, false);
}

}  // namespace karvo::velmorin

// Grids, curve records and graphic lines of the menu and surface tests.
#pragma once
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "programs/velmorin/tests/velmorin_fixture.h"
#include "runtime/unitfile.h"

namespace velmorin_test {

namespace rt = karvo::rt;

struct CurveRec {
  double x, y, z;
  int K;
};

// A grid file of NX x NY x NZ points from lo by step, value f(x, y, z).
inline void write_box(const std::string& name, std::array<double, 3> lo, std::array<int, 3> n, double step,
                      const std::function<double(double, double, double)>& f) {
  rt::UnitFile u = rt::UnitFile::open(79, name, rt::OpenStatus::Unknown);
  rt::RecordWriter w;
  for (int c = 0; c < 3; ++c) w.r8(lo[c]).r8(lo[c] + (n[c] - 1) * step);
  w.r8(step).i4(n[0]).i4(n[1]).i4(n[2]).chars("test field", 79);
  u.write(w);
  for (int i = 0; i < n[0]; ++i)
    for (int j = 0; j < n[1]; ++j)
      for (int k = 0; k < n[2]; ++k) {
        w.clear();
        w.r8(f(lo[0] + i * step, lo[1] + j * step, lo[2] + k * step));
        u.write(w);
      }
  u.close();
}

inline void write_curves(const std::string& name, const std::vector<CurveRec>& recs) {
  rt::UnitFile u = rt::UnitFile::open(8, name, rt::OpenStatus::Replace);
  rt::RecordWriter w;
  for (const CurveRec& r : recs) {
    w.clear();
    w.r8(r.x).r8(r.y).r8(r.z).i4(r.K);
    u.write(w);
  }
  u.close();
}

// The records of the last plot's scratch file, taken before it went.
inline std::vector<CurveRec>& last_curves() {
  static std::vector<CurveRec> v;
  return v;
}
inline void take_curves(rt::UnitFile& u) {
  last_curves().clear();
  u.rewind();
  rt::RecordReader r;
  while (u.try_read(r)) {
    CurveRec c;
    c.x = r.r8(), c.y = r.r8(), c.z = r.r8(), c.K = r.i4();
    last_curves().push_back(c);
  }
}
struct HookCurves {
  HookCurves() { vm::PLOT_CURVE_HOOK = take_curves; }
  ~HookCurves() { vm::PLOT_CURVE_HOOK = nullptr; }
};

// A line of the graphic file: the point, the code literal, the value.
struct GLine {
  double x = 0, y = 0, z = 0, v = 0;
  std::string code;
};
inline std::vector<GLine> graphic_lines(const std::string& name) {
  std::vector<GLine> out;
  for (const std::string& l : lines_of(text_of(name))) {
    GLine g;
    if (l.size() < 53) continue;
    g.x = std::stod(l.substr(1, 13)), g.y = std::stod(l.substr(14, 13)), g.z = std::stod(l.substr(27, 13));
    g.code = l.substr(40, l.size() - 53);
    g.v = std::stod(l.substr(l.size() - 13));
    out.push_back(g);
  }
  return out;
}

}  // namespace velmorin_test

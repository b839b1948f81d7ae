#include "programs/weskar/fixedreps.h"

#include <cmath>
#include <initializer_list>

namespace karvo::weskar {

const double* FixedGroup::block(int g, int k) const {
  int off = 0;
  for (int i = 0; i < k; ++i) off += dims[i] * dims[i];
  return rep[g].data() + off;
}

namespace {

constexpr double R3 = 0.8660254037844386;  // sqrt(3)/2

using Rows = std::initializer_list<double>;

// Generator g: its Cartesian matrix and its irrep blocks in order.
void set_generator(FixedGroup& f, int g, Rows cart, std::initializer_list<Rows> blocks) {
  int e = 0;
  for (double v : cart) f.cart[g][e++] = v;
  e = 0;
  // e runs on across the blocks, so each must be written out in full: a missing entry would shift
  // everything after it.
  for (Rows b : blocks)
    for (double v : b) f.rep[g][e++] = v;
}

constexpr Rows C3XYZ{0, 0, 1, 1, 0, 0, 0, 1, 0};
constexpr Rows C3_E{-0.5, -R3, R3, -0.5};
constexpr Rows C2X{1, 0, 0, 0, -1, 0, 0, 0, -1};

FixedGroup make_t() {
  FixedGroup f;
  f.nirr = 3;
  f.labels = {"A", "E", "T"};
  f.dims = {1, 2, 3};
  set_generator(f, 0, C3XYZ, {{1.0}, C3_E, C3XYZ});
  set_generator(f, 1, C2X, {{1.0}, {1.0, 0.0, 0.0, 1.0}, C2X});
  return f;
}

FixedGroup make_td() {
  FixedGroup f;
  f.nirr = 5;
  f.labels = {"A1", "A2", "E", "T1", "T2"};
  f.dims = {1, 1, 2, 3, 3};
  set_generator(f, 0, C3XYZ, {{1.0}, {1.0}, C3_E, C3XYZ, C3XYZ});
  // This matrix has determinant -1; T2 repeats it and T1 is its negative, a proper rotation.
  set_generator(f, 1, {0, 0, -1, 0, -1, 0, 1, 0, 0},
                {{1.0}, {-1.0}, {-0.5, R3, R3, 0.5}, {0, 0, 1, 0, 1, 0, -1, 0, 0},
                 {0, 0, -1, 0, -1, 0, 1, 0, 0}});
  return f;
}

FixedGroup make_o() {
  FixedGroup f;
  f.nirr = 5;
  f.labels = {"A1", "A2", "E", "T1", "T2"};
  f.dims = {1, 1, 2, 3, 3};
  set_generator(f, 0, C3XYZ, {{1.0}, {1.0}, C3_E, C3XYZ, C3XYZ});
  // Here the determinant is +1, so the roles swap: T1 repeats the Cartesian matrix and T2 is its
  // negative.
  set_generator(f, 1, {0, 0, -1, 0, 1, 0, 1, 0, 0},
                {{1.0}, {-1.0}, {-0.5, R3, R3, 0.5}, {0, 0, -1, 0, 1, 0, 1, 0, 0},
                 {0, 0, 1, 0, -1, 0, -1, 0, 0}});
  return f;
}

FixedGroup make_i() {
  const double c = 0.8090169943749475, s = 0.3090169943749474;
  const double q = std::sqrt(5.0) / 4.0, a = std::sqrt(3.0) / 4.0, b = std::sqrt(2.0) / 4.0;
  const double w = std::sqrt(2.0) / 2.0, e = std::sqrt(6.0) / 4.0;
  FixedGroup f;
  f.nirr = 5;
  f.labels = {"A", "T1", "T2", "G", "H"};
  f.dims = {1, 3, 3, 4, 5};
  set_generator(f, 0, C3XYZ,
                {{1.0},
                 C3XYZ,
                 C3XYZ,
                 {1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0},
                 {-0.5, -R3, 0, 0, 0, R3, -0.5, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0}});
  // The trace 0.5 + s + c = 1.618 equals 1 + 2 cos(72 degrees), a fivefold rotation. The T2 block
  // puts -s for c and -c for s, which gives the trace -0.618.
  const Rows c5{0.5, c, s, -c, s, 0.5, s, -0.5, c};
  set_generator(f, 1, c5,
                {{1.0},
                 c5,
                 {0.5, -s, -c, s, -c, 0.5, -c, -0.5, -s},
                 {-0.25, q, q, -q, -q, -0.75, 0.25, -0.25, q, -0.25, -0.25, -0.75, q, -0.25, 0.75, 0.25},
                 {-0.25, -a, -b, w, b, -a, 0.25, e, 0, e, b, -e, 0, -0.5, 0.5, w, 0, 0.5, 0.5, 0,
                  -b, -e, 0.5, 0, -0.5}});
  return f;
}

}  // namespace

const FixedGroup& fixed_group(FixedGroupKind kind) {
  static const FixedGroup T = make_t(), TD = make_td(), O = make_o(), I = make_i();
  switch (kind) {
    case FixedGroupKind::T: return T;
    case FixedGroupKind::TD: return TD;
    case FixedGroupKind::O: return O;
    case FixedGroupKind::I: break;
  }
  return I;
}

}  // namespace karvo::weskar

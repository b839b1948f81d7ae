// Moment kernels: each operator component is a polynomial p(u) of the
// position u = r - O, written below as its formula; the kernel integrates it
// against the Gaussian monomial by the binomial expansion
// u_x^a = sum_i C(a, i) PC_x^(a-i) x_P^i, which factorises over the axes
// into one-dimensional Gaussian moments, and changes the sign (the
// electron's charge).  The nuclear routine evaluates the same polynomial at
// every nucleus.
#include <cmath>

#include "modules/pormeld/kernels.h"

namespace karvo::pormeld {

namespace {

// --- polynomials in u, built at compile time from their formulas ---

constexpr int PD = 7;  // exponents 0..6 per axis

// Dense table in which c[a][b][d] is the coefficient of x^a y^b z^d. The default initialiser
// zeroes it, so sums and products can start from an empty Poly.
struct Poly {
  double c[PD][PD][PD]{};
};

constexpr Poly mono(int a, int b, int d) {
  Poly p;
  p.c[a][b][d] = 1.0;
  return p;
}
constexpr Poly operator+(Poly p, const Poly& q) {
  for (int a = 0; a < PD; ++a)
    for (int b = 0; b < PD; ++b)
      for (int d = 0; d < PD; ++d) p.c[a][b][d] += q.c[a][b][d];
  return p;
}
constexpr Poly operator*(double s, Poly p) {
  for (auto& x : p.c)
    for (auto& y : x)
      for (auto& z : y) z *= s;
  return p;
}
constexpr Poly operator-(const Poly& p, const Poly& q) { return p + (-1.0) * q; }
constexpr Poly operator/(const Poly& p, double s) { return (1.0 / s) * p; }
// Multiplies by convolution: exponents add, coefficients multiply. The inner loop bounds leave out
// products whose exponent on one axis would exceed 6, so a formula is complete only while it stays
// within that range; Z4 * Z2 in P64_P just reaches it.
constexpr Poly operator*(const Poly& p, const Poly& q) {
  Poly r;
  for (int a = 0; a < PD; ++a)
    for (int b = 0; b < PD; ++b)
      for (int d = 0; d < PD; ++d) {
        if (p.c[a][b][d] == 0.0) continue;
        for (int e = 0; a + e < PD; ++e)
          for (int f = 0; b + f < PD; ++f)
            for (int g = 0; d + g < PD; ++g)
              if (q.c[e][f][g] != 0.0) r.c[a + e][b + f][d + g] += p.c[a][b][d] * q.c[e][f][g];
      }
  return r;
}

struct Term {
  double c;
  int a, b, d;
};
// Sparse form of one Poly: t[0] to t[n - 1] are its nonzero terms, and the slots after them are
// unused.
struct Component {
  Term t[28]{};  // a homogeneous polynomial of degree 6 has at most 28 terms
  int n = 0;
};

// degree is the largest total degree over the N components. axis_factors tabulates powers up to it
// on each axis, so it must stay below PD.
template <std::size_t N>
struct MomentOp {
  Component comp[N]{};
  int degree = 0;
};

// Flattens the dense tables into term lists, so that the run-time loops visit just the terms
// present. For (3 X X - R2) / 2 it stores 1 for x^2, -0.5 for y^2 and -0.5 for z^2, with degree 2.
// The results initialise constexpr objects, so a component with more than 28 terms stops the build
// instead of writing past t.
template <std::size_t N>
constexpr MomentOp<N> make(const Poly (&ps)[N]) {
  MomentOp<N> op;
  for (std::size_t k = 0; k < N; ++k)
    for (int a = 0; a < PD; ++a)
      for (int b = 0; b < PD; ++b)
        for (int d = 0; d < PD; ++d)
          if (ps[k].c[a][b][d] != 0.0) {
            Component& c = op.comp[k];
            c.t[c.n++] = Term{ps[k].c[a][b][d], a, b, d};
            if (a + b + d > op.degree) op.degree = a + b + d;
          }
  return op;
}

constexpr Poly X = mono(1, 0, 0), Y = mono(0, 1, 0), Z = mono(0, 0, 1);
constexpr Poly R2 = X * X + Y * Y + Z * Z;
constexpr Poly R4 = R2 * R2;

constexpr Poly DIP_P[] = {X, Y, Z};
// The first three components sum to zero, since 3 (x^2 + y^2 + z^2) - 3 R2 = 0. The order xx, yy,
// zz, xy, xz, yz fixes the component indices in both KOUT and NUC.
constexpr Poly QUAD_P[] = {(3.0 * X * X - R2) / 2, (3.0 * Y * Y - R2) / 2, (3.0 * Z * Z - R2) / 2,
                           3.0 * X * Y / 2,        3.0 * X * Z / 2,        3.0 * Y * Z / 2};
constexpr Poly QUADT_P[] = {X * X / 2, Y * Y / 2, Z * Z / 2, X * Y / 2, X * Z / 2, Y * Z / 2};
constexpr Poly SUSC_P[] = {Y * Y + Z * Z,    X * X + Z * Z,    X * X + Y * Y,
                           (-1.0) * X * Y,   (-1.0) * X * Z,   (-1.0) * Y * Z};
constexpr Poly MOM2_P[] = {X * X, Y * Y, Z * Z, X * Y, X * Z, Y * Z, R2};
// Same component order as MOM3_P. The traces vanish: xxx + xyy + xzz gives (5 - 3 - 1 - 1) X R2 /
// 2 = 0.
constexpr Poly OCT_P[] = {(5.0 * X * X * X - 3.0 * X * R2) / 2, (5.0 * X * Y * Y - X * R2) / 2,
                          (5.0 * X * Z * Z - X * R2) / 2,       (5.0 * X * X * Y - Y * R2) / 2,
                          (5.0 * Y * Y * Y - 3.0 * Y * R2) / 2, (5.0 * Y * Z * Z - Y * R2) / 2,
                          (5.0 * X * X * Z - Z * R2) / 2,       (5.0 * Y * Y * Z - Z * R2) / 2,
                          (5.0 * Z * Z * Z - 3.0 * Z * R2) / 2, 5.0 * X * Y * Z / 2};
constexpr Poly MOM3_P[] = {X * X * X, X * Y * Y, X * Z * Z, X * X * Y, Y * Y * Y,
                           Y * Z * Z, X * X * Z, Y * Y * Z, Z * Z * Z, X * Y * Z};
constexpr Poly MOM3C_P[] = {X * R2, Y * R2, Z * R2};
// Expanded, the first component has the x^4 coefficient (35 - 30 + 3) / 8 = 1 and the x^2 y^2
// coefficient (-30 + 6) / 8 = -3.
constexpr Poly HEXA_P[] = {(35.0 * X * X * X * X - 30.0 * X * X * R2 + 3.0 * R4) / 8,
                           (35.0 * Y * Y * Y * Y - 30.0 * Y * Y * R2 + 3.0 * R4) / 8,
                           (35.0 * Z * Z * Z * Z - 30.0 * Z * Z * R2 + 3.0 * R4) / 8,
                           X * X * R2, Y * Y * R2, Z * Z * R2, R4,
                           X * Y * R2, X * Z * R2, Y * Z * R2};
constexpr Poly MOM4E_P[] = {X * X * X * X, Y * Y * Y * Y, Z * Z * Z * Z, X * X * Y * Y, X * X * Z * Z,
                            Y * Y * Z * Z, X * X * R2,    Y * Y * R2,    Z * Z * R2,    R4};
constexpr Poly MOM4O_P[] = {X * X * X * Y, X * Y * Y * Y, X * Y * Z * Z, X * X * X * Z, X * Y * Y * Z,
                            X * Z * Z * Z, X * X * Y * Z, Y * Y * Y * Z, Y * Z * Z * Z};
constexpr Poly Z2 = Z * Z, Z4 = Z2 * Z2;
// The z^6 coefficient is (231 - 315 + 105 - 5) / 16 = 1, so a point on the z axis gives z^6.
constexpr Poly P64_P[] = {(231.0 * Z4 * Z2 - 315.0 * Z4 * R2 + 105.0 * Z2 * R4 - 5.0 * R4 * R2) / 16};

constexpr auto DIP = make(DIP_P);
constexpr auto QUAD = make(QUAD_P);
constexpr auto QUADT = make(QUADT_P);
constexpr auto SUSC = make(SUSC_P);
constexpr auto MOM2 = make(MOM2_P);
constexpr auto OCT = make(OCT_P);
constexpr auto MOM3 = make(MOM3_P);
constexpr auto MOM3C = make(MOM3C_P);
constexpr auto HEXA = make(HEXA_P);
constexpr auto MOM4E = make(MOM4E_P);
constexpr auto MOM4O = make(MOM4O_P);
constexpr auto P64 = make(P64_P);

constexpr double BINOM[PD][PD] = {{1},          {1, 1},          {1, 2, 1},         {1, 3, 3, 1},
                                  {1, 4, 6, 4, 1}, {1, 5, 10, 10, 5, 1}, {1, 6, 15, 20, 15, 6, 1}};

// One-dimensional Gaussian moment: integral of t^n e^(-gamma t^2).
inline double moment1(int n, double gamma, double root) {
  // An odd integrand cancels over the whole axis. Past this test n / 2 is exact; n = 4 gives 3 /
  // (4 gamma^2) sqrt(pi / gamma).
  if (n % 2 != 0) return 0.0;
  return std::pow(0.5 / gamma, n / 2) * root * DFACT[std::size_t(n / 2)];
}

// S[a] = integral over one axis of (t + pc)^a t^l e^(-gamma t^2), a <= deg.
inline void axis_factors(int l, double gamma, double pc, int deg, double* S) {
  const double root = std::sqrt(PI / gamma);
  double M[PD];
  // The moments depend on l + i alone, so one table serves all powers a up to deg.
  for (int i = 0; i <= deg; ++i) M[i] = moment1(l + i, gamma, root);
  for (int a = 0; a <= deg; ++a) {
    double s = 0.0, pw = 1.0;  // pc^(a - i), from i = a down
    // Going down from i = a lets pw gain one factor of pc per step, starting from 1 even when pc
    // is 0. For a = 2 the sum is M[2] + 2 pc M[1] + pc^2 M[0].
    for (int i = a; i >= 0; --i) {
      s += BINOM[a][i] * pw * M[i];
      pw *= pc;
    }
    S[a] = s;
  }
}

// Each term is a product of one power per axis, so its integral is a product of three table
// entries, and all components share the tables. KOUT must have room for N values. With lx = ly =
// lz = 0, the x component of DIP uses Sx[1] = PC[0] sqrt(pi / gamma) and gives KOUT[0] = -PC[0]
// (pi / gamma)^1.5.
template <std::size_t N>
inline void integrate(const MomentOp<N>& op, int lx, int ly, int lz, double gamma, double* KOUT,
                      const double* PC) {
  double Sx[PD], Sy[PD], Sz[PD];
  axis_factors(lx, gamma, PC[0], op.degree, Sx);
  axis_factors(ly, gamma, PC[1], op.degree, Sy);
  axis_factors(lz, gamma, PC[2], op.degree, Sz);
  for (std::size_t k = 0; k < N; ++k) {
    const Component& c = op.comp[k];
    double s = 0.0;
    for (int t = 0; t < c.n; ++t) s += c.t[t].c * Sx[c.t[t].a] * Sy[c.t[t].b] * Sz[c.t[t].d];
    KOUT[k] = -s;
  }
}

template <std::size_t N>
inline void nuclear(const MomentOp<N>& op, const Atoms& atoms, const std::array<double, 3>& O, const Nuc& nuc) {
  // Cleared first because the loop over the atoms accumulates; with no atoms the components stay
  // zero.
  for (std::size_t k = 0; k < N; ++k) nuc(0, int(k)) = 0.0;
  for (int i = 0; i < atoms.NATOM; ++i) {
    const double R[3] = {atoms(i, 0) - O[0], atoms(i, 1) - O[1], atoms(i, 2) - O[2]};
    const double Zi = atoms(i, 3);
    for (std::size_t k = 0; k < N; ++k) {
      const Component& c = op.comp[k];
      // std::pow(0, 0) is 1, so an axis absent from a term does not cancel it when the nucleus has
      // a zero coordinate there: R = (0, 0, 2) gives 4 for Z * Z.
      double s = 0.0;
      for (int t = 0; t < c.n; ++t)
        s += c.t[t].c * std::pow(R[0], c.t[t].a) * std::pow(R[1], c.t[t].b) * std::pow(R[2], c.t[t].d);
      nuc(0, int(k)) += Zi * s;
    }
  }
}

}  // namespace

// An odd power on one axis makes the whole product zero. Otherwise the three powers of 0.5 / gamma
// merge into one: I = 2, J = K = 0 gives (0.5 / gamma) (pi / gamma)^1.5.
double GMOM(int I, int J, int K, double gamma) {
  if (I % 2 != 0 || J % 2 != 0 || K % 2 != 0) return 0.0;
  const double root = std::sqrt(PI / gamma);
  return std::pow(0.5 / gamma, I / 2 + J / 2 + K / 2) * root * root * root * DFACT[std::size_t(I / 2)] *
         DFACT[std::size_t(J / 2)] * DFACT[std::size_t(K / 2)];
}

// The component count comes from the shared OPSTATE, as there is no MomentOp here to supply it, so
// OPSTATE.NCOMP has to describe the current operator before the call.
void NONUC(const Atoms&, const std::array<double, 3>&, const Nuc& nuc) {
  for (int c = 0; c < OPSTATE.NCOMP; ++c) nuc(0, c) = 0.0;
}

void KOVL(int lx, int ly, int lz, double gamma, double* KOUT, int, const double*) {
  KOUT[0] = GMOM(lx, ly, lz, gamma);
}

// Builds the kernel and the nuclear routine from one MomentOp, which keeps the component order of
// the electronic and nuclear parts the same. The kernel ignores its ncomp argument and writes as
// many components as OPDEF has.
#define KARVO_MOMENT(KNAME, NNAME, OPDEF)                                                      \
  void KNAME(int lx, int ly, int lz, double gamma, double* KOUT, int, const double* PC) {     \
    integrate(OPDEF, lx, ly, lz, gamma, KOUT, PC);                                             \
  }                                                                                            \
  void NNAME(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc) {        \
    nuclear(OPDEF, atoms, origin, nuc);                                                        \
  }

KARVO_MOMENT(KDIP, NDIP, DIP)
KARVO_MOMENT(KQUAD, NQUAD, QUAD)
KARVO_MOMENT(KQUADT, NQUADT, QUADT)
KARVO_MOMENT(KMOM2, NMOM2, MOM2)
KARVO_MOMENT(KOCT, NOCT, OCT)
KARVO_MOMENT(KMOM3, NMOM3, MOM3)
KARVO_MOMENT(KMOM3C, NMOM3C, MOM3C)
KARVO_MOMENT(KHEXA, NHEXA, HEXA)
KARVO_MOMENT(KMOM4E, NMOM4E, MOM4E)
KARVO_MOMENT(KMOM4O, NMOM4O, MOM4O)
KARVO_MOMENT(K64POL, N64POL, P64)
#undef KARVO_MOMENT

void KSUSC(int lx, int ly, int lz, double gamma, double* KOUT, int, const double* PC) {
  // Kept outside the macro, which would also define a nuclear routine; kernels.h declares none for
  // SUSC.
  integrate(SUSC, lx, ly, lz, gamma, KOUT, PC);
}

}  // namespace karvo::pormeld

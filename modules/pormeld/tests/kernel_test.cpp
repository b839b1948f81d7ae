// Kernels against independent routes: Gauss-Hermite quadrature of the
// monomial times the operator, the closed form of the potential of an s
// Gaussian, finite differences in the point, and the identities between
// components.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "modules/pormeld/kernels.h"
#include "support.h"

using namespace karvo::pormeld;
using karvo::pormeld::test::GaussHermite;

namespace {

// Powers of x, y and z in a monomial taken about the product centre P.
struct Mono {
  int lx, ly, lz;
};
// Monomials of the pair expansion, up to degree 8 (g times g).
const Mono MONOS[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 0}, {1, 1, 0}, {0, 1, 2},
                      {3, 0, 0}, {1, 2, 1}, {2, 2, 0}, {4, 1, 0}, {3, 2, 1}, {2, 2, 2}, {0, 3, 4},
                      {8, 0, 0}, {2, 3, 3}};
// Vectors from the operator's point to the product centre. The first puts the point at the centre,
// where odd terms vanish; the others have nonzero components on all axes, so a mix-up of axes or
// signs shows.
const double PCS[][3] = {{0.0, 0.0, 0.0}, {0.3, -0.7, 0.45}, {-1.2, 0.2, 0.9}};
const double GAMMAS[] = {0.8, 2.3};

// Integral of x_P^lx y_P^ly z_P^lz e^(-gamma |t|^2) f(u), u = t + PC.
double quad(const Mono& m, double gamma, const double* PC, const std::function<double(const double*)>& f,
            int n = 16, bool magnitude = false) {
  // The rules are built once and shared by all calls. An n other than 16 selects the 48-point
  // rule.
  static GaussHermite gh16(16), gh48(48);
  const GaussHermite& gh = n == 16 ? gh16 : gh48;
  // With t = s * node the factor e^(-gamma t^2) becomes the weight of the Gauss-Hermite rule, and
  // each axis contributes one factor s to the result. Sixteen points are exact up to degree 31 per
  // axis; the highest case here, degree 8 times a 64-pole, needs 14.
  const double s = 1.0 / std::sqrt(gamma);
  double sum = 0.0;
  for (std::size_t a = 0; a < gh.t.size(); ++a)
    for (std::size_t b = 0; b < gh.t.size(); ++b)
      for (std::size_t c = 0; c < gh.t.size(); ++c) {
        const double t[3] = {gh.t[a] * s, gh.t[b] * s, gh.t[c] * s};
        const double u[3] = {t[0] + PC[0], t[1] + PC[1], t[2] + PC[2]};
        const double v = std::pow(t[0], m.lx) * std::pow(t[1], m.ly) * std::pow(t[2], m.lz) * f(u);
        // With magnitude set the terms are summed without their signs. That gives a size for the
        // integral even when it cancels to 0, which the tolerances rely on.
        sum += gh.w[a] * gh.w[b] * gh.w[c] * (magnitude ? std::fabs(v) : v);
      }
  return sum * s * s * s;
}

using Poly = std::function<double(const double*)>;
double r2(const double* u) { return u[0] * u[0] + u[1] * u[1] + u[2] * u[2]; }

// Ties a kernel to the polynomials it should integrate. Their order is the kernel's component
// order, and their number is passed to the kernel as its component count.
struct MomentCase {
  const char* name;
  KERNEL k;
  NUCR n;
  std::vector<Poly> p;
};

std::vector<MomentCase> moment_cases() {
  auto x = [](const double* u) { return u[0]; };
  auto y = [](const double* u) { return u[1]; };
  auto z = [](const double* u) { return u[2]; };
  std::vector<MomentCase> v;
  v.push_back({"DIP", KDIP, NDIP, {x, y, z}});
  // Traceless form: the three diagonal polynomials add up to (3 r^2 - 3 r^2)/2 = 0.
  v.push_back({"QUAD",
               KQUAD,
               NQUAD,
               {[](const double* u) { return (3 * u[0] * u[0] - r2(u)) / 2; },
                [](const double* u) { return (3 * u[1] * u[1] - r2(u)) / 2; },
                [](const double* u) { return (3 * u[2] * u[2] - r2(u)) / 2; },
                [](const double* u) { return 1.5 * u[0] * u[1]; }, [](const double* u) { return 1.5 * u[0] * u[2]; },
                [](const double* u) { return 1.5 * u[1] * u[2]; }}});
  // Half the plain second moments, with no trace removed, unlike QUAD.
  v.push_back({"QUADT",
               KQUADT,
               NQUADT,
               {[](const double* u) { return u[0] * u[0] / 2; }, [](const double* u) { return u[1] * u[1] / 2; },
                [](const double* u) { return u[2] * u[2] / 2; }, [](const double* u) { return u[0] * u[1] / 2; },
                [](const double* u) { return u[0] * u[2] / 2; }, [](const double* u) { return u[1] * u[2] / 2; }}});
  // These are r^2 delta_ab - u_a u_b, so the diagonal xx is y^2 + z^2 and the off-diagonal
  // elements carry a minus sign.
  v.push_back({"SUSC",
               KSUSC,
               nullptr,
               {[](const double* u) { return u[1] * u[1] + u[2] * u[2]; },
                [](const double* u) { return u[0] * u[0] + u[2] * u[2]; },
                [](const double* u) { return u[0] * u[0] + u[1] * u[1]; }, [](const double* u) { return -u[0] * u[1]; },
                [](const double* u) { return -u[0] * u[2]; }, [](const double* u) { return -u[1] * u[2]; }}});
  v.push_back({"MOM2",
               KMOM2,
               NMOM2,
               {[](const double* u) { return u[0] * u[0]; }, [](const double* u) { return u[1] * u[1]; },
                [](const double* u) { return u[2] * u[2]; }, [](const double* u) { return u[0] * u[1]; },
                [](const double* u) { return u[0] * u[2]; }, [](const double* u) { return u[1] * u[2]; }, r2}});
  // The components come in groups of three that share one axis and add up to 0. For x: 5x(x^2 +
  // y^2 + z^2) - (3 + 1 + 1) x r^2 = 0. MomentIdentities uses this grouping.
  v.push_back({"OCT",
               KOCT,
               NOCT,
               {[](const double* u) { return (5 * u[0] * u[0] * u[0] - 3 * u[0] * r2(u)) / 2; },
                [](const double* u) { return (5 * u[0] * u[1] * u[1] - u[0] * r2(u)) / 2; },
                [](const double* u) { return (5 * u[0] * u[2] * u[2] - u[0] * r2(u)) / 2; },
                [](const double* u) { return (5 * u[0] * u[0] * u[1] - u[1] * r2(u)) / 2; },
                [](const double* u) { return (5 * u[1] * u[1] * u[1] - 3 * u[1] * r2(u)) / 2; },
                [](const double* u) { return (5 * u[1] * u[2] * u[2] - u[1] * r2(u)) / 2; },
                [](const double* u) { return (5 * u[0] * u[0] * u[2] - u[2] * r2(u)) / 2; },
                [](const double* u) { return (5 * u[1] * u[1] * u[2] - u[2] * r2(u)) / 2; },
                [](const double* u) { return (5 * u[2] * u[2] * u[2] - 3 * u[2] * r2(u)) / 2; },
                [](const double* u) { return 2.5 * u[0] * u[1] * u[2]; }}});
  // The indices are captured by value because the returned lambda outlives this call.
  auto m3 = [](int a, int b, int c) { return [=](const double* u) { return u[a] * u[b] * u[c]; }; };
  v.push_back({"MOM3", KMOM3, NMOM3,
               {m3(0, 0, 0), m3(0, 1, 1), m3(0, 2, 2), m3(0, 0, 1), m3(1, 1, 1), m3(1, 2, 2), m3(0, 0, 2), m3(1, 1, 2),
                m3(2, 2, 2), m3(0, 1, 2)}});
  auto xr = [](int a) { return [=](const double* u) { return u[a] * r2(u); }; };
  v.push_back({"MOM3C", KMOM3C, NMOM3C, {xr(0), xr(1), xr(2)}});
  // r^4 times the fourth Legendre polynomial of u_a/r. On the axis itself it reduces to (35 - 30 +
  // 3)/8 = 1 times u_a^4.
  auto hexa = [](int a) {
    return [=](const double* u) {
      const double q = u[a] * u[a], r = r2(u);
      return (35 * q * q - 30 * q * r + 3 * r * r) / 8;
    };
  };
  auto abr = [](int a, int b) { return [=](const double* u) { return u[a] * u[b] * r2(u); }; };
  auto r4 = [](const double* u) { return r2(u) * r2(u); };
  v.push_back({"HEXA", KHEXA, NHEXA,
               {hexa(0), hexa(1), hexa(2), abr(0, 0), abr(1, 1), abr(2, 2), r4, abr(0, 1), abr(0, 2), abr(1, 2)}});
  auto m4 = [](int a, int b, int c, int d) { return [=](const double* u) { return u[a] * u[b] * u[c] * u[d]; }; };
  // Even powers only: three pure fourth powers, three mixed squares, then u_a^2 r^2 for each axis
  // and r^4, which are sums of the first six.
  v.push_back({"MOM4E", KMOM4E, NMOM4E,
               {m4(0, 0, 0, 0), m4(1, 1, 1, 1), m4(2, 2, 2, 2), m4(0, 0, 1, 1), m4(0, 0, 2, 2), m4(1, 1, 2, 2),
                abr(0, 0), abr(1, 1), abr(2, 2), r4}});
  // The fourth-degree monomials with odd powers on two axes, grouped as xy, xz and yz times each
  // of the three squares.
  v.push_back({"MOM4O", KMOM4O, NMOM4O,
               {m4(0, 0, 0, 1), m4(0, 1, 1, 1), m4(0, 1, 2, 2), m4(0, 0, 0, 2), m4(0, 1, 1, 2), m4(0, 2, 2, 2),
                m4(0, 0, 1, 2), m4(1, 1, 1, 2), m4(1, 2, 2, 2)}});
  // Only the z component exists: r^6 times the sixth Legendre polynomial of z/r, which on the z
  // axis is (231 - 315 + 105 - 5)/16 = 1 times z^6.
  v.push_back({"64POL", K64POL, N64POL, {[](const double* u) {
                 const double z2 = u[2] * u[2], r = r2(u);
                 return (231 * z2 * z2 * z2 - 315 * z2 * z2 * r + 105 * z2 * r * r - 5 * r * r * r) / 16;
               }}});
  return v;
}

// Largest absolute component, used to scale tolerances. The tiny floor keeps the result positive
// when all components are 0.
double scale_of(const double* v, int n) {
  double s = 0.0;
  for (int i = 0; i < n; ++i) s = std::max(s, std::fabs(v[i]));
  return std::max(s, 1e-300);
}

}  // namespace

TEST(Kernels, GaussianMomentValues) {
  for (double g : GAMMAS) {
    const double s = std::pow(PI / g, 1.5);
    EXPECT_DOUBLE_EQ(GMOM(0, 0, 0, g), s);
    EXPECT_DOUBLE_EQ(GMOM(2, 0, 0, g), s / (2 * g));
    // Each even power l contributes (l-1)!! and l/2 factors 1/(2 gamma): powers 2, 4 and 6 give 1
    // * 3 * 15 over (2 gamma)^6.
    EXPECT_DOUBLE_EQ(GMOM(2, 4, 6, g), s * 1 * 3 * 15 / std::pow(2 * g, 6));
    // One odd power is enough to make the moment vanish, and it must be exactly 0, not merely
    // small.
    EXPECT_EQ(GMOM(1, 2, 2, g), 0.0);
    EXPECT_EQ(GMOM(2, 0, 7, g), 0.0);
    // KOVL is the moment and ignores the point.
    double k1[10], k2[10];
    KOVL(2, 2, 0, g, k1, 1, PCS[0]);
    KOVL(2, 2, 0, g, k2, 1, PCS[2]);
    EXPECT_EQ(k1[0], GMOM(2, 2, 0, g));
    EXPECT_EQ(k2[0], k1[0]);
  }
}

// Every moment kernel is minus the integral of its polynomial; checked by
// quadrature (exact for these degrees) over monomials up to degree 8.
TEST(Kernels, MomentsEqualQuadratureOfTheirPolynomials) {
  for (const MomentCase& c : moment_cases())
    for (const Mono& m : MONOS)
      for (const auto& pc : PCS)
        for (double g : GAMMAS) {
          double k[10];
          c.k(m.lx, m.ly, m.lz, g, k, int(c.p.size()), pc);
          double ref[10], mag[10];
          for (std::size_t q = 0; q < c.p.size(); ++q) {
            ref[q] = -quad(m, g, pc, c.p[q]);
            mag[q] = quad(m, g, pc, c.p[q], 16, true);
          }
          // One scale serves all components of the kernel. A component that cancels to 0 is
          // therefore judged against the size of its integrand and its neighbours, not against
          // itself.
          const double sc = scale_of(mag, int(c.p.size()));
          for (std::size_t q = 0; q < c.p.size(); ++q)
            EXPECT_NEAR(k[q], ref[q], 1e-11 * sc) << c.name << " comp " << q << " mono " << m.lx << m.ly << m.lz;
        }
}

TEST(Kernels, MomentIdentities) {
  for (const Mono& m : MONOS)
    for (const auto& pc : PCS) {
      const double g = 1.7;
      double q[10], o[10], m2[10], m3[10], m3c[10], m4[10];
      KQUAD(m.lx, m.ly, m.lz, g, q, 6, pc);
      KOCT(m.lx, m.ly, m.lz, g, o, 10, pc);
      KMOM2(m.lx, m.ly, m.lz, g, m2, 7, pc);
      KMOM3(m.lx, m.ly, m.lz, g, m3, 10, pc);
      KMOM3C(m.lx, m.ly, m.lz, g, m3c, 3, pc);
      KMOM4E(m.lx, m.ly, m.lz, g, m4, 10, pc);
      // a scale the components share: the monomial's own moments
      const double s = GMOM(0, 0, 0, g) + scale_of(m4, 10) + scale_of(m2, 7) + scale_of(o, 10);
      // The quadrupole and the three octupole groups are traceless.
      EXPECT_NEAR(q[0] + q[1] + q[2], 0.0, 1e-13 * s);
      EXPECT_NEAR(o[0] + o[1] + o[2], 0.0, 1e-13 * s);
      EXPECT_NEAR(o[3] + o[4] + o[5], 0.0, 1e-13 * s);
      EXPECT_NEAR(o[6] + o[7] + o[8], 0.0, 1e-13 * s);
      EXPECT_NEAR(m2[6], m2[0] + m2[1] + m2[2], 1e-13 * s);
      // x^2 r^2 = x^4 + x^2 y^2 + x^2 z^2, which are components 0, 3 and 4.
      EXPECT_NEAR(m4[6], m4[0] + m4[3] + m4[4], 1e-13 * s);
      EXPECT_NEAR(m4[9], m4[6] + m4[7] + m4[8], 1e-13 * s);
      // x r^2 = xxx + xyy + xzz, the first three components of KMOM3.
      EXPECT_NEAR(m3c[0], m3[0] + m3[1] + m3[2], 1e-13 * s);
    }
  // The point at the product centre: the dipole of s is 0, RR is
  // -(3/(2 gamma)) (pi/gamma)^(3/2).
  double k[10];
  KDIP(0, 0, 0, 2.0, k, 3, PCS[0]);
  EXPECT_EQ(k[0], 0.0);
  EXPECT_EQ(k[1], 0.0);
  EXPECT_EQ(k[2], 0.0);
  KMOM2(0, 0, 0, 2.0, k, 7, PCS[0]);
  EXPECT_DOUBLE_EQ(k[6], -(3.0 / 4.0) * std::pow(PI / 2.0, 1.5));
}

// Nuclear routines: the polynomials at the nuclei, an atom at the point
// contributing nothing.
TEST(Kernels, NuclearMoments) {
  // Stored by columns: both x, both y, both z, then both charges. The atom at the point has charge
  // 7, so counting it by mistake would show clearly in a result.
  std::vector<double> a{1.5, 0.5, 0.0, 0.0, 0.0, 0.0, 1.0, 7.0};  // (NATOM=2, 4): atoms at O+(1,0,0) and O
  Atoms at{2, a};
  std::vector<double> nv(30, 0.0);
  Nuc nuc{nv};
  const std::array<double, 3> O{0.5, 0.0, 0.0};
  NDIP(at, O, nuc);
  EXPECT_DOUBLE_EQ(nuc(0, 0), 1.0);
  EXPECT_EQ(nuc(0, 1), 0.0);
  NQUAD(at, O, nuc);
  // For a unit charge at distance 1 on x: (3 - 1)/2 = 1 along the axis and (0 - 1)/2 = -0.5 across
  // it.
  EXPECT_DOUBLE_EQ(nuc(0, 0), 1.0);
  EXPECT_DOUBLE_EQ(nuc(0, 1), -0.5);
  EXPECT_DOUBLE_EQ(nuc(0, 2), -0.5);
  EXPECT_EQ(nuc(0, 3), 0.0);
  NQUADT(at, O, nuc);
  EXPECT_DOUBLE_EQ(nuc(0, 0), 0.5);
  NHEXA(at, O, nuc);
  EXPECT_DOUBLE_EQ(nuc(0, 0), 1.0);
  // Across the axis only the last term remains: 3 r^4/8 = 0.375.
  EXPECT_DOUBLE_EQ(nuc(0, 1), 0.375);
  EXPECT_DOUBLE_EQ(nuc(0, 2), 0.375);
  N64POL(at, O, nuc);
  // The atom has z = 0, so only -5 r^6/16 = -0.3125 is left.
  EXPECT_DOUBLE_EQ(nuc(0, 0), -0.3125);
  // NONUC clears exactly the current components.
  for (double& v : nv) v = 9.0;
  // NONUC takes no count as an argument; it reads the number of components from the global
  // OPSTATE.
  OPSTATE.NCOMP = 6;
  NONUC(at, O, nuc);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(nuc(0, c), 0.0);
  // Neither the next component nor the next row may be touched.
  EXPECT_EQ(nuc(0, 6), 9.0);
  EXPECT_EQ(nuc(1, 0), 9.0);
}

// The potential of an s Gaussian in closed form: pi^(3/2) gamma^(-3/2)
// erf(sqrt(gamma) R)/R, with the electron's sign; -2 pi/gamma at the centre.
TEST(Kernels, PotentialOfAnSGaussian) {
  for (double g : GAMMAS)
    for (double R : {0.0, 1e-4, 0.3, 2.0, 6.0, 30.0}) {
      // (0.6, -0.8, 0) is a unit vector, so the distance is exactly the R of the formula while two
      // axes with opposite signs take part.
      const double pc[3] = {R * 0.6, -R * 0.8, 0.0};
      double k[10];
      KPOT(0, 0, 0, g, k, 1, pc);
      // The closed form is 0/0 at R = 0. Since erf(x)/x tends to 2/sqrt(pi), its limit is -2
      // pi/gamma; R = 1e-4 checks that the kernel approaches it smoothly.
      const double ref = R == 0.0 ? -2 * PI / g : -std::pow(PI / g, 1.5) * std::erf(std::sqrt(g) * R) / R;
      EXPECT_NEAR(k[0], ref, 2e-8 * std::fabs(ref)) << R;
    }
  double k[10];
  KPOT(0, 0, 0, 1.3, k, 1, PCS[0]);
  EXPECT_DOUBLE_EQ(k[0], -2 * PI / 1.3);
  // A PC component below 1e-8 counts as 0.
  const double a[3] = {3e-9, 0.5, 0.5}, b[3] = {0.0, 0.5, 0.5};
  double ka[10], kb[10];
  KFIELD(1, 0, 0, 1.1, ka, 3, a);
  KFIELD(1, 0, 0, 1.1, kb, 3, b);
  // Exact equality shows that the small component is replaced by 0 and does not merely have little
  // effect.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(ka[c], kb[c]);
}

// Away from the monomial the Coulomb operators are smooth: a quadrature of
// high order checks every kernel there, up to the degrees of f times f.
TEST(Kernels, CoulombKernelsEqualQuadratureAwayFromThePoint) {
  const Mono monos[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {2, 0, 1}, {1, 1, 1}, {0, 0, 3}, {3, 2, 1}, {2, 2, 2}};
  const double pc[3] = {1.9, -2.3, 1.4};  // the point C = P - pc, 3.3 bohr away
  // At the point the Gaussian has fallen to e^(-5 * 10.86), about e^(-54). The singularity and the
  // contact term of the field gradient therefore do not matter here.
  const double g = 5.0;
  auto inv = [](const double* u) { return 1.0 / std::sqrt(r2(u)); };
  for (const Mono& m : monos) {
    double k[10];
    KPOT(m.lx, m.ly, m.lz, g, k, 1, pc);
    // Also the common scale for the checks of the other kernels below, whose components can be
    // much smaller.
    const double vpot = -quad(m, g, pc, inv, 48);
    EXPECT_NEAR(k[0], vpot, 1e-9 * std::fabs(vpot) + 1e-14);
    KFIELD(m.lx, m.ly, m.lz, g, k, 3, pc);
    for (int a = 0; a < 3; ++a) {
      // The field and its gradient carry a plus sign, while the potential and KRM are minus their
      // integrals.
      const double ref = quad(m, g, pc, [&](const double* u) { return u[a] * std::pow(r2(u), -1.5); }, 48);
      EXPECT_NEAR(k[a], ref, 1e-9 * std::fabs(vpot)) << "field " << a;
    }
    // Component order xx, yy, zz, xy, xz, yz, shared by KEFG, KRM and KSHIELD.
    const int ab[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
    KEFG(m.lx, m.ly, m.lz, g, k, 6, pc);
    for (int c = 0; c < 6; ++c) {
      const int a = ab[c][0], b = ab[c][1];
      const double ref = quad(
          m, g, pc, [&](const double* u) { return (3 * u[a] * u[b] - (a == b ? r2(u) : 0.0)) * std::pow(r2(u), -2.5); },
          48);
      EXPECT_NEAR(k[c], ref, 1e-9 * std::fabs(vpot)) << "efg " << c;
    }
    double rm[10], sh[10];
    KRM(m.lx, m.ly, m.lz, g, rm, 6, pc);
    KSHIELD(m.lx, m.ly, m.lz, g, sh, 6, pc);
    double Q[6];
    for (int c = 0; c < 6; ++c) {
      const int a = ab[c][0], b = ab[c][1];
      Q[c] = quad(m, g, pc, [&](const double* u) { return u[a] * u[b] * std::pow(r2(u), -1.5); }, 48);
      EXPECT_NEAR(rm[c], -Q[c], 1e-9 * std::fabs(vpot)) << "rm " << c;
    }
    // The shielding kernel is -(u^2 delta_ab - u_a u_b)/u^3. On the diagonal u^2 - x^2 = y^2 + z^2
    // leaves minus the other two Q; off the diagonal +Q remains.
    const double shref[6] = {-(Q[1] + Q[2]), -(Q[0] + Q[2]), -(Q[0] + Q[1]), Q[3], Q[4], Q[5]};
    for (int c = 0; c < 6; ++c) EXPECT_NEAR(sh[c], shref[c], 1e-9 * std::fabs(vpot)) << "shield " << c;
  }
}

// Near the monomial (and at it): the field is the derivative of the
// potential in the point, the field gradient the derivative of the field
// (less the contact term on the diagonal) and traceless; the tensor of KRM
// has the potential as its trace and is symmetric.
TEST(Kernels, CoulombKernelsByDerivativesAndIdentities) {
  const Mono monos[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {2, 0, 1}, {3, 0, 0}, {1, 2, 3}, {2, 2, 2}, {3, 3, 0}};
  // These points lie on or inside the Gaussian, where the operators are singular and the
  // quadrature above would not converge well.
  const double pcs[][3] = {{0.0, 0.0, 0.0}, {0.21, -0.13, 0.34}, {-0.8, 0.5, 1.2}};
  const double g = 1.6, h = 1e-5;
  for (const Mono& m : monos)
    for (const auto& pc : pcs) {
      // C = P - PC, so d/dC = -d/dPC
      auto shifted = [&](int a, double d, KERNEL k, double* out) {
        // Moves the point C by d along axis a, which lowers that component of PC by d. The pair of
        // calls with h and -h then gives a central difference with respect to C.
        double p[3] = {pc[0], pc[1], pc[2]};
        p[a] -= d;
        k(m.lx, m.ly, m.lz, g, out, 6, p);
      };
      double f[10], e[10], pot[10];
      KFIELD(m.lx, m.ly, m.lz, g, f, 3, pc);
      KEFG(m.lx, m.ly, m.lz, g, e, 6, pc);
      KPOT(m.lx, m.ly, m.lz, g, pot, 1, pc);
      const double scale = std::fabs(pot[0]) + scale_of(f, 3);
      double dI[3], dF[3][3];
      for (int a = 0; a < 3; ++a) {
        double p1[10], p2[10], f1[10], f2[10];
        shifted(a, h, KPOT, p1);
        shifted(a, -h, KPOT, p2);
        dI[a] = -(p1[0] - p2[0]) / (2 * h);  // I = -KPOT
        shifted(a, h, KFIELD, f1);
        shifted(a, -h, KFIELD, f2);
        for (int b = 0; b < 3; ++b) dF[a][b] = (f1[b] - f2[b]) / (2 * h);
        EXPECT_NEAR(f[a], dI[a], 1e-6 * scale) << "field " << a;
      }
      // contact term (4 pi / 3) g(C)
      const double T = g * (pc[0] * pc[0] + pc[1] * pc[1] + pc[2] * pc[2]);
      // The monomial and the Gaussian are evaluated at C, where the offset from P is -PC. With PC
      // = 0 only the s monomial survives, because pow(0, 0) is 1, and V is 4 pi/3.
      const double V = 4 * PI / 3 * std::exp(-T) * std::pow(-pc[0], m.lx) * std::pow(-pc[1], m.ly) *
                       std::pow(-pc[2], m.lz);
      const int ab[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {0, 2}, {1, 2}};
      for (int c = 0; c < 6; ++c) {
        const int a = ab[c][0], b = ab[c][1];
        // The trace of dF is -4 pi times the function at C, from the Laplacian of 1/u. Adding V to
        // each of the three diagonal elements cancels it, which is why KEFG is traceless.
        EXPECT_NEAR(e[c], dF[a][b] + (a == b ? V : 0.0), 1e-5 * (scale + scale_of(e, 6))) << "efg " << c;
      }
      EXPECT_NEAR(e[0] + e[1] + e[2], 0.0, 1e-12 * (scale + scale_of(e, 6) + std::fabs(V)));

      double rm[10];
      KRM(m.lx, m.ly, m.lz, g, rm, 6, pc);
      // (Boys tables from different top orders: about 1e-8 apart)
      EXPECT_NEAR(rm[0] + rm[1] + rm[2], pot[0], 2e-8 * scale);
      // Q_xy from the other side: PC_y E_x(l) + E_x(l + 1_y)
      double fy[10];
      KFIELD(m.lx, m.ly + 1, m.lz, g, fy, 3, pc);
      // Follows from u_y = y_P + PC_y: the extra factor u_y either raises the power of y by one or
      // multiplies by PC_y. The minus sign is that of KRM.
      EXPECT_NEAR(-rm[3], pc[1] * f[0] + fy[0], 1e-12 * (scale + scale_of(fy, 3)));
    }
}

TEST(Kernels, ChargeDensities) {
  const double g = 1.4;
  double p[10], l[10], s[10];
  // At the product centre: s gives 1, pi/g and sqrt(pi/g); x gives zeros.
  KRHOP(0, 0, 0, g, p, 1, PCS[0]);
  KRHOL(0, 0, 0, g, l, 3, PCS[0]);
  KRHOS(0, 0, 0, g, s, 3, PCS[0]);
  EXPECT_EQ(p[0], 1.0);
  for (int c = 0; c < 3; ++c) {
    // KRHOL samples one coordinate and integrates the other two, giving (pi/g)^(1/2) twice; KRHOS
    // samples two and integrates one.
    EXPECT_DOUBLE_EQ(l[c], PI / g);
    EXPECT_DOUBLE_EQ(s[c], std::sqrt(PI / g));
  }
  KRHOP(1, 0, 0, g, p, 1, PCS[0]);
  KRHOL(1, 0, 0, g, l, 3, PCS[0]);
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(l[0], 0.0);
  EXPECT_EQ(l[1], 0.0);
  EXPECT_EQ(l[2], 0.0);
  // Past the exponent cut on one axis.
  const double far[3] = {std::sqrt(181.0 / g), 0.1, 0.2};
  KRHOP(0, 0, 0, g, p, 1, far);
  KRHOL(0, 0, 0, g, l, 3, far);
  KRHOS(0, 0, 0, g, s, 3, far);
  EXPECT_EQ(p[0], 0.0);
  EXPECT_EQ(l[0], 0.0);
  // Only the component that samples x vanishes. KRHOS orders its planes xy, xz, yz, so its first
  // two components are cut and the last is not.
  EXPECT_GT(l[1], 0.0);
  EXPECT_EQ(s[0], 0.0);
  EXPECT_EQ(s[1], 0.0);
  EXPECT_GT(s[2], 0.0);
  // Integrated over the sampled coordinates they give the moment (the
  // quadrature runs over C, i.e. over -PC, with the Gaussian as weight).
  GaussHermite gh(16);
  const double sc = 1.0 / std::sqrt(g);
  for (const Mono& m : MONOS) {
    const double ref = GMOM(m.lx, m.ly, m.lz, g);
    double sl = 0.0, ss = 0.0;
    for (std::size_t a = 0; a < gh.t.size(); ++a) {
      const double t = gh.t[a] * sc;
      // The sampled point lies at +t from the centre, hence -t in PC. The other two entries are
      // arbitrary, since component 0 integrates over y and z.
      const double pc1[3] = {-t, 0.37, -0.2};
      KRHOL(m.lx, m.ly, m.lz, g, l, 3, pc1);
      // The density already contains e^(-g t^2), and so does the quadrature weight; the growing
      // exponential removes one of them. The outermost node gives g t^2 of about 22, far inside
      // the exponent cut.
      sl += gh.w[a] * sc * l[0] * std::exp(t * t * g);
      for (std::size_t b = 0; b < gh.t.size(); ++b) {
        const double u = gh.t[b] * sc;
        const double pc2[3] = {-t, -u, 0.4};
        KRHOS(m.lx, m.ly, m.lz, g, s, 3, pc2);
        // Same correction for both sampled axes, with one factor sc for each.
        ss += gh.w[a] * gh.w[b] * sc * sc * s[0] * std::exp((t * t + u * u) * g);
      }
    }
    // The moment is 0 for odd monomials, so the tolerance is taken from the s moment instead of
    // from ref.
    EXPECT_NEAR(sl, ref, 1e-11 * std::fabs(GMOM(0, 0, 0, g))) << m.lx << m.ly << m.lz;
    EXPECT_NEAR(ss, ref, 1e-11 * std::fabs(GMOM(0, 0, 0, g))) << m.lx << m.ly << m.lz;
  }
}

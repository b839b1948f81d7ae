// A small independent Gaussian integral code for the tests (McMurchie-
// Davidson Hermite expansions): overlap, kinetic energy, nuclear attraction,
// two-electron repulsion, and the one-electron operators of the magnetic
// response - polynomials in u = r - O times a derivative of the ket, and
// the same over u^3 about a point (the field at a nucleus).
//
// Everything counts from 0; matrices are full N x N, row-major.
#pragma once
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace karvo::quilmer::testing {

using Vec3 = std::array<double, 3>;

struct Function {  // a contracted Cartesian Gaussian
  int centre = 0;  // atom
  int type = 1;    // 1 s, 2 x, 3 y, 4 z
  Vec3 A{};
  std::array<int, 3> l{};
  std::vector<double> alpha, coef;  // coef includes every normalisation
};

inline double boys(int n, double T) {
  if (T < 35.0) {
    // e^-T sum (2T)^k / ((2n+1)(2n+3)...(2n+2k+1))
    double term = 1.0 / (2 * n + 1), sum = term;
    for (int k = 1; k < 400; ++k) {
      term *= 2.0 * T / (2 * n + 2 * k + 1);
      sum += term;
      if (term < 1e-17 * sum) break;
    }
    return std::exp(-T) * sum;
  }
  double f = std::sqrt(M_PI / T) / 2.0;
  for (int m = 1; m <= n; ++m) f *= (m - 0.5) / T;
  return f;
}

// Hermite coefficient E^{ij}_t of one Cartesian direction, Q = A - B.
inline double hermite(int i, int j, int t, double Q, double a, double b) {
  const double p = a + b, q = a * b / p;
  if (t < 0 || t > i + j || i < 0 || j < 0) return 0.0;
  if (i == 0 && j == 0) return std::exp(-q * Q * Q);
  if (j == 0)
    return hermite(i - 1, j, t - 1, Q, a, b) / (2 * p) - (q * Q / a) * hermite(i - 1, j, t, Q, a, b) +
           (t + 1) * hermite(i - 1, j, t + 1, Q, a, b);
  return hermite(i, j - 1, t - 1, Q, a, b) / (2 * p) + (q * Q / b) * hermite(i, j - 1, t, Q, a, b) +
         (t + 1) * hermite(i, j - 1, t + 1, Q, a, b);
}

// R^0_{tuv}(p, PC) for all t + u + v <= L, at [t][u][v].
struct RTable {
  int L = 0;
  std::vector<double> r;  // (L+1)^3
  double at(int t, int u, int v) const { return r[std::size_t((t * (L + 1) + u) * (L + 1) + v)]; }
};
inline RTable rtable(int L, double p, const Vec3& PC) {
  const int n1 = L + 1;
  const double T = p * (PC[0] * PC[0] + PC[1] * PC[1] + PC[2] * PC[2]);
  // R^n_{tuv} for n = 0..L, tables built from n = L down.
  std::vector<std::vector<double>> R(std::size_t(n1), std::vector<double>(std::size_t(n1 * n1 * n1), 0.0));
  auto idx = [&](int t, int u, int v) { return std::size_t((t * n1 + u) * n1 + v); };
  for (int n = 0; n <= L; ++n) R[std::size_t(n)][0] = std::pow(-2.0 * p, n) * boys(n, T);
  for (int s = 1; s <= L; ++s)          // total order t + u + v
    for (int n = 0; n + s <= L; ++n)    // R^n needs R^{n+1} of order s - 1
      for (int t = 0; t <= s; ++t)
        for (int u = 0; u + t <= s; ++u) {
          const int v = s - t - u;
          const auto& up = R[std::size_t(n + 1)];
          double val;
          if (t > 0)
            val = PC[0] * up[idx(t - 1, u, v)] + (t > 1 ? (t - 1) * up[idx(t - 2, u, v)] : 0.0);
          else if (u > 0)
            val = PC[1] * up[idx(t, u - 1, v)] + (u > 1 ? (u - 1) * up[idx(t, u - 2, v)] : 0.0);
          else
            val = PC[2] * up[idx(t, u, v - 1)] + (v > 1 ? (v - 1) * up[idx(t, u, v - 2)] : 0.0);
          R[std::size_t(n)][idx(t, u, v)] = val;
        }
  RTable out;
  out.L = L;
  out.r = R[0];
  return out;
}

// A ket term: coefficient times (x - Bx)^l0 (y - By)^l1 (z - Bz)^l2 e^{-b|r-B|^2}.
struct Term {
  double c;
  std::array<int, 3> l;
};
using Terms = std::vector<Term>;

// d/d(axis) of every term.
inline Terms deriv(const Terms& in, int axis, double b) {
  Terms out;
  for (const Term& t : in) {
    if (t.l[std::size_t(axis)] > 0) {
      Term d = t;
      d.c *= t.l[std::size_t(axis)];
      d.l[std::size_t(axis)] -= 1;
      out.push_back(d);
    }
    Term u = t;
    u.c *= -2.0 * b;
    u.l[std::size_t(axis)] += 1;
    out.push_back(u);
  }
  return out;
}

// (r - O)_axis times every term: (x - Bx) + (Bx - Ox).
inline Terms times_u(const Terms& in, int axis, double BminusO) {
  Terms out;
  for (const Term& t : in) {
    Term a = t;
    a.l[std::size_t(axis)] += 1;
    out.push_back(a);
    if (BminusO != 0.0) {
      Term c = t;
      c.c *= BminusO;
      out.push_back(c);
    }
  }
  return out;
}

// An operator: a sum of coefficient x u_x^kx u_y^ky u_z^kz (d/d dir), dir -1
// for none, about the origin O; with `coulomb` the term is further divided
// by |r - O|^3 times u_e (e = field axis), u measured from O.
struct OpTerm {
  double c;
  std::array<int, 3> k;
  int dir;
};
struct Operator {
  Vec3 O{};
  bool coulomb = false;
  int field_axis = 0;
  std::vector<OpTerm> terms;
};

class Integrals {
 public:
  explicit Integrals(std::vector<Function> f) : f_(std::move(f)) {}
  int n() const { return int(f_.size()); }
  const std::vector<Function>& functions() const { return f_; }

  // <i| op |j> over all pairs.
  std::vector<double> matrix(const Operator& op) const {
    const int n = this->n();
    std::vector<double> m(std::size_t(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) m[std::size_t(i) * n + j] = element(op, i, j);
    return m;
  }

  std::vector<double> overlap() const { return matrix(Operator{{0, 0, 0}, false, 0, {{1.0, {0, 0, 0}, -1}}}); }

  std::vector<double> kinetic() const {
    Operator op;
    for (int a = 0; a < 3; ++a) op.terms.push_back({-0.5, {0, 0, 0}, 10 + a});  // second derivative
    return matrix(op);
  }

  // sum over atoms of -Z / |r - C|
  std::vector<double> nuclear(const std::vector<std::pair<Vec3, double>>& nuclei) const {
    const int n = this->n();
    std::vector<double> m(std::size_t(n) * n, 0.0);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double s = 0.0;
        for (const auto& [C, Z] : nuclei) s -= Z * potential(i, j, C);
        m[std::size_t(i) * n + j] = s;
      }
    return m;
  }

  // (ij|kl) at ((i n + j) n + k) n + l.
  std::vector<double> eri() const {
    const int n = this->n();
    std::vector<double> g(std::size_t(n) * n * n * n, 0.0);
    auto at = [&](int i, int j, int k, int l) { return ((std::size_t(i) * n + j) * n + k) * n + l; };
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j)
        for (int k = 0; k < n; ++k)
          for (int l = 0; l <= k; ++l) {
            if (i * (i + 1) / 2 + j < k * (k + 1) / 2 + l) continue;
            const double v = eri_element(i, j, k, l);
            for (auto [a, b] : {std::pair{i, j}, std::pair{j, i}})
              for (auto [c, d] : {std::pair{k, l}, std::pair{l, k}}) {
                g[at(a, b, c, d)] = v;
                g[at(c, d, a, b)] = v;
              }
          }
    return g;
  }

 private:
  // Overlap of primitive a of function i with one ket term of a primitive of j.
  static double overlap_term(const Function& fi, double a, const Function& fj, double b, const Term& t) {
    double s = 1.0;
    const double p = a + b;
    for (int d = 0; d < 3; ++d)
      s *= hermite(fi.l[std::size_t(d)], t.l[std::size_t(d)], 0, fi.A[std::size_t(d)] - fj.A[std::size_t(d)], a, b) *
           std::sqrt(M_PI / p);
    return t.c * s;
  }

  // Coulomb-type integral of a primitive product over 1/|r-C| (field_axis
  // < 0) or its derivative u_e/u^3 = d/dC_e.
  static double coulomb_term(const Function& fi, double a, const Function& fj, double b, const Term& t,
                             const Vec3& C, int field_axis) {
    const double p = a + b;
    Vec3 P, PC;
    for (int d = 0; d < 3; ++d) {
      P[std::size_t(d)] = (a * fi.A[std::size_t(d)] + b * fj.A[std::size_t(d)]) / p;
      PC[std::size_t(d)] = P[std::size_t(d)] - C[std::size_t(d)];
    }
    const int L = fi.l[0] + fi.l[1] + fi.l[2] + t.l[0] + t.l[1] + t.l[2] + (field_axis >= 0 ? 1 : 0);
    const RTable R = rtable(L, p, PC);
    double s = 0.0;
    for (int tx = 0; tx <= fi.l[0] + t.l[0]; ++tx) {
      const double ex = hermite(fi.l[0], t.l[0], tx, fi.A[0] - fj.A[0], a, b);
      if (ex == 0.0) continue;
      for (int ty = 0; ty <= fi.l[1] + t.l[1]; ++ty) {
        const double ey = hermite(fi.l[1], t.l[1], ty, fi.A[1] - fj.A[1], a, b);
        if (ey == 0.0) continue;
        for (int tz = 0; tz <= fi.l[2] + t.l[2]; ++tz) {
          const double ez = hermite(fi.l[2], t.l[2], tz, fi.A[2] - fj.A[2], a, b);
          std::array<int, 3> tt{tx, ty, tz};
          if (field_axis >= 0) tt[std::size_t(field_axis)] += 1;
          const double r = R.at(tt[0], tt[1], tt[2]);
          s += ex * ey * ez * (field_axis >= 0 ? -r : r);
        }
      }
    }
    return t.c * 2.0 * M_PI / p * s;
  }

  double potential(int i, int j, const Vec3& C) const {
    const Function &fi = f_[std::size_t(i)], &fj = f_[std::size_t(j)];
    double s = 0.0;
    for (std::size_t pa = 0; pa < fi.alpha.size(); ++pa)
      for (std::size_t pb = 0; pb < fj.alpha.size(); ++pb)
        s += fi.coef[pa] * fj.coef[pb] *
             coulomb_term(fi, fi.alpha[pa], fj, fj.alpha[pb], Term{1.0, fj.l}, C, -1);
    return s;
  }

  double element(const Operator& op, int i, int j) const {
    const Function &fi = f_[std::size_t(i)], &fj = f_[std::size_t(j)];
    double s = 0.0;
    for (std::size_t pb = 0; pb < fj.alpha.size(); ++pb) {
      const double b = fj.alpha[pb];
      for (const OpTerm& ot : op.terms) {
        Terms ket{Term{ot.c, fj.l}};
        if (ot.dir >= 10) {
          ket = deriv(deriv(ket, ot.dir - 10, b), ot.dir - 10, b);
        } else if (ot.dir >= 0) {
          ket = deriv(ket, ot.dir, b);
        }
        for (int d = 0; d < 3; ++d)
          for (int e = 0; e < ot.k[std::size_t(d)]; ++e)
            ket = times_u(ket, d, fj.A[std::size_t(d)] - op.O[std::size_t(d)]);
        for (std::size_t pa = 0; pa < fi.alpha.size(); ++pa) {
          const double a = fi.alpha[pa];
          for (const Term& t : ket)
            s += fi.coef[pa] * fj.coef[pb] *
                 (op.coulomb ? coulomb_term(fi, a, fj, b, t, op.O, op.field_axis) : overlap_term(fi, a, fj, b, t));
        }
      }
    }
    return s;
  }

  double eri_element(int i, int j, int k, int l) const {
    const Function &A = f_[std::size_t(i)], &B = f_[std::size_t(j)], &C = f_[std::size_t(k)], &D = f_[std::size_t(l)];
    double s = 0.0;
    const int L = A.l[0] + A.l[1] + A.l[2] + B.l[0] + B.l[1] + B.l[2] + C.l[0] + C.l[1] + C.l[2] + D.l[0] +
                  D.l[1] + D.l[2];
    for (std::size_t pa = 0; pa < A.alpha.size(); ++pa)
      for (std::size_t pb = 0; pb < B.alpha.size(); ++pb) {
        const double a = A.alpha[pa], b = B.alpha[pb], p = a + b;
        Vec3 P;
        std::array<std::vector<double>, 3> Eab;
        for (int d = 0; d < 3; ++d) {
          P[std::size_t(d)] = (a * A.A[std::size_t(d)] + b * B.A[std::size_t(d)]) / p;
          for (int t = 0; t <= A.l[std::size_t(d)] + B.l[std::size_t(d)]; ++t)
            Eab[std::size_t(d)].push_back(
                hermite(A.l[std::size_t(d)], B.l[std::size_t(d)], t, A.A[std::size_t(d)] - B.A[std::size_t(d)], a, b));
        }
        for (std::size_t pc = 0; pc < C.alpha.size(); ++pc)
          for (std::size_t pd = 0; pd < D.alpha.size(); ++pd) {
            const double c = C.alpha[pc], d = D.alpha[pd], q = c + d;
            Vec3 Q, PQ;
            std::array<std::vector<double>, 3> Ecd;
            for (int x = 0; x < 3; ++x) {
              Q[std::size_t(x)] = (c * C.A[std::size_t(x)] + d * D.A[std::size_t(x)]) / q;
              PQ[std::size_t(x)] = P[std::size_t(x)] - Q[std::size_t(x)];
              for (int t = 0; t <= C.l[std::size_t(x)] + D.l[std::size_t(x)]; ++t)
                Ecd[std::size_t(x)].push_back(hermite(C.l[std::size_t(x)], D.l[std::size_t(x)], t,
                                                      C.A[std::size_t(x)] - D.A[std::size_t(x)], c, d));
            }
            const double alpha = p * q / (p + q);
            const RTable R = rtable(L, alpha, PQ);
            double sum = 0.0;
            for (std::size_t t = 0; t < Eab[0].size(); ++t)
              for (std::size_t u = 0; u < Eab[1].size(); ++u)
                for (std::size_t v = 0; v < Eab[2].size(); ++v) {
                  const double e1 = Eab[0][t] * Eab[1][u] * Eab[2][v];
                  if (e1 == 0.0) continue;
                  for (std::size_t tau = 0; tau < Ecd[0].size(); ++tau)
                    for (std::size_t nu = 0; nu < Ecd[1].size(); ++nu)
                      for (std::size_t phi = 0; phi < Ecd[2].size(); ++phi) {
                        const double sign = ((tau + nu + phi) % 2) ? -1.0 : 1.0;
                        sum += e1 * sign * Ecd[0][tau] * Ecd[1][nu] * Ecd[2][phi] *
                               R.at(int(t + tau), int(u + nu), int(v + phi));
                      }
                }
            s += A.coef[pa] * B.coef[pb] * C.coef[pc] * D.coef[pd] * 2.0 * std::pow(M_PI, 2.5) /
                 (p * q * std::sqrt(p + q)) * sum;
          }
      }
    return s;
  }

  std::vector<Function> f_;
};

// ---- basis sets ----

struct Shell {
  char kind;  // 's' or 'p'
  std::vector<double> alpha, coef;
};

// STO-3G shells of H, He and O.
inline std::vector<Shell> sto3g(const std::string& el) {
  const std::vector<double> c1s = {0.15432897, 0.53532814, 0.44463454};
  if (el == "H") return {{'s', {3.42525091, 0.62391373, 0.16885540}, c1s}};
  if (el == "He") return {{'s', {6.36242139, 1.15892300, 0.31364979}, c1s}};
  if (el == "O") {
    const std::vector<double> a2 = {5.0331513, 1.1695961, 0.3803890};
    return {{'s', {130.7093200, 23.8088610, 6.4436083}, c1s},
            {'s', a2, {-0.09996723, 0.39951283, 0.70011547}},
            {'p', a2, {0.15591627, 0.60768372, 0.39195739}}};
  }
  return {};
}

// Contracted functions of the shells on centre `atom` at A, each
// normalised to one.
inline void add_shells(std::vector<Function>& out, int atom, const Vec3& A, const std::vector<Shell>& shells) {
  for (const Shell& sh : shells) {
    const int ncomp = sh.kind == 's' ? 1 : 3;
    for (int c = 0; c < ncomp; ++c) {
      Function f;
      f.centre = atom;
      f.A = A;
      f.type = sh.kind == 's' ? 1 : 2 + c;
      if (sh.kind == 'p') f.l[std::size_t(c)] = 1;
      const int L = sh.kind == 's' ? 0 : 1;
      for (std::size_t k = 0; k < sh.alpha.size(); ++k) {
        const double a = sh.alpha[k];
        const double norm = std::pow(2.0 * a / M_PI, 0.75) * std::pow(4.0 * a, 0.5 * L);
        f.alpha.push_back(a);
        f.coef.push_back(sh.coef[k] * norm);
      }
      // renormalise the contraction
      Integrals one({f});
      const double s = one.overlap()[0];
      for (double& c2 : f.coef) c2 /= std::sqrt(s);
      out.push_back(f);
    }
  }
}

}  // namespace karvo::quilmer::testing

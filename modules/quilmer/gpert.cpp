// Two-electron part of the first-order Fock matrix of an imaginary
// perturbation (exchange only: the first-order density is antisymmetric)
// and the symmetry that completes it and relates equivalent components.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "modules/quilmer/quilmer.h"

namespace karvo::quilmer {

namespace {

[[noreturn]] void bad(const std::string& what) {
  const std::string s = "\n LEGSIM: " + what + " (FILE " + STATE().u3->name() + ")\n";
  std::fwrite(s.data(), 1, s.size(), stdout);
  frame::ARRESTO();
}

}  // namespace

void LEGSIM(QSTATE& q) {
  // q.molsym and q.sym: read by QUILMER_OPZ.
  const frame::MOLSYM& s = q.molsym;
  const int nops = s.NOPS;
  for (int k = 0; k < 3; ++k) q.MAP[std::size_t(k)] = s.IXYZ[std::size_t(k)] - 1;
  q.ROTFLAG = s.MIXXY;
  q.ROTA = s.COSROT;
  q.ROTB = s.SINROT;
  q.OPSIGN = s.DETSGN;
  // A component is generated from a representative solved before it.
  bool generated = false;
  for (int k = 0; k < 3; ++k) {
    const int m = q.MAP[std::size_t(k)];
    if (m > k || q.MAP[std::size_t(m)] != m) bad("COMPONENTE RAPPRESENTATIVA NON VALIDA");
    if (m != k) generated = true;
  }
  if (generated && nops < 2) bad("COMPONENTI EQUIVALENTI SENZA OPERAZIONE GENERATRICE");
  if (generated && q.ROTFLAG != 0 && q.ROTB == 0.0) bad("ROTAZIONE CON SENO NULLO");
  q.ISYMAX = nops >= 2 ? q.OPSIGN[std::size_t(s.INVOP[1] - 1)] : 1;
  q.TRANS.assign(6 * std::size_t(nops), 0.0);
  for (int g = 1; g <= nops; ++g) {
    const int32_t sg = q.OPSIGN[std::size_t(g - 1)];
    for (int a = 1; a <= 3; ++a) {
      const double p = s.PTAB(a, g);
      q.TRANS[std::size_t(a + 2) + 6 * std::size_t(g - 1)] = p;
      q.TRANS[std::size_t(a - 1) + 6 * std::size_t(g - 1)] = sg > 0 ? p : sg < 0 ? -p : 0.0;
    }
  }
  // OPSIGN 0 leaves the axial rows as they stood: nothing was read there.
}

void SIMMET(const QSTATE& q, std::span<double> result, std::span<const double> W, int IPERT, int c) {
  const brentax::SYMTABLES& t = q.sym;
  const int n = q.N();
  for (int s = 0; s < t.NSYMOP; ++s) {
    const double f = q.trans(IPERT + c + 1, t.OPLIST[std::size_t(s)]);
    if (std::abs(f) < 1e-6) continue;
    for (int i = 0; i < n; ++i) {
      const int32_t ci = t.img(i, s);
      for (int j = 0; j <= i; ++j) {
        const int32_t cj = t.img(j, s);
        double sum = 0.0;
        t.terms(ci, false, [&](int g, double a) {
          t.terms(cj, false, [&](int h, double b) { sum += a * b * asym(W, g, h); });
        });
        result[pk(i, j)] += f * sum;
      }
    }
  }
}

void TRASIM(const QSTATE& q, std::span<const double> in, std::span<double> out, int kind, int ISYM) {
  const brentax::SYMTABLES& t = q.sym;
  const int n = q.N();
  const std::size_t ntt = std::size_t(n) * (n + 1) / 2;
  if (kind == 1 || t.K2 == 0) {
    // Gather through the images under the inverse of the generator.
    const int S = t.OPLIST[1] - 1;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j <= i; ++j) {
        double sum = 0.0;
        t.terms(t.img(i, S), false, [&](int g, double a) {
          t.terms(t.img(j, S), false, [&](int h, double b) { sum += a * b * asym(in, g, h); });
        });
        out[pk(i, j)] = sum;
      }
  } else {
    // A density moves contravariantly: with combination images under the
    // generator, scatter each element onto the images of its two functions.
    std::fill(out.begin(), out.begin() + std::ptrdiff_t(ntt), 0.0);
    for (int k = 0; k < n; ++k)
      for (int l = 0; l < n; ++l) {
        const double x = asym(in, k, l);
        if (x == 0.0) continue;
        t.terms(t.img(k, 1), true, [&](int p, double a) {
          t.terms(t.img(l, 1), true, [&](int r, double b) {
            if (p >= r) out[pk(p, r)] += a * b * x;
          });
        });
      }
  }
  for (std::size_t e = 0; e < ntt; ++e) {
    double sum = out[e];
    if (q.ROTFLAG != 0) sum = sum / q.ROTB - (q.ROTA / q.ROTB) * in[e];
    out[e] = ISYM > 0 ? sum : -sum;
  }
}

void GPERT(QSTATE& q, int R, int IPERT, int ISYM) {
  if (q.opt.HFEXCHANGE <= 1e-6) return;  // no exchange: the result stays 0
  const std::size_t ntt = std::size_t(q.lay.NTT);
  std::span<double> dens = q.WA.subspan(0, ntt), work = q.WC.subspan(0, ntt), res = q.WB.subspan(0, ntt);
  for (int i = R; i < 3; ++i) {
    if (q.MAP[std::size_t(i)] != R) continue;
    if (i != R) {
      TRASIM(q, dens, work, 0, ISYM);
      std::copy(work.begin(), work.end(), dens.begin());
    }
    q.ints.rewind();
    for (int b = 0; b < 3; ++b) q.ints.skip_block();
    std::fill(work.begin(), work.end(), 0.0);
    SCAMBIO(q, dens, work);
    SIMMET(q, res, work, IPERT, i);
  }
}

}  // namespace karvo::quilmer

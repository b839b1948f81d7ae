// Second-order magnetic properties from the first-order densities and
// coefficients of fort.23 (L) and fort.28 (P): contractions with the
// operator matrices of fort.20, read one row record at a time.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "modules/frame/finite.h"
#include "modules/frame/opfile.h"
#include "modules/quilmer/quilmer.h"
#include "runtime/format.h"

namespace karvo::quilmer {

namespace {

namespace op = frame::opfile;

using frame::out;

using Tensor = std::array<std::array<double, 3>, 3>;  // [operator component][perturbation component]

Tensor scaled(const Tensor& t, double f) {
  Tensor r;
  for (int u = 0; u < 3; ++u)
    for (int j = 0; j < 3; ++j) r[std::size_t(u)][std::size_t(j)] = f * t[std::size_t(u)][std::size_t(j)];
  return r;
}

// Title line, the column line (each letter over the middle of its E16.8
// field, as in the electric module's tables) and the rows X, Y, Z, AV.
void print_tensor(const std::string& title, const Tensor& t) {
  // With three characters before the first number, the E16.8 fields cover columns 4-19, 20-35 and
  // 36-51, and the letters fall in columns 12, 28 and 44. A change of field width has to be
  // matched in these paddings.
  std::string s = " " + title + "\n" + std::string(11, ' ') + "X" + std::string(15, ' ') + "Y" +
                  std::string(15, ' ') + "Z\n";
  const char* row[3] = {"X ", "Y ", "Z "};
  // u picks the row (operator component) and j the column (perturbation component). Each number
  // passes through FINITE with a label naming its element, so u = 0, j = 1 gives the title
  // followed by ", ELEMENTO XY".
  for (int u = 0; u < 3; ++u) {
    s += std::string(" ") + row[u];
    for (int j = 0; j < 3; ++j)
      s += rt::fmt_e(frame::FINITE(t[std::size_t(u)][std::size_t(j)],
                                   [&] { return title + ", ELEMENTO " + std::string{"XYZ"[u], "XYZ"[j]}; }),
                     16, 8);
    s += "\n";
  }
  // AV is a third of the trace, so off-diagonal elements do not enter it.
  s += " AV" + rt::fmt_e(frame::FINITE((t[0][0] + t[1][1] + t[2][2]) / 3.0, [&] { return title + ", AV"; }), 16, 8) +
       "\n";
  out(s);
}

// The operator's entry, positioned at its first row record; `need`
// components at least.
void seek_operator(QSTATE& q, const std::string& name, int need) {
  auto h = op::find(*q.u20, name, q.N());
  // h is tested before ncomp is read from it, since the search may return nothing. An entry with
  // more components than needed is accepted, and the callers then read just the leading ones.
  if (!h || h->ncomp < need) {
    out("\n SUSCET: OPERATORE " + name + " NON TROVATO O CON MENO DI " + std::to_string(need) +
        " COMPONENTI\n");
    frame::ARRESTO();
  }
}

// The three first-order densities of a response file, one after the
// other from the start of WA.
std::span<double> read_densities(QSTATE& q, rt::UnitFile& u) {
  // The returned span is a view of q.WA, not a copy: it holds until something else writes WA, as
  // read_coefficients does. WA must have room for 3 * NTT values.
  const int n = q.N(), nocc = q.NOCC();
  const std::size_t ntt = std::size_t(q.lay.NTT);
  std::span<double> d = std::span<double>(q.WA.data(), 3 * ntt);
  u.rewind();
  for (int c = 0; c < 3; ++c) {
    // A component's block is a label record, two sets of n density rows, then one coefficient
    // record per occupied orbital. Skipping 1 + n records passes the label and the first set, so
    // the second set is the one read.
    u.skip(1 + n);
    // Row i has i + 1 values and goes to its packed place. For n = 3 (NTT = 6) the rows of
    // component c start at 6c, 6c + 1 and 6c + 3, so the last component begins at 12.
    for (int i = 0; i < n; ++i) u.read().r8(d.subspan(std::size_t(c) * ntt + pk(i, 0), std::size_t(i) + 1));
    if (nocc > 0) u.skip(nocc);
  }
  return d;
}

// S(O, P_j), j = x, y, z, for the next packed component of fort.20.
std::array<double, 3> contract_packed(QSTATE& q, std::span<const double> d) {
  // Each call consumes n row records of fort.20 and leaves the unit at the next component. The
  // caller must therefore seek once and then ask for the components in file order.
  const int n = q.N();
  const std::size_t ntt = std::size_t(q.lay.NTT);
  std::array<double, 3> s{0.0, 0.0, 0.0};
  for (int i = 0; i < n; ++i) {
    std::span<double> row = q.V8.subspan(0, std::size_t(i) + 1);
    q.u20->read().r8(row);
    for (int j = 0; j < 3; ++j) {
      const double* p = d.data() + std::size_t(j) * ntt + pk(i, 0);
      double off = 0.0;
      for (int l = 0; l < i; ++l) off += row[std::size_t(l)] * p[l];
      // Only the lower triangle is stored. The pairs (i, l) and (l, i) contribute equally when
      // operator and density are both antisymmetric, hence the factor 2 off the diagonal and 1 on
      // it.
      s[std::size_t(j)] += 2.0 * off + row[std::size_t(i)] * p[i];
    }
  }
  return s;
}

// The same for a square component (NBASIS values a row).
std::array<double, 3> contract_square(QSTATE& q, std::span<const double> d) {
  // A square operator has no symmetry to fold, so l runs over the whole row with weight one and
  // asym supplies the density element (i, l) from the packed triangle. V8 is filled over its full
  // length here, unlike the partial rows of contract_packed.
  const int n = q.N();
  const std::size_t ntt = std::size_t(q.lay.NTT);
  std::array<double, 3> s{0.0, 0.0, 0.0};
  for (int i = 0; i < n; ++i) {
    q.u20->read().r8(q.V8);
    for (int j = 0; j < 3; ++j) {
      std::span<const double> p = d.subspan(std::size_t(j) * ntt, ntt);
      double t = 0.0;
      for (int l = 0; l < n; ++l) t += q.V8[std::size_t(l)] * asym(p, i, l);
      s[std::size_t(j)] += t;
    }
  }
  return s;
}

// Tensor of a packed three-component operator.
Tensor packed_tensor(QSTATE& q, const std::string& name, std::span<const double> d, double factor) {
  // The seek is done once, and the three contractions then advance through the components. Nothing
  // else may move fort.20 in between.
  seek_operator(q, name, 3);
  Tensor t;
  for (int u = 0; u < 3; ++u) {
    const std::array<double, 3> s = contract_packed(q, d);
    for (int j = 0; j < 3; ++j) t[std::size_t(u)][std::size_t(j)] = factor * s[std::size_t(j)];
  }
  return t;
}

// Valid for indices 0 to 2: (0, 1, 2) gives (-1)(-1)(2)/2 = 1, (0, 2, 1) gives (-2)(1)(1)/2 = -1,
// and a repeated index makes one factor zero.
int levi_civita(int a, int b, int c) { return (a - b) * (b - c) * (c - a) / 2; }

// Tensor of a square operator: three components directly, or nine
// (u = 3k + a for u_k (...)_a) contracted with the Levi-Civita symbol.
Tensor square_tensor(QSTATE& q, const std::string& name, std::span<const double> d, double factor, int ncomp) {
  // ncomp is both the least number of components required and the choice of path: 3 is taken
  // directly, and other values go through the nine-component contraction.
  seek_operator(q, name, ncomp);
  Tensor t{};
  if (ncomp == 3) {
    for (int u = 0; u < 3; ++u) {
      const std::array<double, 3> s = contract_square(q, d);
      for (int j = 0; j < 3; ++j) t[std::size_t(u)][std::size_t(j)] = factor * s[std::size_t(j)];
    }
    return t;
  }
  // All nine components are kept before contracting, because one element of t combines components
  // with different k, which lie apart in the file.
  std::array<std::array<double, 3>, 9> x;
  for (int u = 0; u < 9; ++u) {
    const std::array<double, 3> s = contract_square(q, d);
    for (int m = 0; m < 3; ++m) x[std::size_t(u)][std::size_t(m)] = factor * s[std::size_t(m)];
  }
  for (int a = 0; a < 3; ++a)
    for (int b = 0; b < 3; ++b) {
      double v = 0.0;
      // Two terms survive for each b. For a = 0, b = 0 they are (m, k) = (1, 2) and (2, 1), giving
      // x[6][1] - x[3][2].
      for (int m = 0; m < 3; ++m)
        for (int k = 0; k < 3; ++k) v += levi_civita(b, m, k) * x[std::size_t(3 * k + a)][std::size_t(m)];
      t[std::size_t(a)][std::size_t(b)] = v;
    }
  return t;
}

// First-order coefficients of the three components, in WA, WB and WC.
void read_coefficients(QSTATE& q, rt::UnitFile& u, std::span<double> c1[3]) {
  const int n = q.N(), nocc = q.NOCC();
  // The three spans alias work arrays, so densities left in WA by read_densities are overwritten
  // here.
  c1[0] = q.WA;
  c1[1] = q.WB;
  c1[2] = q.WC;
  u.rewind();
  for (int c = 0; c < 3; ++c) {
    // The label and both sets of density rows are passed over, leaving the unit at the coefficient
    // records.
    u.skip(1 + 2 * n);
    for (int k = 0; k < nocc; ++k) {
      rt::RecordReader r = u.read();
      // A record holds one orbital over all basis functions, but storage is by basis function with
      // the orbital running fastest. With nocc = 4, m = 2 and k = 1 land at 9.
      for (int m = 0; m < n; ++m) c1[c][std::size_t(m) * nocc + k] = r.r8();
    }
  }
}

// acc[9k + 3u + j] = M_k(O_u, j) for every occupied orbital k.
void orbital_terms(QSTATE& q, const std::string& name, std::span<double> c1[3], std::vector<double>& acc) {
  const int n = q.N(), nocc = q.NOCC(), nmo = q.NMOTOT();
  // acc is cleared on every call, so one vector can serve several operators in turn.
  acc.assign(9 * std::size_t(nocc), 0.0);
  seek_operator(q, name, 3);
  for (int u = 0; u < 3; ++u)
    for (int i = 0; i < n; ++i) {
      std::span<double> row = q.V8.subspan(0, std::size_t(i) + 1);
      q.u20->read().r8(row);
      for (int l = 0; l <= i; ++l) {
        const double o = row[std::size_t(l)];
        // A zero operator element adds nothing, so the loops over orbitals and perturbation
        // components are skipped.
        if (o == 0.0) continue;
        for (int k = 0; k < nocc; ++k) {
          // C0 has a stride of nmo, all orbitals, while the first-order coefficients have a stride
          // of nocc. The two are not interchangeable even though k means the same orbital in both.
          const double c0i = q.C0[std::size_t(i) * nmo + k], c0l = q.C0[std::size_t(l) * nmo + k];
          for (int j = 0; j < 3; ++j) {
            const double c1i = c1[j][std::size_t(i) * nocc + k], c1l = c1[j][std::size_t(l) * nocc + k];
            // Below the diagonal one stored element stands for (i, l) and, with opposite sign, (l,
            // i), hence the difference of products. On the diagonal that difference would cancel
            // to zero, so the single product is added instead.
            acc[9 * std::size_t(k) + 3 * std::size_t(u) + std::size_t(j)] +=
                l == i ? o * c0i * c1i : o * (c0i * c1l - c0l * c1i);
          }
        }
      }
    }
}

void print_orbitals(QSTATE& q, const std::string& title, const std::string& name, const std::vector<double>& acc,
                    double factor) {
  for (int k = 0; k < q.NOCC(); ++k) {
    Tensor t;
    for (int u = 0; u < 3; ++u)
      for (int j = 0; j < 3; ++j)
        t[std::size_t(u)][std::size_t(j)] = factor * acc[9 * std::size_t(k) + 3 * std::size_t(u) + std::size_t(j)];
    // OCCSPE counts from one, BLKLAB from zero.
    const std::string& lab = q.cnt.BLKLAB[std::size_t(q.occ.OCCSPE[std::size_t(k)] - 1)];
    out("\n");
    print_tensor(title + name + " ORBITALE" + rt::fmt_i(q.occ.OCCNUM[std::size_t(k)], 4) + lab + "-" +
                     rt::fmt_i(q.occ.OCCROW[std::size_t(k)], 1),
                 t);
  }
}

}  // namespace

void PARAMAG(QSTATE& q) {
  const std::span<double> d = read_densities(q, *q.u23);
  const SLOTS& sl = q.slots;
  {
    const Tensor t = packed_tensor(q, sl.name(1), d, 1e6 / (-TWO_C2));
    out("\n\n");
    print_tensor("SUSCETTIVITA' PARAMAGNETICA (P.P.M. - A.U.) -> " + sl.name(1), t);
    out("\n\n");
    print_tensor("SUSCETTIVITA' PARAMAGNETICA (TRUE - A.U.) -> " + sl.name(1), scaled(t, C2E6));
  }
  if (!q.opt.NOGAUGE) {
    const Tensor t = packed_tensor(q, sl.name(2), d, -2.0);
    out("\n\n");
    print_tensor("REGOLA DI SOMMA (H(P),R(L)) -> " + sl.name(2), t);
  }
  // Slots from 7 on hold NCAMPI field operators. With NCAMPI = 2 these are 7 and 8, and with none
  // the loop does not run.
  for (int s = 7; s <= 6 + sl.NCAMPI; ++s) {
    const Tensor t = packed_tensor(q, sl.name(s), d, 1e6 / (-C2));
    out("\n\n");
    print_tensor("SCHERMO PARAMAGNETICO (P.P.M.) -> " + sl.name(s), t);
  }
}

void CONTORB(QSTATE& q) {
  std::span<double> c1[3];
  read_coefficients(q, *q.u23, c1);
  std::vector<double> acc;
  const SLOTS& sl = q.slots;
  if (q.opt.COCHI) {
    orbital_terms(q, sl.name(1), c1, acc);
    print_orbitals(q, "CONTRIBUTO SUSCETTIVITA' (PPM-AU) ", sl.name(1), acc, 1e6 / (-C2));
    print_orbitals(q, "CONTRIBUTO SUSCETTIVITA' (TRUE-AU) ", sl.name(1), acc, 1e6 / (-C2) * C2E6);
  }
  if (q.opt.COSIGMA)
    for (int s = 7; s <= 6 + sl.NCAMPI; ++s) {
      orbital_terms(q, sl.name(s), c1, acc);
      print_orbitals(q, "CONTRIBUTO SCHERMO PARAMAGN. (PPM) ", sl.name(s), acc, 2.0 * 1e6 / (-C2));
    }
}

void CONTREG(QSTATE& q) {
  std::span<double> c1[3];
  read_coefficients(q, *q.u28, c1);
  std::vector<double> acc;
  const SLOTS& sl = q.slots;
  for (int s = 7; s <= 6 + sl.NCAMPI; ++s) {
    orbital_terms(q, sl.name(s), c1, acc);
    // The factor is twice the -2.0 that REGSOM applies to the density contraction for the same
    // slots; CONTORB and PARAMAG keep the same ratio for the shielding.
    print_orbitals(q, "CONTRIBUTO REGOLA (H(L/R**3),R(P)) ", sl.name(s), acc, -4.0);
  }
}

void REGSOM(QSTATE& q) {
  // The densities are read once and serve every operator below. This works because the tensor
  // routines put operator rows in V8 and leave WA alone.
  const std::span<double> d = read_densities(q, *q.u28);
  const SLOTS& sl = q.slots;
  auto show = [&](const std::string& title, int slot, const Tensor& t) {
    out("\n\n");
    print_tensor(title + sl.name(slot), t);
  };
  if (!q.opt.SOLOGAUGE) show("REGOLA DI SOMMA (H(L),R(P)) -> ", 1, packed_tensor(q, sl.name(1), d, -2.0));
  show("REGOLA DI SOMMA (H(P),R(P)) -> ", 2, packed_tensor(q, sl.name(2), d, -2.0));
  const double chi = -1e6 / TWO_C2;
  // An absent optional slot must be skipped here, since seek_operator treats a name it cannot find
  // as an error and calls ARRESTO.
  if (sl.name(3) != NOSLOT)
    show("CHI-DIA (H(RXL),R(P)) (P.P.M. - A.U.) -> ", 3, square_tensor(q, sl.name(3), d, chi, 3));
  if (sl.name(4) != NOSLOT)
    show("CHI-DIA (H(RL),R(P)) (P.P.M. - A.U.) -> ", 4, square_tensor(q, sl.name(4), d, chi, 9));
  if (sl.name(5) != NOSLOT)
    show("CHI-DIA (H(G),R(P)) (P.P.M. - A.U.) -> ", 5, packed_tensor(q, sl.name(5), d, -2.0 * 1e6 / FOUR_C2));
  if (sl.name(6) != NOSLOT)
    show("REGOLA DI SOMMA (H(RP),R(P)) -> ", 6, square_tensor(q, sl.name(6), d, 2.0, 9));
  for (int s = 7; s <= 6 + sl.NCAMPI; ++s)
    show("REGOLA DI SOMMA (H(L/R**3),R(P)) -> ", s, packed_tensor(q, sl.name(s), d, -2.0));
  // The RM operators follow directly after the fields: with NCAMPI = 2 and NRM = 1 this is slot 9
  // alone.
  for (int s = 7 + sl.NCAMPI; s <= 6 + sl.NCAMPI + sl.NRM; ++s)
    show("SIGMA-DIA (H(RM),R(P)) (P.P.M.) -> ", s, square_tensor(q, sl.name(s), d, -1.0 * 1e6 / (-C2), 9));
}

// Rebuilds a response file around its stored coefficients, with fort.27 as intermediate storage.
// The first pass takes the coefficients from IU, forms and checks each density and saves both; the
// second writes IU anew from its start. C1 and P1 are overwritten on the way.
void RILEGGI(QSTATE& q, const std::string& NAME, rt::UnitFile& IU) {
  const int n = q.N(), nocc = q.NOCC();
  rt::UnitFile& u27 = *q.u27;
  // With PROPAGATORE zero, the first nocc * n records of fort.27 are stepped over, so the blocks
  // are written behind them. Both passes must start from this same position.
  auto skip_propagator = [&] {
    u27.rewind();
    if (q.opt.PROPAGATORE == 0 && nocc > 0) u27.skip(nocc * n);
  };
  auto coefs_out = [&](rt::UnitFile& u) {
    for (int k = 0; k < nocc; ++k) {
      q.w.clear();
      for (int m = 0; m < n; ++m) q.w.r8(q.C1[std::size_t(m) * nocc + k]);
      u.write(q.w);
    }
  };
  auto coefs_in = [&](rt::UnitFile& u) {
    for (int k = 0; k < nocc; ++k) {
      rt::RecordReader r = u.read();
      for (int m = 0; m < n; ++m) q.C1[std::size_t(m) * nocc + k] = r.r8();
    }
  };
  // The blocks are checked here, before the file is rewritten with them.
  skip_propagator();
  IU.rewind();
  for (int c = 0; c < 3; ++c) {
    IU.skip(1 + 2 * n);
    coefs_in(IU);
    NUODEN(q, 0);
    FINITE_BLOCK(q, {}, NAME, c);
    q.w.clear();
    q.w.r8(q.P1);
    u27.write(q.w);
    coefs_out(u27);
  }
  skip_propagator();
  IU.rewind();
  for (int c = 0; c < 3; ++c) {
    u27.read().r8(q.P1);
    coefs_in(u27);
    q.w.clear();
    q.w.chars(ANCORA, 10);
    IU.write(q.w);
    // The same density is written twice to fill both sets of rows that the readers count on. With
    // n = 10 and nocc = 4 a block has 1 + 20 + 4 = 25 records.
    for (int twice = 0; twice < 2; ++twice)
      for (int i = 0; i < n; ++i) {
        q.w.clear();
        q.w.r8(q.P1.subspan(pk(i, 0), std::size_t(i) + 1));
        IU.write(q.w);
      }
    coefs_out(IU);
  }
  q.w.clear();
  q.w.chars(ULTIMO, 10);
  IU.write(q.w);
}

void SUSCET(QSTATE& q) {
  const OPTIONS& o = q.opt;
  // CONTORB and PARAMAG both use WA and both rewind fort.23, so each loads its own data and
  // neither relies on what the other left.
  auto properties_l = [&] {
    if (o.COCHI || o.COSIGMA) CONTORB(q);
    PARAMAG(q);
  };
  auto properties_p = [&] {
    if (o.COMIP) CONTREG(q);
    frame::MEMCHK("SUSCET", q.lay.NEEDR + int64_t(q.N()) * q.N(), q.lay.NEEDI);
    REGSOM(q);
  };
  if (!o.LEGGIC1) {
    std::vector<PERTURBATION> perts;
    auto add = [&](int IPERT, int slot, rt::UnitFile* IU, int ISYM) {
      PERTURBATION pt;
      pt.IPERT = IPERT;
      pt.NAME = q.slots.name(slot);
      pt.IU = IU;
      pt.ISYM = ISYM;
      perts.push_back(pt);
    };
    if (!o.SOLOGAUGE) add(0, 1, q.u23, q.ISYMAX);
    if (!o.NOGAUGE) add(3, 2, q.u28, 1);
    const std::function<void()> between = [&] {
      if (!o.SOLOGAUGE) properties_l();
    };
    // On true the responses are done and the L properties are left to the callback, so just the P
    // properties remain. On false control falls through to solving one perturbation after the
    // other.
    if (CHFM_TOGETHER(q, perts, between)) {
      if (!o.NOGAUGE) properties_p();
      return;
    }
  }
  if (!o.SOLOGAUGE) {
    // With LEGGIC1 the coefficients already in the file are reused and no equations are solved;
    // either way the unit must hold three full blocks before the properties are read from it.
    if (o.LEGGIC1) RILEGGI(q, q.slots.name(1), *q.u23);
    else CHFM(q, 0, q.slots.name(1), *q.u23, q.ISYMAX);
    properties_l();
  }
  if (o.NOGAUGE) return;
  if (o.LEGGIC1) RILEGGI(q, q.slots.name(2), *q.u28);
  else CHFM(q, 3, q.slots.name(2), *q.u28, 1);
  properties_p();
}

}  // namespace karvo::quilmer

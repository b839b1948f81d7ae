// The property driver: the moment table, the derived acceleration-form
// operators and the sum rules.
#include <algorithm>

#include "modules/vindral/vindral.h"
#include "runtime/format.h"

namespace karvo::vindral {

namespace {

using frame::out;

// Indexed by slot number, so index 0 is a filler. For EI, MI and EFG the label is a prefix to
// which VINDRAL_PROP appends the atom name; for the other slots handed to OPER_MOMENTS it is the
// whole name. F, KI and K are computed from other slots and do not look at their label.
const char* const SLOT_LABEL[NSLOT + 1] = {"",           "OP05ORIGIN", "OP21ORIGIN", "OP03", "",
                                           "OP19ORIGIN", "",           "",           "OP20", "*CINETICI*",
                                           "OP06ORIGIN", "OP04",       "OP09ORIGIN"};
const bool SYMMETRIC[NSLOT + 1] = {true, true, false, true, true, false, true, true, false, true, true, true, true};

// A slot stores its entries back to back, each holding components times NEXC doubles, and m counts
// from 0. With 3 components and NEXC = 50, entry 2 starts at 300 and spans 150 values. An m
// outside the slot's SW count is undefined behaviour in subspan.
std::span<const double> entry(const STATE& st, int slot, int m) {
  const std::size_t n = std::size_t(slot_components(slot)) * std::size_t(st.EXC.NEXC);
  return st.SLOT[std::size_t(slot)].subspan(std::size_t(m) * n, n);
}

const std::vector<int>& list_of(const OPTIONS& o, int slot) {
  return slot == MI ? o.LISTB : slot == EFG ? o.LISTC : o.LISTA;
}

// One sum-rule tensor.
void rule(STATE& st, int q, std::span<const double> A, std::span<const double> B, int NR, int NC, int S,
          double fact, const std::string& title, bool aver, double omega = 0.0, bool wfreq = false) {
  // The tensor is discarded on return, because the printed table is the result. A false from
  // MOMENT_SUM, meaning a resonant frequency, is ignored so that the next rule still runs.
  SUMCALL c;
  c.A = A;
  c.B = B;
  c.W = st.E();
  c.omega = omega;
  c.S = S;
  c.FACT = fact;
  c.NR = NR;
  c.NC = NC;
  c.NEXC = st.EXC.NEXC;
  std::array<double, 100> ten{};
  c.TEN = ten;
  c.WORK = st.SCRATCH;
  // A count of 1 is a scalar operator with a blank label, 6 takes XX to YZ and 10 takes XXX to
  // XYZ.
  auto lab = [](int n) { return n == 1 ? std::string("    ") : n == 6 ? labels(4, 6) : n == 10 ? labels(10, 10) : labels(1, 3); };
  c.RLAB = lab(NR);
  c.CLAB = lab(NC);
  c.TITLE = title60(title);
  c.AVER = aver;
  c.WFREQ = wfreq;
  c.TLIM = st.OPT.TERMS_N[std::size_t(q)];
  c.TSW = st.OPT.TERMS_SW[std::size_t(q)];
  MOMENT_SUM(c);
}

std::string padded(const std::string& s, std::size_t n) {
  std::string t = s.substr(0, std::min(s.size(), n));
  t.resize(n, ' ');
  return t;
}

}  // namespace

// Titles are exactly 60 characters: MOMENT_SUM tests fixed columns of them and TABECC writes them
// as a 60-character record. Longer text loses its tail.
std::string title60(const std::string& s) { return padded(s, 60); }
std::string name4(const MOLECULE& m, int atom) { return m.NAME[std::size_t(atom - 1)].substr(0, 4); }

// Each output entry is the cross product of the atom's position with its ei entry, state by state:
// an atom at (0, 0, 2) with (1, 0, 0) gives (0, 2, 0). Entry e belongs to atom list[e], so ei must
// have been filled in the order of this same list.
void TORQUE_TERMS(std::span<double> ki, std::span<const double> ei, int nexc, int count, const MOLECULE& m,
                  const std::vector<int>& list) {
  const std::size_t ne = std::size_t(nexc);
  for (int e = 0; e < count; ++e) {
    const std::size_t a = std::size_t(list[std::size_t(e)] - 1);
    const double x = m.X[a], y = m.Y[a], z = m.Z[a];
    const double* E = ei.data() + std::size_t(e) * 3 * ne;
    double* K = ki.data() + std::size_t(e) * 3 * ne;
    for (std::size_t n = 0; n < ne; ++n) {
      const double ex = E[n], ey = E[ne + n], ez = E[2 * ne + n];
      K[n] = y * ez - z * ey;
      K[ne + n] = z * ex - x * ez;
      K[2 * ne + n] = x * ey - y * ex;
    }
  }
}

// Weights each atom's entry with its charge, adds them and flips the sign: charges 8 and 1 with
// values 0.5 and 2 give 4 + 2 = 6, stored as -6. The flip is why a rule with one F or K has the
// opposite sign to its per-atom form. The F rule then equals the E rules added over the atoms,
// provided the list names each atom once.
void NUCLEAR_SUM(std::span<double> sum, std::span<const double> per_atom, int nexc, int natom, const MOLECULE& m,
                 const std::vector<int>& list) {
  const std::size_t w = 3 * std::size_t(nexc);
  for (std::size_t k = 0; k < w; ++k) {
    double s = 0.0;
    for (int e = 0; e < natom; ++e) s += m.CHARGE[std::size_t(list[std::size_t(e)] - 1)] * per_atom[std::size_t(e) * w + k];
    sum[k] = -s;
  }
}

void VINDRAL_PROP(STATE& st) {
  const OPTIONS& o = st.OPT;
  const int nexc = st.EXC.NEXC;
  const std::size_t np = std::size_t(st.MOL.NPAIR);
  // The first pass only measures. Slots start at END_DRV, so what lies below it in the area is
  // kept, and a slot that is off adds nothing because SW is also its number of entries.
  int64_t at = st.END_DRV;
  for (int s = 1; s <= NSLOT; ++s) {
    const int64_t len = int64_t(o.SW[std::size_t(s)]) * slot_components(s) * nexc;
    at += len;
  }
  // 10 components of blocks, and the products of a 10 x 10 tensor.
  const int64_t scratch = std::max<int64_t>(10 * int64_t(np), 100 * int64_t(nexc));
  const int64_t end = at + scratch;
  // The size test comes before any span is cut, since a subspan beyond the area would be undefined
  // behaviour.
  if (frame::PAROLE_LINES(end + 1, int64_t(st.area.size()), true)) frame::ARRESTO();
  // The second pass has to repeat the length formula of the first, or the slots would outgrow the
  // size just checked. Slots that are off become empty spans, which STAMPROP tests for.
  at = st.END_DRV;
  for (int s = 1; s <= NSLOT; ++s) {
    const int64_t len = int64_t(o.SW[std::size_t(s)]) * slot_components(s) * nexc;
    st.SLOT[std::size_t(s)] = st.area.subspan(std::size_t(at), std::size_t(len));
    at += len;
  }
  st.SCRATCH = st.area.subspan(std::size_t(at), std::size_t(scratch));
  // BLOCKS and SCRATCH share memory, and the sums use SCRATCH as their work table, so the moments
  // must be finished before the first tensor is summed.
  st.BLOCKS = st.SCRATCH.subspan(0, 10 * np);

  std::array<double, 3> scratch_origin{};
  // Slots are filled in ascending number and some feed others: EI has to be numbered before F and
  // KI, and KI before K, or the derived slots would be built from data not yet written.
  for (int s = 1; s <= NSLOT; ++s) {
    const int sw = o.SW[std::size_t(s)];
    if (sw <= 0) continue;
    const int nc = slot_components(s);
    const std::size_t n = std::size_t(nc) * std::size_t(nexc);
    std::span<double> slot = st.SLOT[std::size_t(s)];
    if (s == EI || s == MI || s == EFG) {
      const std::vector<int>& list = list_of(o, s);
      for (int e = 0; e < sw; ++e)
        OPER_MOMENTS(st, std::string(SLOT_LABEL[s]) + st.MOL.NAME[std::size_t(list[std::size_t(e)] - 1)], nc,
                     SYMMETRIC[s], slot.subspan(std::size_t(e) * n, n), scratch_origin);
    } else if (s == F) {
      // This runs over NATOM entries whatever sw is, so EI must cover the whole molecule when this
      // slot is on. The same holds for KI in the K branch.
      NUCLEAR_SUM(slot, st.SLOT[EI], nexc, st.MOL.NATOM, st.MOL, o.LISTA);
    } else if (s == KI) {
      TORQUE_TERMS(slot, st.SLOT[EI], nexc, sw, st.MOL, o.LISTA);
    } else if (s == K) {
      NUCLEAR_SUM(slot, st.SLOT[KI], nexc, st.MOL.NATOM, st.MOL, o.LISTA);
    } else {
      // R, P and L each pass an ORIGIN element that outlives the loop; the other operators share
      // one throwaway array.
      std::array<double, 3>& origin = s == R ? st.ORIGIN[1] : s == P ? st.ORIGIN[2] : s == L ? st.ORIGIN[3] : scratch_origin;
      OPER_MOMENTS(st, SLOT_LABEL[s], nc, SYMMETRIC[s], slot, origin);
    }
  }

  SUM_RULES(st);

  if (o.GETC1) GETC1_FILES(st);

  STAMPROP(st);
  // A switch of 2 on R also doubles that slot in the sizing loop, leaving room for a second set of
  // moments behind the one the sums read.
  if (o.SW[R] == 2) HYPER_STEP(st);
}

void SUM_RULES(STATE& st) {
  const OPTIONS& o = st.OPT;
  const MOLECULE& m = st.MOL;
  auto on = [&](int q, int f) { return o.REQ[std::size_t(q)][std::size_t(f)].on; };
  auto slot = [&](int s) { return std::span<const double>(st.SLOT[std::size_t(s)]); };
  const std::vector<int>& A = o.LISTA;
  const std::vector<int>& B = o.LISTB;
  // A slot that is off counts as having no entries, so its per-atom rules loop zero times instead
  // of indexing an empty span.
  const int na = o.SW[EI] > 0 ? int(A.size()) : 0;
  const int nki = o.SW[KI] > 0 ? int(A.size()) : 0;
  const int nb = o.SW[MI] > 0 ? int(B.size()) : 0;
  auto Z = [&](int e) { return m.CHARGE[std::size_t(A[std::size_t(e)] - 1)]; };
  auto nmA = [&](int e) { return name4(m, A[std::size_t(e)]); };

  // 1. Spectral moments.
  static const char* const SK[6] = {"S(-3)", "S(-2)", "S(-1)", "S(0) ", "S(1) ", "S(2) "};
  for (int kk = 0; kk < 6; ++kk) {
    const int k = kk - 3, q = KW_RS_SM3 + kk;
    const std::string head = std::string("REGOLA DI SOMMA  :  ") + SK[kk];
    auto t = [&](const std::string& lab) { return head + padded(lab, 35); };
    // At zero frequency MOMENT_SUM divides by W squared, so S means a net weight of W^(S-2). For
    // S(0) the R,R form has S = 3 and weight W. Each P in place of R lowers S by one, and each E
    // or F by two.
    if (on(q, 1)) rule(st, q, slot(R), slot(R), 3, 3, k + 3, 1, t("  -  R,R"), true);
    if (on(q, 2)) rule(st, q, slot(P), slot(R), 3, 3, k + 2, -1, t("  -  P,R"), true);
    if (on(q, 3)) rule(st, q, slot(P), slot(P), 3, 3, k + 1, 1, t("  -  P,P"), true);
    if (on(q, 4))
      for (int e = 0; e < na; ++e) rule(st, q, entry(st, EI, e), slot(R), 3, 3, k + 1, -Z(e), t("  -  E(" + nmA(e) + "),R"), true);
    if (on(q, 5)) rule(st, q, slot(F), slot(R), 3, 3, k + 1, 1, t("  -  F,R"), true);
    if (on(q, 6))
      for (int e = 0; e < na; ++e) rule(st, q, entry(st, EI, e), slot(P), 3, 3, k, Z(e), t("  -  E(" + nmA(e) + "),P"), true);
    if (on(q, 7)) rule(st, q, slot(F), slot(P), 3, 3, k, -1, t("  -  F,P"), true);
    if (on(q, 8))
      for (int i = 0; i < na; ++i)
        for (int j = 0; j < na; ++j)
          rule(st, q, entry(st, EI, i), entry(st, EI, j), 3, 3, k - 1, Z(i) * Z(j),
               t("  -  E(" + nmA(i) + "),E(" + nmA(j) + ")"), true);
    if (on(q, 9)) rule(st, q, slot(F), slot(F), 3, 3, k - 1, 1, t("  -  F,F"), true);
  }

  // 2. Dipole and angular momentum.
  {
    const int q = KW_RS_PL;
    auto t = [&](const std::string& lab) { return "REGOLA DI SOMMA (P_GAMMA,L_ALPHA)_-1    -    " + padded(lab, 15); };
    if (on(q, 10)) rule(st, q, slot(R), slot(L), 3, 3, 2, -1, t("R,L"), true);
    if (on(q, 11)) rule(st, q, slot(P), slot(L), 3, 3, 1, 1, t("P,L"), true);
    if (on(q, 12))
      for (int e = 0; e < na; ++e) rule(st, q, entry(st, EI, e), slot(L), 3, 3, 0, Z(e), t("E(" + nmA(e) + "),L"), true);
    if (on(q, 13)) rule(st, q, slot(F), slot(L), 3, 3, 0, -1, t("F,L"), true);
    if (on(q, 14))
      for (int e = 0; e < nki; ++e) rule(st, q, slot(R), entry(st, KI, e), 3, 3, 1, -Z(e), t("R,K(" + nmA(e) + ")"), true);
    if (on(q, 15)) rule(st, q, slot(R), slot(K), 3, 3, 1, 1, t("R,K"), true);
    if (on(q, 16))
      for (int e = 0; e < nki; ++e) rule(st, q, slot(P), entry(st, KI, e), 3, 3, 0, Z(e), t("P,K(" + nmA(e) + ")"), true);
    if (on(q, 17)) rule(st, q, slot(P), slot(K), 3, 3, 0, -1, t("P,K"), true);
    if (on(q, 18))
      for (int i = 0; i < na; ++i)
        for (int j = 0; j < nki; ++j)
          rule(st, q, entry(st, EI, i), entry(st, KI, j), 3, 3, -1, Z(i) * Z(j),
               t("E(" + nmA(i) + "),K(" + nmA(j) + ")"), true);
    if (on(q, 19)) rule(st, q, slot(F), slot(K), 3, 3, -1, 1, t("F,K"), true);
  }

  // 3. Nuclear magnetic moment and momentum.
  {
    const int q = KW_RS_MIP;
    for (int b = 0; b < nb; ++b) {
      // With four-character atom names the longest title, the one with E, comes to exactly 60
      // characters, so a longer heading would cut off its end.
      const std::string head = "REGOLA DI SOMMA (M^I_ALPHA,P_GAMMA)_-1   -   M(" + name4(m, B[std::size_t(b)]);
      const std::span<const double> M = entry(st, MI, b);
      if (on(q, 20)) rule(st, q, M, slot(R), 3, 3, 2, 1, head + "),R", true);
      if (on(q, 21)) rule(st, q, M, slot(P), 3, 3, 1, -1, head + "),P", true);
      if (on(q, 22))
        for (int e = 0; e < na; ++e) rule(st, q, M, entry(st, EI, e), 3, 3, 0, -Z(e), head + "),E(" + nmA(e) + ")", true);
      if (on(q, 23)) rule(st, q, M, slot(F), 3, 3, 0, 1, head + "),F", true);
    }
  }

  // 4. Translational rule of the mixed dipole-quadrupole shielding.
  {
    const int q = KW_RS_NUI;
    auto t = [&](const std::string& lab) { return "REGOLA DI SOMMA TRASLAZ.SCHERMO EL.MISTO DIP-QUAD " + padded(lab, 10); };
    // The average is off because its diagonal index assumes a square tensor, and this one is 3 x
    // 6.
    if (on(q, 20)) rule(st, q, slot(R), slot(TETA), 3, 6, 3, -1, t(" - R"), false);
    if (on(q, 21)) rule(st, q, slot(P), slot(TETA), 3, 6, 2, 1, t(" - P"), false);
    if (on(q, 22))
      for (int e = 0; e < na; ++e) rule(st, q, entry(st, EI, e), slot(TETA), 3, 6, 1, Z(e), t(" - E(" + nmA(e) + ")"), false);
    if (on(q, 23)) rule(st, q, slot(F), slot(TETA), 3, 6, 1, -1, t(" - F"), false);
  }

  // 5. Virial rules, each over its own frequencies.
  {
    const int q = KW_RS_VIR;
    auto t = [&](const std::string& lab) { return "REGOLE DI SOMMA DEL VIRIALE,  " + padded(lab, 30); };
    // This equals 1000 / 274.071979, the factor spelled out in the K(e) rule below. Changing one
    // without the other would stop the K(e) rules from adding up to the K rule.
    const double c1 = 3.648676539822409;
    auto freqs = [&](int f) -> const std::vector<double>& { return o.REQ[std::size_t(q)][std::size_t(f)].FREQ; };
    auto each = [&](int f, auto&& body) {
      if (!on(q, f)) return;
      for (double w : freqs(f)) body(w);
    };
    const std::span<const double> TT = slot(T);
    each(20, [&](double w) { rule(st, q, slot(R), TT, 3, 1, 1, -1, t("R,T"), false, w, true); });
    each(21, [&](double w) { rule(st, q, slot(P), TT, 3, 1, 0, 1, t("P,T"), false, w, true); });
    if (on(q, 22))
      for (int e = 0; e < na; ++e)
        for (double w : freqs(22)) rule(st, q, entry(st, EI, e), TT, 3, 1, -1, Z(e), t("E(" + nmA(e) + "),T"), false, w, true);
    each(23, [&](double w) { rule(st, q, slot(F), TT, 3, 1, -1, -1, t("F,T"), false, w, true); });
    each(24, [&](double w) { rule(st, q, slot(L), TT, 3, 1, 0, c1, t("L,T  (P.P.T.)"), false, w, true); });
    if (on(q, 25))
      for (int e = 0; e < nki; ++e)
        for (double w : freqs(25))
          rule(st, q, entry(st, KI, e), TT, 3, 1, -1, 1000.0 * Z(e) / 274.071979, t("K(" + nmA(e) + "),T  (P.P.T.)"), false, w, true);
    each(26, [&](double w) { rule(st, q, slot(K), TT, 3, 1, -1, -c1, t("K,T  (P.P.T.)"), false, w, true); });
    each(27, [&](double w) { rule(st, q, slot(TETA), TT, 6, 1, 1, 1, t("TETA,T"), false, w, true); });
  }
}

}  // namespace karvo::vindral

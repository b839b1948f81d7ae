// The property report after KAPPA: the electromagnetic and magnetoelectric
// nuclear shieldings, and the quadrupole, octupole and field-gradient family.
#include "modules/vindral/vindral.h"
#include "runtime/format.h"

namespace karvo::vindral {

namespace {

// The three numbers are tied: 1000 / TWOC = 3.64867654 = C500, and C1000 is twice C500. The K(j)
// calls build their factor from TWOC and the nuclear charge while the L and K calls take C500, so
// a change to one constant must reach the others.
constexpr double C1000 = 7.297353079644818, C500 = 3.648676539822409, TWOC = 274.071979;

// What every block of this file shares: the request tables, the lists, the
// slots and one MOMENT_SUM call per tensor into the report's tensor.
struct Report {
  // References, not copies: the STATE must outlive the Report, and the counts below are taken once
  // at construction, so switches and lists must be final by then.
  STATE& st;
  const OPTIONS& o;
  const MOLECULE& m;
  int ne, na, nb, nki, nc;
  // Room for the largest tensor requested here, OCT against OCT with 10 by 10 = 100 values; the
  // same storage serves call after call, so no result is kept from one frequency to the next.
  std::array<double, 100> ten{};

  // A count is zero when its operator's switch is off, even if the list holds nuclei. Loops
  // bounded by that count then do nothing, although the request itself may be on.
  explicit Report(STATE& s)
      : st(s), o(s.OPT), m(s.MOL), ne(s.EXC.NEXC),
        na(o.SW[EI] > 0 ? int(o.LISTA.size()) : 0),
        nb(o.SW[MI] > 0 ? int(o.LISTB.size()) : 0),
        nki(o.SW[KI] > 0 ? int(o.LISTA.size()) : 0),
        nc(o.SW[EFG] > 0 ? int(o.LISTC.size()) : 0) {}

  const REQUEST& req(int q, int f) const { return o.REQ[std::size_t(q)][std::size_t(f)]; }
  std::span<const double> slot(int s) const { return st.SLOT[std::size_t(s)]; }
  // Entries lie one after another in a slot, each of components times ne doubles. With 3
  // components and ne = 10, entry 2 covers doubles 60 to 89. The entry must exist, since subspan
  // does not check its bounds.
  std::span<const double> ent(int s, int e) const {
    const std::size_t n = std::size_t(slot_components(s)) * std::size_t(ne);
    return slot(s).subspan(std::size_t(e) * n, n);
  }
  // EI and KI both fall through to LISTA, so entry j means the same nucleus in either slot.
  const std::vector<int>& list(int s) const { return s == MI ? o.LISTB : s == EFG ? o.LISTC : o.LISTA; }
  // The lists hold centre numbers counted from 1, hence the -1 for CHARGE; nm passes the number on
  // unshifted.
  double Z(int s, int e) const { return m.CHARGE[std::size_t(list(s)[std::size_t(e)] - 1)]; }
  std::string nm(int s, int e) const { return name4(m, list(s)[std::size_t(e)]); }

  // Label set (first label, count) of an operator by its component count.
  static std::string labs(int n) { return n == 3 ? labels(1, 3) : n == 6 ? labels(4, 6) : labels(10, 10); }

  // One tensor per frequency of request (q, f).
  void run(int q, int f, std::span<const double> A, int NR, std::span<const double> B, int NC, int S, double fact,
           const std::string& title, bool aver) {
    // An empty FREQ prints nothing. The SUMCALL is built anew on each pass, so no setting carries
    // over from the previous frequency.
    for (double w : req(q, f).FREQ) {
      SUMCALL c;
      c.A = A;
      c.B = B;
      c.W = st.E();
      c.omega = w;
      c.S = S;
      c.FACT = fact;
      c.NR = NR;
      c.NC = NC;
      c.NEXC = ne;
      c.TEN = ten;
      c.WORK = st.SCRATCH;
      c.RLAB = labs(NR);
      c.CLAB = labs(NC);
      c.TITLE = title60(title);
      c.AVER = aver;
      c.WFREQ = true;
      // The term settings are indexed by keyword alone, whereas the frequencies belong to keyword
      // and form: the forms of one keyword share a limit and switch but may differ in frequencies.
      c.TLIM = o.TERMS_N[std::size_t(q)];
      c.TSW = o.TERMS_SW[std::size_t(q)];
      MOMENT_SUM(c);
    }
  }
  // Callers test this before run with the same pair (q, f), because run does not look at the flag
  // itself.
  bool on(int q, int f) const { return req(q, f).on; }
};

}  // namespace

void STAMPROP_XI_LAMBDA(STATE& st) {
  Report r(st);
  // XI(I): E(I) entry i against the magnetic operators.
  for (int i = 0; i < r.na; ++i) {
    const std::span<const double> Ei = r.ent(EI, i);
    // The parenthesis stays open here; each call closes it and adds its second operator, as in
    // "E(" + name + "),L".
    const std::string head = "SCHERMO NUCLEARE ELETTROMAGNETICO PPT AU - E(" + r.nm(EI, i);
    if (r.on(KW_XI, 24)) r.run(KW_XI, 24, Ei, 3, r.slot(L), 3, 0, C500, head + "),L", true);
    if (r.on(KW_XI, 25))
      for (int j = 0; j < r.na; ++j)
        r.run(KW_XI, 25, Ei, 3, r.ent(KI, j), 3, -1, r.Z(KI, j) * 1000.0 / TWOC, head + "),K(" + r.nm(KI, j) + ")",
              true);
    if (r.on(KW_XI, 26)) r.run(KW_XI, 26, Ei, 3, r.slot(K), 3, -1, -C500, head + "),K", true);
  }
  // LAMBDA(I): M(I) entry i against the electric operators.
  for (int i = 0; i < r.nb; ++i) {
    // The calls below differ in S along with the operator: 0 for R, -1 for P, -2 for E(j) and F.
    // The sign of the factor changes too, and E(j) is weighted by the charge of nucleus j, so
    // operator, S and factor must be edited together.
    const std::span<const double> Mi = r.ent(MI, i);
    const std::string head = "SCHERMO NUCLEARE MAGNETOELETTRICO PPT AU - M(" + r.nm(MI, i);
    if (r.on(KW_LAMBDA, 20)) r.run(KW_LAMBDA, 20, Mi, 3, r.slot(R), 3, 0, C1000, head + "),R", true);
    if (r.on(KW_LAMBDA, 21)) r.run(KW_LAMBDA, 21, Mi, 3, r.slot(P), 3, -1, -C1000, head + "),P", true);
    if (r.on(KW_LAMBDA, 22))
      for (int j = 0; j < r.na; ++j)
        r.run(KW_LAMBDA, 22, Mi, 3, r.ent(EI, j), 3, -2, -r.Z(EI, j) * C1000, head + "),E(" + r.nm(EI, j) + ")", true);
    if (r.on(KW_LAMBDA, 23)) r.run(KW_LAMBDA, 23, Mi, 3, r.slot(F), 3, -2, C1000, head + "),F", true);
  }
}

// Unlike the shielding blocks, these calls pass false for AVER, even W4, whose tensor is 3 by 3.
// Keywords with a single form use form 0; the others number theirs 20 to 26.
void STAMPROP_HIGHER(STATE& st) {
  Report r(st);
  // The component counts 6 and 10 passed with these spans also choose the labels, so they must
  // match the slots.
  const std::span<const double> TQ = r.slot(TETA), OC = r.slot(OCT);
  // NU(I)
  if (r.on(KW_NUI, 0))
    for (int i = 0; i < r.na; ++i)
      r.run(KW_NUI, 0, r.ent(EI, i), 3, TQ, 6, 1, 1.0,
            "SCHERMO NUCLEARE ELETTRICO MISTO DIP-QUAD  -  E(" + r.nm(EI, i) + ")", false);
  // D
  {
    const std::string head = "SUSCETTIVITA' PARAMAG. DI QUAD. ELETT. PPT AU";
    // Form numbers keep their operator across keywords: 24 is L, 25 the nuclear K(i), 26 K, here
    // as in XI and H3, with the same S and factors.
    if (r.on(KW_D, 24)) r.run(KW_D, 24, r.slot(L), 3, TQ, 6, 0, C500, head + "  -  L", false);
    if (r.on(KW_D, 25))
      for (int i = 0; i < r.nki; ++i)
        r.run(KW_D, 25, r.ent(KI, i), 3, TQ, 6, -1, r.Z(KI, i) * 1000.0 / TWOC, head + "  -  K(" + r.nm(KI, i) + ")",
              false);
    if (r.on(KW_D, 26)) r.run(KW_D, 26, r.slot(K), 3, TQ, 6, -1, -C500, head + "  -  K", false);
  }
  // TAU(I)
  if (r.on(KW_TAUI, 0))
    for (int i = 0; i < r.nb; ++i)
      r.run(KW_TAUI, 0, r.ent(MI, i), 3, TQ, 6, 0, C1000,
            "SCHERMO NUC.PARAMAG. DI QUAD.ELETTRICO PPT  -  M(" + r.nm(MI, i) + ")", false);
  // C
  if (r.on(KW_C, 0)) r.run(KW_C, 0, TQ, 6, TQ, 6, 1, 1.0 / 3.0, "POLARIZZABILITA' DI QUADRUPOLO ELETTRICA  AU ", false);
  // The field gradients at the nuclei of list C, kind after kind.
  auto head = [&](const char* prefix, int i) { return std::string(prefix) + " A " + r.nm(EFG, i); };
  // Two separate passes over list C print the electric kind for all nuclei before the magnetic
  // one; merging the loops would interleave the listing nucleus by nucleus.
  for (int i = 0; i < r.nc; ++i) {
    const std::span<const double> Gi = r.ent(EFG, i);
    const std::string h = head("GRADIENTE DI CAMPO ELETTRICO DI DIP.ELETTR.", i) + " - ";
    // Against LAMBDA's forms 20 to 23, S is one higher throughout (1, 0, -1, -1) and the factors
    // have the opposite signs, without C1000.
    if (r.on(KW_G3, 20)) r.run(KW_G3, 20, Gi, 6, r.slot(R), 3, 1, -1.0, h + "R", false);
    if (r.on(KW_G3, 21)) r.run(KW_G3, 21, Gi, 6, r.slot(P), 3, 0, 1.0, h + "P", false);
    if (r.on(KW_G3, 22))
      for (int j = 0; j < r.na; ++j)
        r.run(KW_G3, 22, Gi, 6, r.ent(EI, j), 3, -1, r.Z(EI, j), h + "E(" + r.nm(EI, j) + ")", false);
    if (r.on(KW_G3, 23)) r.run(KW_G3, 23, Gi, 6, r.slot(F), 3, -1, -1.0, h + "F", false);
  }
  for (int i = 0; i < r.nc; ++i) {
    const std::span<const double> Gi = r.ent(EFG, i);
    const std::string h = head("GRADIENTE DI CAMPO ELETTRICO DI DIP.MAGNET.", i) + " - ";
    if (r.on(KW_H3, 24)) r.run(KW_H3, 24, Gi, 6, r.slot(L), 3, 0, C500, h + "L", false);
    if (r.on(KW_H3, 25))
      for (int j = 0; j < r.nki; ++j)
        r.run(KW_H3, 25, Gi, 6, r.ent(KI, j), 3, -1, r.Z(KI, j) * 1000.0 / TWOC, h + "K(" + r.nm(KI, j) + ")", false);
    if (r.on(KW_H3, 26)) r.run(KW_H3, 26, Gi, 6, r.slot(K), 3, -1, -C500, h + "K", false);
  }
  if (r.on(KW_G4, 0))
    for (int i = 0; i < r.nc; ++i)
      r.run(KW_G4, 0, r.ent(EFG, i), 6, TQ, 6, 1, 1.0, head("GRADIENTE DI CAMPO ELETTRICO DI QUADR.ELET.", i), false);
  // The octupole tensors and W4.
  if (r.on(KW_E, 0))
    r.run(KW_E, 0, r.slot(R), 3, OC, 10, 1, 1.0, "POLARIZZABILITA' ELETTRICA MISTA DIPOLO-OTTUPOLO (E)  AU", false);
  if (r.on(KW_H, 0))
    r.run(KW_H, 0, TQ, 6, OC, 10, 1, 1.0, "POLARIZZABILITA' ELETTRICA MISTA QUADRUPOLO-OTTUPOLO (H)  AU", false);
  // The only call that fills all 100 values of the report's tensor.
  if (r.on(KW_R, 0)) r.run(KW_R, 0, OC, 10, OC, 10, 1, 1.0 / 15.0, "POLARIZZABILITA' ELETTRICA DI OTTUPOLO (R)  AU", false);
  if (r.on(KW_W4, 0))
    r.run(KW_W4, 0, r.slot(R), 3, r.slot(R), 3, 2, 1.0, "SECONDO MOMENTO ELETTRICO DINAMICO W4 (VEDI R.T.HALDEN)", false);
}

}  // namespace karvo::vindral

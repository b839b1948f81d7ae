// BRENTAX's main program: the frame's units, the order of the stages, the
// layout of the work areas and the operation matrices.
#include <algorithm>

#include "modules/brentax/brentax.h"
#include "modules/frame/finite.h"

namespace karvo::brentax {

namespace {
std::unique_ptr<BSTATE>& state_ptr() {
  static std::unique_ptr<BSTATE> p = std::make_unique<BSTATE>();
  return p;
}
}  // namespace

BSTATE& STATE() { return *state_ptr(); }

const frame::MODULE_FRAME& BRENTAX_FRAME() {
  using frame::AtEnd;
  // fort.22 is opened by the option stage, once the input is checked; the
  // inputs come first, so that a missing one stops before any scratch file
  // is made.
  static const frame::MODULE_FRAME desc{NAME_, VERSION, 5500, 300, frame::RealSplit::One, {}, 12,
                                        {{3, true, AtEnd::Keep, false},
                                         {11, true, AtEnd::Keep, false},
                                         {20, true, AtEnd::Keep, false},
                                         {12, false, AtEnd::Delete, true},
                                         {14, false, AtEnd::Delete, true},
                                         {15, false, AtEnd::Delete, true},
                                         {19, false, AtEnd::Delete, true},
                                         {26, false, AtEnd::Delete, true},
                                         {29, false, AtEnd::Delete, true}}};
  return desc;
}

void SET_LAYOUT(BSTATE& b) {
  const MOLCOUNTS& c = b.cnt;
  const int64_t n = c.NBASIS, nocc = c.NOCC, nmo = c.NMOTOT, nops = c.NSYMOP;
  LAYOUT& l = b.lay;
  l.NTT = n * (n + 1) / 2;
  l.M = std::max(l.NTT, n * nocc);
  l.EPS = 1;
  l.DEN1 = l.EPS + n;
  l.WF = l.DEN1 + 3 * l.NTT;
  l.WG = l.WF + 3 * l.M;
  l.C0 = l.WG + 3 * l.M;
  l.C1 = l.C0 + nmo * n;
  l.V8 = l.C1 + l.M;
  l.SYMR = l.V8 + n;
  l.ROT = l.SYMR + c.KR;
  l.WDIIS = l.ROT + 9 * nops;
  l.NEEDR = l.WDIIS + (b.opt.DIIS ? n * n : 0);
  l.IMG = 1;
  l.PAIRO = l.IMG + n * nops;
  l.PAIRD = l.PAIRO + 2 * int64_t(c.K1);
  l.CCNT = l.PAIRD + 2 * int64_t(c.K2);
  l.COFF = l.CCNT + c.K4;
  l.FOFF = l.COFF + c.K4;
  l.SYMI = l.FOFF + c.K3;
  l.OPLIST = l.SYMI + c.KI;
  l.IDX = l.OPLIST + nops;
  l.NEEDI = l.IDX + n;
}

void LPOINT(BSTATE& b, std::span<double> area) {
  SET_LAYOUT(b);
  const LAYOUT& l = b.lay;
  frame::MEMCHK("LPOINT", l.NEEDR, l.NEEDI);
  auto region = [&](int64_t at, int64_t words) { return area.subspan(std::size_t(at - 1), std::size_t(words)); };
  const int64_t n = b.N();
  b.EPS = region(l.EPS, n);
  b.DEN1 = region(l.DEN1, 3 * l.NTT);
  b.WF = region(l.WF, 3 * l.M);
  b.WG = region(l.WG, 3 * l.M);
  b.C0 = region(l.C0, int64_t(b.NMOTOT()) * n);
  b.C1 = region(l.C1, l.M);
  b.V8 = region(l.V8, n);
  b.WDIIS = region(l.WDIIS, b.opt.DIIS ? n * n : 0);
}

void LEGROT(BSTATE& b) {
  // The operation matrices of the symmetry section as read once by the
  // chain's reader.
  const frame::MOLSYM& s = b.molsym;
  const int nops = b.cnt.NSYMOP;
  b.ROT.assign(9 * std::size_t(nops), 0.0);
  for (int g = 1; g <= nops; ++g)
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 3; ++c) b.ROT[9 * std::size_t(g - 1) + std::size_t(r - 1) + 3 * std::size_t(c - 1)] = s.R(g, r, c);
}

void BRENTAX_DRV(frame::Frame& fr) {
  state_ptr() = std::make_unique<BSTATE>();  // a run starts from nothing left by another
  BSTATE& b = STATE();
  b.u3 = &fr.unit(3);
  b.u11 = &fr.unit(11);
  b.u12 = &fr.unit(12);
  b.u14 = &fr.unit(14);
  b.u15 = &fr.unit(15);
  b.u19 = &fr.unit(19);
  b.u20 = &fr.unit(20);
  b.u26 = &fr.unit(26);
  b.u29 = &fr.unit(29);
  BRENTAX_OPZ(fr, b);
  LEGROT(b);
  CHFE(b);
  if (b.opt.COALPHA || b.opt.COGAMMA) CONTORBE(b);
  TENSORI(b);
  VIRIALE(b);
  if (b.opt.IPER) {
    const int64_t n = b.N(), nocc = b.NOCC();
    const int64_t need = b.lay.NTT + 4 * n * nocc + 3 * n * n + n + 1;
    frame::MEMCHK("HYPER ", need, b.lay.NEEDI);
    IPERPO(b, fr.real());
  }
  frame::INTEGRAL_FILE::report_passes();
  // An unconverged run prints everything and keeps fort.22, but it is not
  // a result.
  if (!b.converged) fr.set_exit_status(1);
}

}  // namespace karvo::brentax

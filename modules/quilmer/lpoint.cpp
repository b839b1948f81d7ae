/*
 * Turns the counts and switches into 1-based word positions, each region starting where the one
 * before ends, then checks the requirement and cuts the real area into spans. The options and
 * counts must be set first.
 */
#include <algorithm>

#include "modules/quilmer/quilmer.h"

namespace karvo::quilmer {

void SET_LAYOUT(QSTATE& q) {
  const brentax::MOLCOUNTS& c = q.cnt;
  const int64_t n = c.NBASIS, nocc = c.NOCC, nmo = c.NMOTOT, nops = c.NSYMOP;
  LAYOUT& l = q.lay;
  l.NTT = n * (n + 1) / 2;
  // WA, WB and WC hold either a packed matrix or an NOCC x N block: N = 10, NOCC = 6 gives max(55,
  // 60) = 60.
  l.M = std::max(l.NTT, nocc * n);
  l.X = std::max(q.opt.GA ? l.NTT : int64_t(0), q.opt.EXTRA ? nocc * n : int64_t(0));
  l.EPS = 1;
  l.P1 = l.EPS + n;
  l.WA = l.P1 + l.NTT;
  l.WB = l.WA + l.M;
  l.WC = l.WB + l.M;
  l.GAS = l.WC + l.M;
  l.C0 = l.GAS + l.X;
  l.C1 = l.C0 + nmo * n;
  l.V8 = l.C1 + nocc * n;
  l.SYMR = l.V8 + n;
  l.NEEDR = l.SYMR + c.KR;
  l.IMG = 1;
  l.PAIRO = l.IMG + n * nops;
  l.PAIRD = l.PAIRO + 2 * int64_t(c.K1);
  l.CCNT = l.PAIRD + 2 * int64_t(c.K2);
  l.COFF = l.CCNT + c.K4;
  l.FOFF = l.COFF + c.K4;
  l.SYMI = l.FOFF + c.K3;
  l.OPLIST = l.SYMI + c.KI;
  l.OPSIGN = l.OPLIST + nops;
  l.IDX = l.OPSIGN + nops;
  l.NEEDI = l.IDX + n;
}

void LPOINT(QSTATE& q, std::span<double> area) {
  SET_LAYOUT(q);
  const LAYOUT& l = q.lay;
  frame::MEMCHK("LPOINT ", l.NEEDR, l.NEEDI);
  auto region = [&](int64_t at, int64_t words) {
    // Word 1 is element 0; subspan checks no bounds, hence MEMCHK first.
    return area.subspan(std::size_t(at - 1), std::size_t(words));
  };
  const int64_t n = q.N();
  q.EPS = region(l.EPS, n);
  q.P1 = region(l.P1, l.NTT);
  q.WA = region(l.WA, l.M);
  q.WB = region(l.WB, l.M);
  q.WC = region(l.WC, l.M);
  q.GAS = region(l.GAS, l.X);
  q.C0 = region(l.C0, int64_t(q.NMOTOT()) * n);
  q.C1 = region(l.C1, int64_t(q.NOCC()) * n);
  q.V8 = region(l.V8, n);
  q.REST = area.subspan(std::size_t(l.NEEDR - 1));
}

}  // namespace karvo::quilmer

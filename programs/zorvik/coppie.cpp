/*
 * Builds the list of centre pairs whose distance lies within DMIN..DMAX, storing midpoint,
 * distance and the two 1-based indices of each. When DOMAIN is -1 it also prints every pair and
 * reads an answer that can reverse its order.
 */
#include <cmath>
#include <cstdio>
#include <istream>
#include <string>

#include "programs/zorvik/zorvik.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::zorvik {

namespace {
std::string sym6(const std::string& s) {
  std::string t = s.substr(0, 6);
  t.resize(6, ' ');
  return t;
}
}  // namespace

void COPPIE(const std::vector<std::string>& SYM, const double* XYZ, int NCENT, double* MID, int& COUNT,
            double* DIST, int* IA, int* IB, double BOHR, int CAPACITY, const ZorvikSettings& s,
            std::istream& in) {
  // COUNT is left as passed in on this path.
  if (NCENT < 2) return;
  COUNT = 0;
  const bool listed = s.DOMAIN == -1;
  if (listed) rt::lprint("Atomic pairs that will be considered");
  // Centres whose symbol starts with a lower-case x take no part in pairs.
  auto hidden = [&SYM](int i) { return !SYM[i - 1].empty() && SYM[i - 1][0] == 'x'; };
  for (int i = 1; i <= NCENT - 1; ++i) {
    if (hidden(i)) continue;
    const double* ri = XYZ + 3 * (i - 1);
    for (int j = i + 1; j <= NCENT; ++j) {
      if (hidden(j)) continue;
      const double* rj = XYZ + 3 * (j - 1);
      const double dx = ri[0] - rj[0], dy = ri[1] - rj[1], dz = ri[2] - rj[2];
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (d < s.DMIN || d > s.DMAX) continue;
      // Checked before the arrays are written, so nothing lands past CAPACITY.
      if (++COUNT > CAPACITY) {
        rt::lprint("troppe coppie max=", CAPACITY);
        rt::stop(1);
      }
      const int k = COUNT - 1;
      for (int c = 0; c < 3; ++c) MID[3 * k + c] = (ri[c] + rj[c]) / 2.0;
      DIST[k] = d;
      IA[k] = i;
      IB[k] = j;
      if (listed) {
        const std::string line = rt::fmt_i(COUNT, 5) + "  " + sym6(SYM[i - 1]) + sym6(SYM[j - 1]) +
                                 rt::fmt_f(d * BOHR, 7, 3) + " Ang\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        rt::lprint("exchange?");
        const char a = answer_line(&in);
        // Only the indices change places; midpoint and distance are the same either way round.
        if (a == 'y' || a == 'Y') std::swap(IA[k], IB[k]);
      }
    }
  }
}

}  // namespace karvo::zorvik

/*
 * Lists the atom pairs whose distance lies within [dmin, dmax], storing midpoint, length and the
 * two one-based atom numbers at the same pair index. Atoms whose symbol begins with 'x' are passed
 * over, and j starts above i, so a pair appears once.
 */
#include <cmath>

#include "programs/quelt/quelt.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::quelt {

void COPPIE_QUELT(const std::vector<std::string>& SYM, const double* XYZ, int NATOM, double* MID, int& COUNT,
                  double* LEN, int* IA, int* IB, double /*BOHR*/, int CAPACITY, double dmin, double dmax) {
  if (NATOM < 2) return;
  COUNT = 0;
  auto dummy = [&SYM](int i) { return !SYM[i - 1].empty() && SYM[i - 1][0] == 'x'; };
  for (int i = 1; i <= NATOM - 1; ++i) {
    if (dummy(i)) continue;
    const double* ri = XYZ + 3 * (i - 1);
    for (int j = i + 1; j <= NATOM; ++j) {
      if (dummy(j)) continue;
      const double* rj = XYZ + 3 * (j - 1);
      const double dx = ri[0] - rj[0], dy = ri[1] - rj[1], dz = ri[2] - rj[2];
      const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (!(dmin <= d && d <= dmax)) continue;
      // Checked before anything is stored, so the output arrays are not written past CAPACITY.
      if (++COUNT > CAPACITY) {
        rt::lprint("troppe coppie max=", CAPACITY);
        rt::stop(1);
      }
      const int k = COUNT - 1;
      for (int c = 0; c < 3; ++c) MID[3 * k + c] = (ri[c] + rj[c]) / 2.0;
      LEN[k] = d;
      IA[k] = i;
      IB[k] = j;
    }
  }
}

}  // namespace karvo::quelt

// The Boys function F_m(T) = integral over t from 0 to 1 of t^(2m) exp(-T t^2):
// FMCH evaluates it directly, BOYS_TABLE fills the grid that the two-electron
// kernels interpolate from (boys_inline in twoe_frame.h).
#pragma once

namespace karvo::teskaro {

// F_m(0) = 1/(2m+1), m = 0..16.
inline constexpr double RECIP_ODD[17] = {
    1.0 / 1,  1.0 / 3,  1.0 / 5,  1.0 / 7,  1.0 / 9,  1.0 / 11, 1.0 / 13, 1.0 / 15, 1.0 / 17,
    1.0 / 19, 1.0 / 21, 1.0 / 23, 1.0 / 25, 1.0 / 27, 1.0 / 29, 1.0 / 31, 1.0 / 33};

// F_m(T) for one order m >= 0 and T >= 0; y must be exp(-T), or 0 when
// T > 500.  Power series below T = 20, asymptotic series from 20 on.  A
// series that has not settled after 1000 terms prints "FMCH NON CONVERGE
// PER:" with m, T and y and stops through ARRESTO.
double FMCH(int m, double t, double y);

// TAB(m, R) = F_m(0.1 R), rows R = 0..npts-1, orders m = 0..nord-1 filled of
// the 24 reserved per row.  Sized by the highest type code of the basis:
// s, p (1..4): 240 rows of 9 orders; d (5..10): 280 rows of 13; f (11..20):
// 280 rows of 17.
struct BoysTable {
  static constexpr int NORD_RESERVED = 24;
  static constexpr int NPTS_MAX = 280;
  int npts = 0;
  int nord = 0;
  double tab[NPTS_MAX][NORD_RESERVED] = {};

  double operator()(int m, int r) const { return tab[r][m]; }
  // Largest argument with a row of its own.
  double last_t() const { return 0.1 * (npts - 1); }
};

// One FMCH call per row at the top order, then the downward recurrence
// F_m = (exp(-T) + 2T F_(m+1)) / (2m+1); T advances by repeated addition of
// 0.1, as the grid has always been made.
void BOYS_TABLE(int highest_type, BoysTable& t);

}  // namespace karvo::teskaro

// QOFT: one field integrated over a box or an axis-parallel rectangle by
// the adaptive cubature or the adaptive Monte Carlo integrator.
//
// Index base: LOW, HIGH, RI, GORIG are 0-based arrays of x, y, z entries;
// FIXAX, ICOMP1, ICOMP2 and orbital numbers keep the user's 1-based codes.
#pragma once
#include <istream>
#include <string>

#include "programs/qoft/integrators.h"

namespace karvo::qoft {

struct QoftSettings {
  int METH = 0;
  int QUANT = -999;
  int JPART = 0;
  int ICOMP1 = 0;
  int ICOMP2 = 0;
  int MINPTS = 1000;
  int MAXPTS = 10000;
  int IMETH = 0;
  int KSCAL = -999;
  double RI[3] = {0, 0, 0};
  double EPS = 0.001;
  double LOW[3] = {0, 0, 0};
  double HIGH[3] = {0, 0, 0};
  double GORIG[3] = {0, 0, 0};
  int FIXAX = 0;
  double FIXVAL = 0.0;
  double COSTANTIN = 0.0;
  std::string RINAME = "000     ";
};

// Reads the four input blocks from `in` into s and NDIM, or stops.
void QOFT_INPUT(QoftSettings& s, int& NDIM, std::istream& in);
// The orbital list (block 4) and the "Contributing MOs: " line.
void SQUAMO(std::istream& in);
// The "Contributing MOs: " line of the current selection (1001 blocks stop).
void print_selection();

// The field at the point X of the NDIM varying axes, plus COSTANTIN.
double QOFT_INTEGRAND(const QoftSettings& s, int NDIM, const double* X);

// The integrand as the integrators take it: blocks of points evaluated on
// every core, each point into its own slot.
class QoftIntegrand final : public Integrand {
 public:
  explicit QoftIntegrand(const QoftSettings& s) : s_(s) {}
  double value(int ndim, const double* x) override { return QOFT_INTEGRAND(s_, ndim, x); }
  void block(int ndim, int npts, const double* x, double* f) override;

 private:
  const QoftSettings& s_;
};

// The whole run; returns the exit status (stops throw rt::Stop).
int QOFT_MAIN(std::istream& in);

}  // namespace karvo::qoft

// WESKAR's current density tensor drivers: magnetizability and nuclear
// shieldings integrated over the atomic cells, from the gauge-method
// kernels (INT_CDT) or from a tensor tabulated on a box grid (INT_CDTNUM).
// Tensors are 3 x 3 by columns, T(l, j) at l + 3 j.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace karvo::weskar {

struct CdtArgs {
  int BCKtype = 0;
  int JCMP = 0;
  int METH = -2;
  std::array<double, 3> CO_ORIGIN{0.0, 0.0, 0.0};
  std::array<double, 3> R_ORIGIN{0.0, 0.0, 0.0};
  int IPRINT = 0;
  double FREQ = 0.0;
  double MOLWT = 0.0;
  double SOGLIA = 0.0;
  bool NMRP = false, NMRN = false;
};

// The accumulated totals of the last INT_CDT / INT_CDTNUM run.
struct CdtTotals {
  double CDT[9] = {};
  double XI[9] = {};
  std::vector<double> SIGMA;  // 9 per unique nucleus
};
extern CdtTotals CDT_TOTALS;

// The unique nuclei (AUNIQ not 0), in atom order; their count is NU.
int HMSIGS(int N, const std::vector<int>& AUNIQ);

void INT_CDT(const CdtArgs& a);
void INT_CDTNUM(const CdtArgs& a);

// MODE 1 prints the cell's shieldings, 0 the totals; returns the trace of
// CDTINT.
double PRNTCDT(int JCMP, const double* CDTINT, const double* XI, const double* SIGMA, int MODE);

// The tabulated tensor grid.
struct CdtGrid {
  double X0 = 0, X1 = 0, Y0 = 0, Y1 = 0, Z0 = 0, Z1 = 0, STEP = 0;
  int NX = 0, NY = 0, NZ = 0;
  std::array<std::vector<double>, 9> T;  // element (r, c) at r + 3 c; point (i, j, k) at (i NY + j) NZ + k
};
extern CdtGrid CDT_GRID;

void CRCJNUM(const std::string& NAME);
void ITPJNUM(double X, double Y, double Z, double* T);
double TRILIN(double V, double W, double U, double C000, double C001, double C011, double C010, double C100,
              double C101, double C111, double C110);
void SCRJNUM();

}  // namespace karvo::weskar

// WESKAR's spin drivers of unrestricted data (spin current density
// tensors with the Curie factor, spin-dipolar and spin-current tensors at
// the nuclei) and the point-tensor printer they share with the NIMS and
// NIES drivers.  Tensors 3 x 3 by columns, element (r, c) at r + 3 c.
#pragma once
#include <string>
#include <vector>

#include "runtime/unitfile.h"

namespace karvo::weskar {

struct SpinArgs {
  int BCKtype = 0;
  int JCMP = 0;
  int IPRINT = 0;
  double TEMP = 298.15;
  double SOGLIA = 0.0;
  bool NMRP = false, NMRN = false;
};

// The accumulated totals of the last spin driver: 9 per unique nucleus,
// and INT_SPINCDT's integrated tensor.
struct SpinTotals {
  std::vector<double> NUC;
  double CDT[9] = {};
};
extern SpinTotals SPIN_TOTALS;

void INT_SPINCDT(const SpinArgs& a);
void INT_ASD(const SpinArgs& a);
void INT_SPINJ(const SpinArgs& a);

void PRNTJS(int JCMP, const double* CDTINT, const double* SIG, int MODE);

// N tensors with their points (3 per point); MODE 1 prints `cell`, 0
// `total`.  KIND -3 and -2 go to standard output, the others to `unit2`
// (text appended, the caller writes it to its file).
void PRN_NIS(int KIND, int N, int MODE, const double* cell, const double* total, const double* points,
             std::string* unit2 = nullptr);
// The same tensors as four records of three reals per point.
void PRN_NISU(int KIND, int N, int MODE, const double* cell, const double* total, const double* points,
              rt::UnitFile& unit2);

}  // namespace karvo::weskar

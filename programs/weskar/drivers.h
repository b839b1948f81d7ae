// WESKAR's integration drivers of the electron density and its electric
// moments, on the cell loop of cells.h.
#pragma once
#include <array>

namespace karvo::weskar {

void INT_RHO(int BCKtype);
void INT_DIPOLE(int BCKtype, const std::array<double, 3>& R_ORIGIN);
void INT_ESP(int BCKtype, const std::array<double, 3>& R_ORIGIN);
void INT_EFD(int BCKtype, const std::array<double, 3>& R_ORIGIN);
void INT_QUADRU(int BCKtype, const std::array<double, 3>& R_ORIGIN);

// Atomic units to Debye (2.541746473...) and the Debye x Angstrom factor of
// the full second moment (2.690068619...), from the library's constants.
double debye_per_au();
double debye_angstrom_per_au();

}  // namespace karvo::weskar

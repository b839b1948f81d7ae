// Operator kernels and nuclear routines.
//
// A kernel integrates one Gaussian monomial g = x_P^lx y_P^ly z_P^lz
// e^(-gamma |r - P|^2) against every component of its operator, u = r - O
// being the position from the operator's point O (PC = P - O); KOUT[c] for
// c < ncomp.  The moments, the potential, the susceptibility, the shielding
// and KRM carry the electron's charge -1; the field, the field gradient, the
// overlap and the densities are the plain integrals.  A nuclear routine
// writes NUC(0, c), the nuclei's part of component c, with positive charges.
#pragma once
#include <array>

#include "modules/pormeld/pormeld.h"

namespace karvo::pormeld {

// Integral of x_P^I y_P^J z_P^K e^(-gamma |r - P|^2).
double GMOM(int I, int J, int K, double gamma);

// Nuclear routine of the operators without a nuclear part (the name NZERO
// is taken by a macro of <limits.h>).
void NONUC(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc);

// Overlap (OP21 through its derivative driver).
void KOVL(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);

// Moments: kernel and nuclear routine of the same polynomials.
void KDIP(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void KQUAD(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void KQUADT(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void KSUSC(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void KMOM2(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void KOCT(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void KMOM3(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void KMOM3C(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void KHEXA(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void KMOM4E(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void KMOM4O(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void K64POL(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void NDIP(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc);
void NQUAD(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc);
void NQUADT(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc);
void NMOM2(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc);
void NOCT(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc);
void NMOM3(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc);
void NMOM3C(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc);
void NHEXA(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc);
void NMOM4E(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc);
void NMOM4O(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc);
void N64POL(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc);

// Coulomb-type operators at the point C = O.  POTDER: the sum S whose
// multiple (2 pi / gamma) (2 gamma)^(A+B+C3) (-1)^L LX! LY! LZ! S is the
// derivative of the integral of g / |r - C| by C_x^A C_y^B C_z^C3; EPS the
// powers of 1/(4 gamma) from the 0th, FB the Boys table from F_0.
double POTDER(int A, int B, int C3, int LX, int LY, int LZ, const double* PC, const double* EPS,
              const double* FB);
void KPOT(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void KFIELD(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void KEFG(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void KRM(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void KSHIELD(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void NPOT(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc);
void NFIELD(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc);
void NEFG(const Atoms& atoms, const std::array<double, 3>& origin, const Nuc& nuc);

// Charge densities sampled at C = O: at the point, on the plane through C
// perpendicular to an axis (integrated over it), on the line through C
// perpendicular to a coordinate plane.
void KRHOP(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void KRHOL(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);
void KRHOS(int lx, int ly, int lz, double gamma, double* KOUT, int ncomp, const double* PC);

}  // namespace karvo::pormeld

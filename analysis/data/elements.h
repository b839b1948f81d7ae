// Element tables (masses, Bragg-Slater radii, nuclear magnetic moments) and
// the physical constants of the analysis library.
//
// Element symbols are two characters, upper case, the second one blank for
// one-letter elements ("H ", "HE", "C ", "CL").  Rows and atomic numbers are
// counted from 1, as chemists do.
#pragma once
#include <string>
#include <string_view>

namespace karvo::data {

inline constexpr const char* GEOMOL_VERSION = "MODULE GEOMOL: 21 JAN 2022 - 09:24";
inline constexpr const char* FORALLNEEDS_VERSION = "MODULE FORALLNEEDS: 24 Jul 2023 - 09:25";

// CODATA 2018 values as stored.
struct PhysConst {
  double proton_mass;      // kg
  double pi;
  double g_electron;       // electron g factor
  double c_au;             // inverse fine-structure constant (speed of light, a.u.)
  double boltzmann;        // J/K
  double epsilon0;         // F/m
  double mu0;              // N/A^2
  double nuclear_magneton; // J/T
  double bohr_magneton;    // J/T
  double hartree;          // J
  double bohr_angstrom;    // a0 in Angstrom
  double bohr_metre;       // a0 in metres
  double avogadro;         // 1/mol
  double electron_mass;    // kg
  double electron_charge;  // C
  double planck;           // J s
  double c_si;             // m/s
};

inline constexpr PhysConst PHYS_CONST{
    1.67262192e-27,      3.141592653589793, -2.00231930436256, 137.035999084,
    1.380649e-23,        8.8541878128e-12,  1.25663706212e-06, 5.0507837461e-27,
    9.2740100783e-24,    4.3597447222071e-18, 0.529177210903,  5.29177210903e-11,
    6.02214076e+23,      9.1093837015e-31,  1.602176634e-19,   6.62607015e-34,
    299792458.0};

// Mass table: rows 1-92 H..U, row 93 deuterium "D ".
inline constexpr int N_MASS_ROWS = 93;
// Radius and nuclear-moment tables: rows 1-118, then "BQ" (ghost) and "SL"
// (bond critical point).
inline constexpr int N_RADIUS_ROWS = 120;

struct MassRow {
  const char* sym;
  double amass;  // average atomic mass
  double imass;  // mass of the reference isotope
  int massnum;   // its mass number
};
struct RadiusRow {
  const char* sym;
  double radius;  // Angstrom
};
struct MomentRow {
  const char* sym;
  double mu;      // nuclear magnetons
  double spin;
  int massnum;
};

// The tables, row r at index r - 1.
extern const MassRow ELEM_MASS_TABLE[N_MASS_ROWS];
extern const RadiusRow ELEM_RADIUS_TABLE[N_RADIUS_ROWS];
extern const MomentRow NUC_MOMENT_TABLE[N_RADIUS_ROWS];

// Masses by symbol.  When NAME begins with "**", Z (1..93) selects the row
// and its symbol is written into the first two characters of NAME (NAME is
// padded to two characters if shorter).  Otherwise Z is set to the atomic
// number (1 for "D "); "X " and "BQ" give zeros.  Unknown symbol: stop 99;
// Z out of range: stop 1.
void PESATO(std::string& name, double& amass, double& imass, int& massnum, int& z);

// Bragg-Slater radius in Angstrom; "X " gives 1.0.  Unknown symbol: stop 1.
double AtomRadio(std::string_view name);

// Nuclear magnetic moment (nuclear magnetons), spin and mass number of the
// reference isotope; zero for rows past sulphur.  Unknown symbol: stop 1.
void Nuc_g_fact(std::string_view name, double& mu, double& spin, int& massnum);

// Specific rotation from the optical-rotation value T: b = -T c / 3000 when
// FLAG, else -T / 3; the result is W^N b times the unit factor, over the
// molar mass M.
double SPECROT(double t, double w, int n, bool flag, double m);

}  // namespace karvo::data

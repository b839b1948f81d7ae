// The GRRO alpha and GPRO beta constants of every atom, chosen by element
// and bonding situation from a built-in table.  Atoms index from 0;
// neighbour slots hold atom index + 1, 0 for an empty slot.
#pragma once
#include <string>
#include <vector>

namespace karvo::weskar {

inline constexpr int GXRO_MAXN = 4;

// One constant per atom, filled by setGxROconst, read by the tensor drivers.
extern std::vector<double> GxRO_CON;

// Fills ATNUM from the symbols and NEIGH (natom x maxn) from the distances
// (bohr, COORD by columns); each row ordered by decreasing atomic number.
void BONDLIST(int natom, const std::vector<std::string>& symb, const std::vector<double>& coord,
              std::vector<int>& ATNUM, std::vector<int>& NEIGH, int maxn);

int NBONDS(int i, const std::vector<int>& NEIGH, int maxn);

// Angle in degrees between the planes (P, Q, R) and (P, Q, S); -1 when a
// normal is shorter than 1e-6.
double DIHEDRAL(const double* P, const double* Q, const double* R, const double* S);

// The class row (1..40) of every atom; warning lines are printed.
std::vector<int> gxro_rows(const std::vector<std::string>& symb, const std::vector<double>& coord,
                           std::vector<int>& ATNUM, std::vector<int>& NEIGH);

// Chooses and lists the constants of the loaded molecule.
void setGxROconst(int A_MODE, int METH);

// The table entry (z 1..92, row 1..40); "0", 0, 0 outside the listed rows.
struct GxroRow {
  std::string label;  // 18 characters
  double alpha = 0.0, beta = 0.0;
};
GxroRow gxro_entry(int z, int row);

}  // namespace karvo::weskar

// Faces of a bond graph: a list of bonds between named atoms, the graph
// with at most four bonds per atom, its simple cycles of 3 to 6 atoms.  A
// toolkit of its own: no command of the program calls it.
//
// Index base: atom positions and faces count from 1 (0 is an empty slot of
// the neighbour table); containers hold entry k at slot k - 1.  Names are
// held without trailing blanks and padded to their width when written.
#pragma once
#include <array>
#include <istream>
#include <string>
#include <vector>

namespace karvo::velmorin::faces {

inline constexpr int NAME_WIDTH = 8;
inline constexpr int ATOM_LIMIT = 10000;
inline constexpr int FACE_LIMIT = 1000;
inline constexpr int RING_LIMIT = 6;

using BondPairs = std::vector<std::array<std::string, 2>>;
// Per atom: the bond count, then four slots.
using Neighbours = std::vector<std::array<int, 5>>;
using Faces = std::vector<std::vector<int>>;

// The whole chain; the face-file question is answered from in.
void BOND_FACES(const std::string& bond_file, const std::string& face_file, std::istream& in);
// ierr 0 and the count of two-field lines, or "file not found: " and ierr 1.
void COUNT_BONDS(int& ierr, const std::string& bond_file, int& nbonds);
void READ_BONDS(const std::string& bond_file, int nbonds, BondPairs& pairs, int width);
// The distinct names in order of first appearance; past limit the two
// lines of the chain and ierr 2.
void LIST_ATOMS(int& ierr, int nbonds, const BondPairs& pairs, int& natoms, int limit,
                std::vector<std::string>& atoms, int width);
// Stops on a fifth bond of one atom.
void BOND_NEIGHBOURS(Neighbours& tab, const std::vector<std::string>& atoms, int natoms,
                     const BondPairs& pairs, int nbonds, int width);
void FIND_FACES(const Neighbours& tab, int natoms, const std::vector<std::string>& atoms,
                const std::string& face_file, int width, std::istream& in, Faces* found = nullptr);
void CYCLE_DFS(int atom, const Neighbours& tab, std::vector<int>& path, int limit, Faces& faces, int face_limit);
// True when B (n numbers) is A read around the ring either way.
bool SAME_CYCLE(int n, const int* A, const int* B);
// 0 and X when AB and CD cross (X the point of AB nearest to CD), else 1.
int SEG_CROSS(const double* A, const double* B, const double* C, const double* D, double* X);

}  // namespace karvo::velmorin::faces

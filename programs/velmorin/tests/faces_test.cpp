// Faces of a bond graph: the rings found, the stops of the chain, the
// ring comparison, the segment crossing and the face file's question.
#include <sstream>

#include "programs/velmorin/faces.h"
#include "programs/velmorin/tests/velmorin_fixture.h"
#include "runtime/format.h"

namespace velmorin_test {
namespace {

namespace vf = karvo::velmorin::faces;

struct FaceRun {
  int code;
  std::string out;
  vf::Faces faces;
  std::vector<std::string> atoms;
};

// The graph's faces, the file question answered "n".
FaceRun faces_of(const std::string& bonds) {
  put_file("bonds.txt", bonds);
  FaceRun f{-1, {}, {}, {}};
  const auto r = karvo::test::capture_stop([&] {
    int ierr = 0, nb = 0, na = 0;
    vf::COUNT_BONDS(ierr, "bonds.txt", nb);
    vf::BondPairs pairs;
    vf::READ_BONDS("bonds.txt", nb, pairs, vf::NAME_WIDTH);
    vf::LIST_ATOMS(ierr, nb, pairs, na, vf::ATOM_LIMIT, f.atoms, vf::NAME_WIDTH);
    vf::Neighbours tab;
    vf::BOND_NEIGHBOURS(tab, f.atoms, na, pairs, nb, vf::NAME_WIDTH);
    std::istringstream no("n\n");
    vf::FIND_FACES(tab, na, f.atoms, "faces.txt", vf::NAME_WIDTH, no, &f.faces);
  });
  f.code = r.code;
  f.out = r.out;
  return f;
}

std::vector<int> sizes(const vf::Faces& f) {
  std::vector<int> v;
  for (const auto& x : f) v.push_back(int(x.size()));
  return v;
}

class Faces : public InScratch {};

template <class... T>
std::string rt_line(const T&... v) {
  return karvo::rt::ld(v...);
}

TEST_F(Faces, RingsOfBenzeneNaphthaleneAndFusedSmallRings) {
  const std::string benzene = "C1 C2\nC2 C3\nC3 C4\nC4 C5\nC5 C6\nC6 C1\nC1 H1\n";
  FaceRun r = faces_of(benzene);
  EXPECT_EQ(sizes(r.faces), std::vector<int>{6});
  EXPECT_TRUE(has_line(r.out, " trovate           1  facce"));
  // Naphthalene: two rings of six, the ten-ring around them is too long.
  r = faces_of("a1 a2\na2 a3\na3 a4\na4 a5\na5 a6\na6 a1\na5 b1\nb1 b2\nb2 b3\nb3 b4\nb4 a6\n");
  EXPECT_EQ(sizes(r.faces), (std::vector<int>{6, 6}));
  // Names compare in capitals: "a1" and "A1" are one atom.
  EXPECT_EQ(r.atoms[0], "A1");
  // A three-ring fused to a four-ring, and the five-cycle around both.
  r = faces_of("P Q\nQ R\nR P\nQ S\nS T\nT R\n");
  std::vector<int> s = sizes(r.faces);
  std::sort(s.begin(), s.end());
  EXPECT_EQ(s, (std::vector<int>{3, 4, 5}));
  // Lines of one or three fields are not bonds; a bond listed twice
  // closes no two-atom ring.
  r = faces_of("X Y\nY X\nlonely\nX Y Z\n");
  EXPECT_TRUE(r.faces.empty());
  EXPECT_EQ(r.atoms.size(), 2u);
}

TEST_F(Faces, ChainListsStopsAndTheFaceFile) {
  put_file("ring.txt", "c1 c2\nc2 c3\nc3 c1\n");
  std::istringstream yes("y\n");
  auto r = karvo::test::capture_stop([&] { vf::BOND_FACES("ring.txt", "faces.txt", yes); });
  ASSERT_EQ(r.code, -1) << r.out;
  EXPECT_TRUE(has_line(r.out, "Number of bonds =   3"));
  EXPECT_TRUE(has_line(r.out, "   1 C1      C2      "));
  EXPECT_TRUE(has_line(r.out, "Number of atoms =   3"));
  EXPECT_TRUE(has_line(r.out, "   3 C3      "));
  EXPECT_TRUE(has_line(r.out, "   1 3: C1      C2      C3      "));
  EXPECT_NE(r.out.find("write file: faces.txt? y/n"), std::string::npos);
  EXPECT_EQ(text_of("faces.txt"), "C1      C2      C3      \n");
  // Only "y" writes; the file stays as it is otherwise.
  put_file("faces.txt", "kept\n");
  for (const char* answer : {"Y\n", "n\n", "\n", ""}) {
    std::istringstream in(answer);
    r = karvo::test::capture_stop([&] { vf::BOND_FACES("ring.txt", "faces.txt", in); });
    EXPECT_EQ(r.code, -1);
    EXPECT_NE(r.out.find("overwrite file: faces.txt? y/n"), std::string::npos);
    EXPECT_EQ(text_of("faces.txt"), "kept\n") << answer;
  }
  // A fifth bond on one atom stops before any listing.
  put_file("five.txt", "C N1\nC N2\nC N3\nC N4\nC N5\n");
  std::istringstream in("y\n");
  r = karvo::test::capture_stop([&] { vf::BOND_FACES("five.txt", "f5.txt", in); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, rt_line("ocho atomo con num_leg>4", 1, "C       ", 5));
  EXPECT_FALSE(fs::exists("f5.txt"));
  r = karvo::test::capture_stop([&] { vf::BOND_FACES("none.txt", "f5.txt", in); });
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "file not found: none.txt\n");
  int ierr = 0, nb = 7;
  r = karvo::test::capture_stop([&] { vf::COUNT_BONDS(ierr, "none.txt", nb); });
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(r.code, -1);
  // The atom limit: the two lines and flag 2.
  vf::BondPairs pairs = {{"A", "B"}, {"B", "C"}};
  std::vector<std::string> atoms;
  int na = 0;
  r = karvo::test::capture_stop([&] { vf::LIST_ATOMS(ierr, 2, pairs, na, 2, atoms, 8); });
  EXPECT_EQ(ierr, 2);
  EXPECT_NE(r.out.find("a dinamic allocation could be useful"), std::string::npos);
}

TEST(SameCycle, RotationsReversalsAndRefusals) {
  const int A[5] = {3, 7, 1, 9, 4};
  const int rot[5] = {1, 9, 4, 3, 7}, rev[5] = {9, 1, 7, 3, 4}, other[5] = {3, 1, 7, 9, 4};
  const int missing[5] = {8, 7, 1, 9, 4};
  EXPECT_TRUE(vf::SAME_CYCLE(5, A, A));
  EXPECT_TRUE(vf::SAME_CYCLE(5, A, rot));
  EXPECT_TRUE(vf::SAME_CYCLE(5, A, rev));
  EXPECT_FALSE(vf::SAME_CYCLE(5, A, other));
  EXPECT_FALSE(vf::SAME_CYCLE(5, A, missing));
  EXPECT_FALSE(vf::SAME_CYCLE(0, A, A));
  for (int k = 0; k < 5; ++k) {
    int r[5], b[5];
    for (int q = 0; q < 5; ++q) r[q] = A[(q + k) % 5], b[q] = A[(5 + k - q) % 5];
    EXPECT_TRUE(vf::SAME_CYCLE(5, A, r)) << k;
    EXPECT_TRUE(vf::SAME_CYCLE(5, A, b)) << k;
  }
}

TEST(SegCross, CrossingAndParallelSegments) {
  const double A[3] = {0, 0, 0}, B[3] = {2, 2, 0}, C[3] = {0, 2, 0}, D[3] = {2, 0, 0};
  double X[3] = {9, 9, 9};
  EXPECT_EQ(vf::SEG_CROSS(A, B, C, D, X), 0);
  EXPECT_NEAR(X[0], 1.0, 1e-15);
  EXPECT_NEAR(X[1], 1.0, 1e-15);
  EXPECT_NEAR(X[2], 0.0, 1e-15);
  const double E[3] = {0, 1, 0}, F[3] = {2, 3, 0};
  double Y[3] = {9, 9, 9};
  EXPECT_EQ(vf::SEG_CROSS(A, B, E, F, Y), 1);
  EXPECT_EQ(Y[0], 9.0);
  const double G[3] = {5, 7, 0}, H[3] = {7, 5, 0};  // lines cross, segments do not
  EXPECT_EQ(vf::SEG_CROSS(A, B, G, H, Y), 1);
}

}  // namespace
}  // namespace velmorin_test

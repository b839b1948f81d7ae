// The basis matching of the checkpoint guess against a copy of the psi4
// molecule built here: in other axes, in a shuffled order, normalised as the
// integrals module normalises, with its overlap from this file's own
// integrals.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "modules/dolvask/fchk_guess.h"
#include "modules/dolvask/tests/fchk_fixture.h"
#include "runtime/format.h"

namespace karvo::dolvask {
namespace {

using namespace fchk_test;

FCHK_DATA read(const std::string& file, int nmo, int nbasis) {
  FCHK_DATA d;
  data::fixtures::TempDir dir;
  spit("in.fchk", fixture(file).text);
  FCHKMEM_MARKS marks;
  const Outcome o = run([&] { d = READ_FCHK("in.fchk", nmo, nbasis, marks); });
  EXPECT_EQ(o.code, -1) << o.out;
  return d;
}

TEST(FchkMatch, AxesStrings) {
  struct Case {
    const char* axes;
    std::array<int, 3> s;
  };
  const Case good[] = {{"XYZ", {1, 2, 3}},     {"YXZ", {2, 1, 3}},     {"+Y+X+Z", {2, 1, 3}}, {"-X-Y-Z", {-1, -2, -3}},
                       {"X-YZ", {1, -2, 3}},   {"-YXZ", {-2, 1, 3}},   {"ZXY", {3, 1, 2}},    {"Y-ZX", {2, -3, 1}},
                       {"XZY", {1, 3, 2}},     {"ZYX", {3, 2, 1}},     {" X Y Z", {1, 2, 3}}, {"XYZXYZ", {1, 2, 3}}};
  for (const Case& c : good) {
    SCOPED_TRACE(c.axes);
    std::array<int, 3> s{};
    const Outcome o = run([&] { s = AXES_SIGNS(c.axes); });
    EXPECT_EQ(o.code, -1) << o.out;
    EXPECT_EQ(s, c.s);
  }
  for (const char* bad : {"XXZ", "XY", "", "X-", "XYX", "ABC"}) {
    SCOPED_TRACE(bad);
    std::string six = bad;
    six.resize(6, ' ');
    const Outcome o = run([&] { AXES_SIGNS(bad); });
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, " PERMUTAZIONE " + six + " NON PERMESSA\n" + LATIN);
  }
}

TEST(FchkMatch, OrderTables) {
  const std::array<int, 20> xyz = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 14, 15, 18, 19, 17, 20};
  const std::array<int, 20> yxz = {1, 3, 2, 4, 6, 5, 7, 8, 10, 9, 12, 11, 13, 14, 16, 17, 19, 18, 15, 20};
  EXPECT_EQ(ORDTAB({1, 2, 3}), xyz);
  EXPECT_EQ(ORDTAB({2, 1, 3}), yxz);
  // Signs play no part in the order.
  EXPECT_EQ(ORDTAB({-2, 1, -3}), yxz);
}

// The converted orbitals are orthonormal in the copy's basis, whatever the
// axes and the order of the copy's functions: a wrong order, sign or norm
// of any function spoils that.
TEST(FchkMatch, OrbitalsOrthonormalInTheSuiteBasis) {
  struct Case {
    const char* file;
    const char* axes;
    std::array<int, 3> s;
  };
  const Case cases[] = {
      {"h2o_631gs.fchk", "XYZ", {1, 2, 3}},       {"h2o_631gs.fchk", "-X-Y-Z", {-1, -2, -3}},
      {"h2o_631gs_sp.fchk", "X-YZ", {1, -2, 3}},  {"h2o_spdf.fchk", "XYZ", {1, 2, 3}},
      {"h2o_spdf.fchk", "X-YZ", {1, -2, 3}},      {"h2o_spdf.fchk", "-X-Y-Z", {-1, -2, -3}},
      {"h2o_spdf.fchk", "ZX-Y", {3, 1, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.axes);
    const Text t = fixture(c.file);
    const Copy copy = make_copy(t, c.s);
    const int n = copy.nbasis();
    const FCHK_DATA d = read(c.file, n, n);
    std::vector<double> C(std::size_t(n) * std::size_t(n), 7.0);
    FCHKMEM_MARKS marks;
    const Outcome o = run([&] { MAPFCHK(d, copy.suite_basis(), c.axes, n, C.data(), marks); });
    ASSERT_EQ(o.code, -1) << o.out;
    EXPECT_EQ(o.out, "");
    EXPECT_LT(orthonormality_error(C, copy.S(), n, n), 1e-7);
  }
  // The same orbitals in the file's axes: the copy's overlap of the other
  // axes does not hold them.
  const Text t = fixture("h2o_spdf.fchk");
  const Copy copy = make_copy(t, {1, -2, 3});
  const int n = copy.nbasis();
  const FCHK_DATA d = read("h2o_spdf.fchk", n, n);
  FCHK_MAP map;
  FCHKMEM_MARKS marks;
  ASSERT_EQ(run([&] { map = MATCH_BASIS(d, copy.suite_basis(), "X-YZ", marks); }).code, -1);
  for (std::size_t f = 0; f < map.SIGN.size(); ++f) map.FACTOR[f] /= map.SIGN[f];
  std::vector<double> C(std::size_t(n) * std::size_t(n));
  GUESS_COEF(d, map, n, C.data(), n);
  EXPECT_GT(orthonormality_error(C, copy.S(), n, n), 1e-2);
}

// The bounds of the match: 0.001 bohr in the centre, 1e-6 in exponent and
// coefficient.
TEST(FchkMatch, FunctionWithoutPartner) {
  const Text t = fixture("h2o_631gs.fchk");
  const Copy copy = make_copy(t, {1, 2, 3});
  const SUITE_BASIS b = copy.suite_basis();
  const FCHK_DATA d0 = read("h2o_631gs.fchk", 19, 19);
  struct Case {
    const char* what;
    std::size_t shxyz, expo;  // which value moves (npos: none)
    double by;
    bool matches;
  };
  constexpr std::size_t none = std::size_t(-1);
  // Shell 9 is the first s shell of the third atom, fchk function 18,
  // primitives 20 to 22.
  const Case cases[] = {
      {"centre 0.0009", 3 * 8 + 1, none, 0.0009, true},
      {"centre 0.002", 3 * 8 + 1, none, 0.002, false},
      {"exponent 2e-6", none, 20, 2e-6, false},
      {"exponent 5e-7", none, 20, 5e-7, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FCHK_DATA d = d0;
    if (c.shxyz != none) d.SHXYZ[c.shxyz] += c.by;
    if (c.expo != none) d.EXPO[c.expo] += c.by;
    FCHKMEM_MARKS marks;
    const Outcome o = run([&] { MATCH_BASIS(d, b, "XYZ", marks); });
    if (c.matches) {
      EXPECT_EQ(o.code, -1) << o.out;
      continue;
    }
    std::string want = rt::ld("CORRISPONDENZA NON TROVATA PER CONTRATTA GAUSSIAN", 18);
    for (int k = 19; k < 22; ++k)
      want += rt::ff("(3X,5E15.8)", d.SHXYZ[24], d.SHXYZ[25], d.SHXYZ[26], d.EXPO[std::size_t(k)],
                     d.COEF[std::size_t(k)]);
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, want + LATIN);
  }
}

// Both hydrogens on one place: their functions find the same functions of
// the copy, and the report names each pair.
TEST(FchkMatch, TwoFunctionsOnOnePartner) {
  const Text t = fixture("h2o_631gs.fchk");
  const Copy copy = make_copy(t, {1, 2, 3});
  FCHK_DATA d = read("h2o_631gs.fchk", 19, 19);
  for (int i = 0; i < 3; ++i) d.SHXYZ[std::size_t(3 * 8 + i)] = d.SHXYZ[std::size_t(3 * 6 + i)];
  for (int i = 0; i < 3; ++i) d.SHXYZ[std::size_t(3 * 9 + i)] = d.SHXYZ[std::size_t(3 * 7 + i)];
  // The copy's s functions of the second atom, and of the third, by
  // exponent.
  auto where = [&](int centre, double alpha) {
    for (int i = 0; i < copy.nbasis(); ++i)
      if (copy.basis[std::size_t(i)].centre == centre && copy.basis[std::size_t(i)].prims[0].alpha == alpha) return i + 1;
    ADD_FAILURE();
    return 0;
  };
  const int b16 = where(2, 18.731137), b17 = where(2, 0.1612778), b18 = where(3, 18.731137), b19 = where(3, 0.1612778);
  const int64_t sum = 19 * 20 / 2 - b18 - b19 + b16 + b17;
  const std::string want = rt::ld("IMPOSSIBILE DETERMINARE GUESS INIZIALE", sum, 190) +
                           rt::ld(16, 1, 2, "-->", b16, 1) + rt::ld(18, 1, 3, "-->", b16, 1) +
                           rt::ld(17, 1, 2, "-->", b17, 1) + rt::ld(19, 1, 3, "-->", b17, 1) + LATIN;
  FCHKMEM_MARKS marks;
  const Outcome o = run([&] { MATCH_BASIS(d, copy.suite_basis(), "XYZ", marks); });
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out, want);
}

// Fewer orbitals kept than basis functions: the stored ones are converted,
// the rest of C is zero, and GAUMOS writes the stored ones only.
TEST(FchkMatch, FewerOrbitalsThanFunctions) {
  const Text t = fixture("h2o_631gs.fchk");
  const Copy copy = make_copy(t, {1, 2, 3});
  const int n = 19, nmo = 17;
  const FCHK_DATA full = read("h2o_631gs.fchk", n, n);
  FCHK_DATA d = full;
  d.EORB.resize(nmo);
  d.CG.resize(std::size_t(n) * nmo);
  FCHK_MAP map;
  FCHKMEM_MARKS marks;
  ASSERT_EQ(run([&] { map = MATCH_BASIS(d, copy.suite_basis(), "XYZ", marks); }).code, -1);
  std::vector<double> C(std::size_t(n) * n, 7.0), Cfull(std::size_t(n) * n);
  GUESS_COEF(d, map, nmo, C.data(), n);
  GUESS_COEF(full, map, n, Cfull.data(), n);
  for (std::size_t k = 0; k < std::size_t(n) * n; ++k)
    EXPECT_EQ(C[k], k < std::size_t(n) * nmo ? Cfull[k] : 0.0) << k;

  data::fixtures::TempDir dir;
  const std::vector<double> S = copy.S();
  {
    rt::UnitFile u = rt::UnitFile::open(11, rt::OpenStatus::Replace);
    WRMOGA(u, d.EORB.data(), C.data(), n, nmo, 10, S.data(), n);
    u.close();
  }
  rt::UnitFile u = rt::UnitFile::open(11, rt::OpenStatus::Old);
  rt::RecordReader r;
  int records = 0, orbitals = 0;
  while (u.try_read(r)) {
    if (records < nmo && r.remaining() == 8 + 8 + 8 * std::size_t(n)) ++orbitals;
    ++records;
  }
  EXPECT_EQ(orbitals, nmo);
  EXPECT_EQ(records, nmo + 2 * n);
}

TEST(FchkMatch, CountCheck) {
  const FCHK_DATA d = read("h2o_spdf.fchk", 35, 35);
  EXPECT_EQ(run([&] { FCHK_COUNTS(d, 62, 35); }).code, -1);
  const Outcome o = run([&] { FCHK_COUNTS(d, 61, 35); });
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.out,
            "NUMERO PRIMITIVE GAUSSIAN     62\nNUMERO PRIMITIVE KARVO        61\n"
            "NUMERO CONTRATTE GAUSSIAN     35\nNUMERO CONTRATTE KARVO        35\n"
            " IL GUESS INIZIALE NON PUO' ESSERE DETERMINATO\n" +
                std::string(LATIN));
}

}  // namespace
}  // namespace karvo::dolvask

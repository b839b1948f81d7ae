/*
 * Runs LEGMOL, LEGSIME and LEGMOS on small molecule and orbital files that the tests write into a
 * scratch directory, and compares the tables, or the text of a stop, with values known beforehand.
 * The three share unit 3: LEGMOS goes on from the record where LEGSIME ends, so the calls keep
 * that order, and it also takes LEGMOL's counts. The packed-matrix helpers are tested on arrays in
 * memory.
 */
#include "modules/brentax/chfio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "modules/brentax/tests/fort3_writer.h"
#include "runtime/stop.h"
#include "testsupport/capture_stop.h"

namespace karvo::brentax {
namespace {

using namespace testing;

// Three s functions on three atoms; the section as given.
MolFile three_functions(const SymSection& s) {
  MolFile m;
  m.atoms = {{"A", 0, 0, 0, 1}, {"B", 1, 0, 0, 1}, {"C", 0, 1, 0, 1}};
  m.prims = {{0, 0, 0, 1.0, 1.0}, {1, 0, 0, 1.0, 1.0}, {0, 1, 0, 1.0, 1.0}};
  m.basis = {{1, 1, 1, 1}, {2, 1, 2, 2}, {3, 1, 3, 3}};
  m.sym = s;
  m.NMOTOT = 3;
  m.NOCC = 1;
  return m;
}

// Two operations, combination images at (function 2, operation 1) and
// (function 1, operation 2).
SymSection with_combinations() {
  SymSection s;
  s.INVOP = {1, 2};
  s.R = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {-1, 0, 0, 0, -1, 0, 0, 0, 1}};
  s.DETSGN = {1, 1};
  // A row belongs to a function, a column to an operation. A 0 marks an image that is a
  // combination; function 3 goes to itself under operation 1 and to minus itself under operation
  // 2.
  s.BFMAP = {{1, 0}, {0, 2}, {3, -3}};
  s.NCOMB_GEN = 1;
  // Pairs follow the zeros of BFMAP operation by operation: the first belongs to function 2 under
  // operation 1, the second to function 1 under operation 2. PAIRS_GEN repeats the second.
  s.PAIRS = {{1, 1}, {2, 2}};
  s.PAIRS_GEN = {{2, 2}};
  s.LISTS = {{1, 3}, {2, 3}};
  s.COEFS = {{0.6, 0.8}, {0.8, -0.6}};
  return s;
}

template <class F>
karvo::test::StopOutcome stopped(F&& f) {
  return karvo::test::capture_stop(f);
}

TEST(Legmol, CountsWithAndWithoutCombinations) {
  ScratchDir dir("chfio");
  struct Case {
    SymSection sym;
    int k1, k2, k3, k4;
    int64_t ki, kr;
  };
  // K1 to K4 follow the section's count record: 2 pairs, 1 generator pair, 2 lists, 2 coefficient
  // sets. Lists and sets have two entries each, so KI and KR are 2 + 2 = 4.
  const Case cases[] = {{c1_section(3), 0, 0, 0, 0, 0, 0}, {with_combinations(), 2, 1, 2, 2, 4, 4}};
  for (const Case& c : cases) {
    write_fort3(three_functions(c.sym));
    rt::UnitFile u3 = rt::UnitFile::open(3, rt::OpenStatus::Old);
    MOLCOUNTS m;
    LEGMOL(u3, m);
    EXPECT_EQ(m.GRP, "C1  ");
    EXPECT_EQ(m.NSYMOP, c.sym.nops());
    EXPECT_EQ(m.NBASIS, 3);
    EXPECT_EQ(m.NMOTOT, 3);
    EXPECT_EQ(m.NOCC, 1);
    EXPECT_EQ(m.K1, c.k1);
    EXPECT_EQ(m.K2, c.k2);
    EXPECT_EQ(m.K3, c.k3);
    EXPECT_EQ(m.K4, c.k4);
    EXPECT_EQ(m.KI, c.ki);
    EXPECT_EQ(m.KR, c.kr);
    EXPECT_EQ(m.NBLK, 1);
    EXPECT_EQ(m.BLKLAB, std::vector<std::string>{"A   "});
  }
}

TEST(Legsime, RenumbersCombinationsOperationFirstAndResolvesThem) {
  ScratchDir dir("chfio");
  write_fort3(three_functions(with_combinations()));
  rt::UnitFile u3 = rt::UnitFile::open(3, rt::OpenStatus::Old);
  frame::MOLSYM s;
  SYMTABLES t;
  // LEGSIME gets a unit just opened here, but in the LEGMOS tests it comes after LEGMOL on the
  // same unit; it has to find the section from both positions.
  LEGSIME(u3, s, t);
  // Numbering function by function would swap these two values, and each image would then resolve
  // to the other's coefficients.
  EXPECT_EQ(t.img(1, 0), 8193);
  EXPECT_EQ(t.img(0, 1), 8194);
  EXPECT_EQ(t.img(2, 1), -3);
  EXPECT_EQ(t.FOFF, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(t.COFF, (std::vector<int32_t>{0, 2}));
  EXPECT_EQ(t.CCNT, (std::vector<int32_t>{2, 2}));
  // The lists are joined end to end and keep the file's numbering from 1, while terms() hands out
  // indices from 0: functions 1 and 3 of the first list arrive as (0, 0.6) and (2, 0.8).
  EXPECT_EQ(t.SYMI, (std::vector<int32_t>{1, 3, 2, 3}));
  EXPECT_EQ(t.OPLIST, (std::vector<int32_t>{1, 2}));
  std::vector<std::pair<int, double>> got;
  auto collect = [&](int f, double c) { got.emplace_back(f, c); };
  t.terms(t.img(1, 0), false, collect);
  EXPECT_EQ(got, (std::vector<std::pair<int, double>>{{0, 0.6}, {2, 0.8}}));
  got.clear();
  t.terms(t.img(0, 1), false, collect);
  EXPECT_EQ(got, (std::vector<std::pair<int, double>>{{1, 0.8}, {2, -0.6}}));
  got.clear();
  t.terms(t.img(0, 1), true, collect);  // the generator's own description
  EXPECT_EQ(got, (std::vector<std::pair<int, double>>{{1, 0.8}, {2, -0.6}}));
  got.clear();
  t.terms(t.img(2, 1), false, collect);
  EXPECT_EQ(got, (std::vector<std::pair<int, double>>{{2, -1.0}}));
  // LEGMOS goes on where the section ends: the orbital-count record.
  rt::RecordReader r = u3.read();
  EXPECT_EQ(r.i4(), 3);
}

TEST(Legsime, WithoutCombinationsLeavesTheTablesEmpty) {
  ScratchDir dir("chfio");
  write_fort3(three_functions(c1_section(3)));
  rt::UnitFile u3 = rt::UnitFile::open(3, rt::OpenStatus::Old);
  frame::MOLSYM s;
  SYMTABLES t;
  LEGSIME(u3, s, t);
  EXPECT_EQ(t.IMG, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_TRUE(t.PAIRO.empty() && t.PAIRD.empty() && t.FOFF.empty() && t.SYMI.empty() && t.COFF.empty() &&
              t.CCNT.empty() && t.SYMR.empty());
}

// One layout of symmetry blocks with the results expected from LEGMOS. For an occupied orbital,
// occspe is its block, occrow the sub-block within that block and occnum its number within the
// sub-block, each counted from 1.
struct MosCase {
  const char* what;
  std::vector<std::string> irlab;
  std::vector<int32_t> irdim, blocksize, nsub;
  std::vector<std::string> labels;
  std::vector<int> rows;  // C0 row of each MO record
  std::vector<int32_t> occnum, occspe, occrow;
};

TEST(Legmos, OccupiedFirstInFileOrderWithTheirLabels) {
  // Both cases have sub-blocks of 2 and 1 orbitals, so the third MO record is alone in the second
  // one. As the second occupied orbital it takes row 1 and pushes the virtual record before it to
  // row 2. Its label is orbital 1 of block 2 in the first case, and orbital 1 of sub-block 2 of
  // block 1 in the second.
  const MosCase cases[] = {
      {"two blocks", {"A1  ", "B2  "}, {1, 1}, {2, 1}, {2, 1}, {"OCCUPATO", "VIRTUALE", "OCCUPATO"}, {0, 2, 1},
       {1, 1}, {1, 2}, {1, 1}},
      {"one block of two sub-blocks", {"E   "}, {2}, {2, 1}, {2, 1}, {"OCCUPATO", "VIRTUALE", "OCCUPATO"},
       {0, 2, 1}, {1, 1}, {1, 1}, {1, 2}},
  };
  for (const MosCase& c : cases) {
    // Declared first in the pass and so destroyed last, after the unit objects opened in it.
    ScratchDir dir("chfio");
    SymSection s = c1_section(3);
    s.IRLAB = c.irlab;
    s.IRDIM = c.irdim;
    s.BLOCKSIZE = c.blocksize;
    MolFile m = three_functions(s);
    m.NOCC = 2;
    m.NSUB = c.nsub;
    write_fort3(m);
    std::vector<MoRec> mos;
    for (int k = 0; k < 3; ++k) mos.push_back({-1.0 + k, c.labels[std::size_t(k)], {1.0 + k, 2.0 + k, 3.0 + k}});
    write_fort11(mos);
    rt::UnitFile u3 = rt::UnitFile::open(3, rt::OpenStatus::Old);
    rt::UnitFile u11 = rt::UnitFile::open(11, rt::OpenStatus::Old);
    rt::UnitFile prop = rt::UnitFile::open(27, rt::OpenStatus::Replace);
    MOLCOUNTS cnt;
    LEGMOL(u3, cnt);
    frame::MOLSYM sym;
    SYMTABLES t;
    LEGSIME(u3, sym, t);
    std::vector<double> C0(9), EPS(3), V(3);
    std::vector<int32_t> W;
    OCCTABLES occ;
    LEGMOS(u3, u11, prop, cnt, C0, EPS, V, W, 1, occ);
    EXPECT_EQ(W, c.nsub) << c.what;
    for (int k = 0; k < 3; ++k) {
      const int row = c.rows[std::size_t(k)];
      EXPECT_EQ(EPS[std::size_t(row)], -1.0 + k) << c.what;
      // The orbital row runs fastest in C0: record k = 1 lands in row 2, so its coefficient for mu
      // = 1 is C0[1 * 3 + 2] = 3.0.
      for (int mu = 0; mu < 3; ++mu) EXPECT_EQ(C0[std::size_t(mu) * 3 + std::size_t(row)], 1.0 + k + mu) << c.what;
    }
    for (int o = 0; o < 2; ++o) {
      EXPECT_EQ(occ.OCCNUM[std::size_t(o)], c.occnum[std::size_t(o)]) << c.what;
      EXPECT_EQ(occ.OCCSPE[std::size_t(o)], c.occspe[std::size_t(o)]) << c.what;
      EXPECT_EQ(occ.OCCROW[std::size_t(o)], c.occrow[std::size_t(o)]) << c.what;
    }
  }
}

// The propagator records against the formula, and a unit that receives none
// is still rewound.
TEST(Legmos, PropagatorRecords) {
  ScratchDir dir("chfio");
  MolFile m = three_functions(c1_section(3));
  m.NOCC = 1;
  write_fort3(m);
  // Orbital 0 is the occupied one, and only its energy enters the formula. For mu = nu = 0 the sum
  // is 0.5625 / -1.25 + 0.0625 / -2 = -0.48125.
  const std::vector<std::vector<double>> c = {{0.5, 0.25, -0.125}, {0.75, -0.5, 0.25}, {-0.25, 0.375, 1.0}};
  const double e[3] = {-0.75, 0.5, 1.25};
  write_fort11({{e[0], "OCCUPATO", c[0]}, {e[1], "VIRTUALE", c[1]}, {e[2], "VIRTUALE", c[2]}});
  for (int precalc : {0, 1}) {
    rt::UnitFile u3 = rt::UnitFile::open(3, rt::OpenStatus::Old);
    rt::UnitFile u11 = rt::UnitFile::open(11, rt::OpenStatus::Old);
    rt::UnitFile prop = rt::UnitFile::open(27, rt::OpenStatus::Replace);
    // A 4-byte record at the front makes the position visible. With precalc 0 the 8-byte first row
    // has to replace it; with precalc 1 it must still be there, and is read only if LEGMOS has
    // rewound the unit.
    rt::RecordWriter junk;
    junk.i4(77);
    prop.write(junk);
    MOLCOUNTS cnt;
    LEGMOL(u3, cnt);
    frame::MOLSYM sym;
    SYMTABLES t;
    LEGSIME(u3, sym, t);
    std::vector<double> C0(9), EPS(3), V(3);
    std::vector<int32_t> W;
    OCCTABLES occ;
    LEGMOS(u3, u11, prop, cnt, C0, EPS, V, W, precalc, occ);
    if (precalc == 1) {
      EXPECT_EQ(prop.read().i4(), 77);  // rewound, nothing written
      continue;
    }
    prop.rewind();
    for (int mu = 0; mu < 3; ++mu) {
      rt::RecordReader r = prop.read();
      ASSERT_EQ(r.size(), 8 * std::size_t(mu + 1));
      for (int nu = 0; nu <= mu; ++nu) {
        const double k = c[1][std::size_t(mu)] * c[1][std::size_t(nu)] / (e[0] - e[1]) +
                         c[2][std::size_t(mu)] * c[2][std::size_t(nu)] / (e[0] - e[2]);
        EXPECT_NEAR(r.r8(), k, 1e-15);
      }
    }
    rt::RecordReader extra;
    EXPECT_FALSE(prop.try_read(extra));
  }
}

TEST(Legmos, RefusesFilesThatDisagreeWithTheirCounts) {
  struct Case {
    const char* what;
    int nocc;
    std::vector<std::string> labels;
    bool counts;
    std::string message;
  };
  // With NOCC 2 of 3 orbitals there is room for one virtual, so the second VIRTUALE is one too
  // many. The last two cases stop in LEGMOL, before fort.11 is read.
  const Case cases[] = {
      {"too many occupied", 1, {"OCCUPATO", "OCCUPATO", "VIRTUALE"}, true, " LEGMOS: PIU' ORBITALI OCCUPATI DI NOCC"},
      {"too few occupied", 2, {"OCCUPATO", "VIRTUALE", "VIRTUALE"}, true, " LEGMOS: PIU' ORBITALI VIRTUALI"},
      {"no orbital counts", 1, {"OCCUPATO", "VIRTUALE", "VIRTUALE"}, false,
       " LEGMOL: MANCA IL RECORD DEI CONTEGGI DEGLI ORBITALI"},
      {"more orbitals than functions", 1, {}, true, " LEGMOL: CONTEGGI DEGLI ORBITALI NON VALIDI"},
  };
  for (const Case& c : cases) {
    ScratchDir dir("chfio");
    MolFile m = three_functions(c1_section(3));
    m.NOCC = c.nocc;
    m.mo_counts = c.counts;
    // An empty label list marks the case that breaks the counts themselves: 4 orbitals on 3
    // functions.
    if (c.labels.empty()) m.NMOTOT = 4;
    write_fort3(m);
    std::vector<MoRec> mos;
    for (const auto& l : c.labels) mos.push_back({0.0, l, {1.0, 0.0, 0.0}});
    write_fort11(mos);
    auto [code, text] = stopped([&] {
      rt::UnitFile u3 = rt::UnitFile::open(3, rt::OpenStatus::Old);
      rt::UnitFile u11 = rt::UnitFile::open(11, rt::OpenStatus::Old);
      rt::UnitFile prop = rt::UnitFile::open(27, rt::OpenStatus::Replace);
      MOLCOUNTS cnt;
      LEGMOL(u3, cnt);
      frame::MOLSYM sym;
      SYMTABLES t;
      LEGSIME(u3, sym, t);
      std::vector<double> C0(9), EPS(3), V(3);
      std::vector<int32_t> W;
      OCCTABLES occ;
      LEGMOS(u3, u11, prop, cnt, C0, EPS, V, W, 1, occ);
    });
    EXPECT_EQ(code, 1) << c.what;
    EXPECT_NE(text.find(c.message), std::string::npos) << c.what << "\n" << text;
    EXPECT_NE(text.find("MISER, MISER!"), std::string::npos) << c.what;
  }
}

TEST(Legmol, RefusesMoreOccupiedOrbitalsThanTheTablesHold) {
  ScratchDir dir("chfio");
  MolFile m = three_functions(c1_section(3));
  // Refused before the other counts are compared.
  m.NOCC = MAXOCC + 1;
  m.NMOTOT = MAXOCC + 1;
  write_fort3(m);
  auto [code, text] = stopped([&] {
    rt::UnitFile u3 = rt::UnitFile::open(3, rt::OpenStatus::Old);
    MOLCOUNTS cnt;
    LEGMOL(u3, cnt);
  });
  EXPECT_EQ(code, 1);
  // The text spells out the limit and the limit plus one, so a change of MAXOCC has to be followed
  // here.
  EXPECT_NE(text.find(" LEGMOL: NO. ORBITALI OCCUPATI 4097 > MAX. CONSENTITO 4096"), std::string::npos) << text;
}

TEST(Packed, TraceOfProductAndIndex) {
  const std::vector<double> X = {2.0, 3.0, 5.0}, Y = {7.0, 11.0, 13.0};
  // Packed lower triangle: (1,1), (2,1), (2,2). The off-diagonal product counts twice, for the
  // mirrored element: 14 + 66 + 65 = 145.
  EXPECT_EQ(TRPRO(X, Y, 2), 2.0 * 7.0 + 2 * 3.0 * 11.0 + 5.0 * 13.0);
  std::vector<int32_t> idx(5);
  SETIDX(idx, 5);
  // Entry i is i(i + 1)/2, the start of row i in packed storage; element (3, 1), counted from 0,
  // is at 6 + 1 = 7.
  EXPECT_EQ(idx, (std::vector<int32_t>{0, 1, 3, 6, 10}));
}

// The layout of the format (/,1X,I4,1X,6F12.6,/,1(6X,6F12.6)) as gfortran
// writes it (checked with gfortran 12).
TEST(Packed, PrinterWrapsRowsAfterSixValues) {
  // Seven is the least order with a value left over after six. Each value names its place, row 7
  // column 3 being 7.03, so a misplaced one shows in the text.
  const int n = 7;
  std::vector<double> X;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j) X.push_back(i + 0.01 * j);
  std::vector<int32_t> idx(n);
  SETIDX(idx, n);
  ::testing::internal::CaptureStdout();
  STAMTR(X, n, idx);
  const std::string text = ::testing::internal::GetCapturedStdout();
  std::string expect;
  auto f = [](double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%12.6f", v);
    return std::string(b);
  };
  for (int i = 1; i <= n; ++i) {
    char b[16];
    std::snprintf(b, sizeof b, " %4d ", i);
    expect += "\n" + std::string(b);
    for (int j = 1; j <= std::min(i, 6); ++j) expect += f(i + 0.01 * j);
    expect += "\n";
    // As gfortran: a row of exactly six values still meets the slash.
    if (i == 6) expect += "\n";
    // Row 7 has a single value left over; a larger n would need a loop here.
    if (i > 6) expect += "      " + f(i + 0.07) + "\n";
  }
  EXPECT_EQ(text, expect);
}

}  // namespace
}  // namespace karvo::brentax

// TESKARO end to end: the integral file as the module programs read it
// (through the frame's reader), against psi4, against the C1 run of the same
// molecule, and across MAXREC, RESTART and BIFILES.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "integrals_test_util.h"
#include "modules/frame/intfile.h"
#include "runtime/format.h"
#include "teskaro_test_util.h"

using namespace teskaro_test;
namespace ti = karvo::teskaro::testing_int;

namespace {

std::string deck(const std::string& options, const std::string& group, const std::string& molecule) {
  return "PROVA\n" + (options.empty() ? "" : options + "\n") + "\n" + group + "\n" + molecule + "\n";
}

bool stopped(const RunResult& r) {
  return r.status == 1 && r.out.size() >= kLatin.size() &&
         r.out.compare(r.out.size() - kLatin.size(), kLatin.size(), kLatin) == 0;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

int64_t pairno(int a, int b) { return a >= b ? int64_t(a) * (a - 1) / 2 + b : int64_t(b) * (b - 1) / 2 + a; }

// (ij|kl) with any order of the four numbers, as one key.
uint64_t quartet_key(int i, int j, int k, int l) {
  int64_t p = pairno(i, j), q = pairno(k, l);
  if (p < q) std::swap(p, q);
  return uint64_t(p) << 32 | uint64_t(q);
}

struct OneEntry {
  int i, j, code;  // i >= j
  double v;
};

// What the file holds, read through the frame's reader.
struct Ints {
  std::vector<OneEntry> one[3];
  std::vector<int> one_records[3];  // NUM of each record
  struct Two {
    int32_t l1, l2;
    double v;
  };
  std::vector<Two> two;
  int records = 0;
  bool complete = false;
};

// The pieces of an integral file in a run directory: fort.4, or fort.61 ..
// The number of two-electron records is taken from the files themselves, so
// that a file without end entry can be read to its last record.
Ints read_ints(const Dir& d, int bifiles, int nbasis) {
  std::vector<std::unique_ptr<rt::UnitFile>> units;
  std::vector<rt::UnitFile*> p;
  for (int k = 0; k < bifiles; ++k) {
    const int u = fr::INT_UNIT(bifiles, k);
    units.push_back(std::make_unique<rt::UnitFile>(
        rt::UnitFile::open(u, d.file("fort." + std::to_string(u)), rt::OpenStatus::Old)));
    p.push_back(units.back().get());
  }
  // Records per piece, for the count of two-electron records.
  int64_t total = 0;
  for (auto& u : units) {
    rt::RecordReader r;
    while (u->try_read(r)) ++total;
    u->rewind();
  }
  fr::INTEGRAL_FILE f(p, nbasis);
  Ints out;
  auto rec = std::make_unique<fr::ONE_RECORD>();
  f.rewind();
  for (int b = 0; b < 3; ++b) {
    bool last;
    do {
      last = f.read_one(*rec);
      --total;
      out.one_records[b].push_back(rec->NUM);
      for (int k = 0; k < rec->NUM; ++k) {
        const int32_t lab = rec->LAB[std::size_t(k)];
        out.one[b].push_back({fr::LABEL_HI(lab), fr::LABEL_LO(lab), lab & 3, rec->VAL[std::size_t(k)]});
      }
    } while (!last);
  }
  auto two = std::make_unique<fr::TWO_RECORD>();
  f.begin_two();
  for (; total > 0; --total) {
    const int n = f.read_two(*two);
    ++out.records;
    for (int m = 0; m < n; ++m)
      out.two.push_back({two->LAB[2 * std::size_t(m)], two->LAB[2 * std::size_t(m) + 1], two->VAL[std::size_t(m)]});
    if (two->END) {
      out.complete = true;
      break;
    }
  }
  return out;
}

// The raw payloads of the records of one file.
std::vector<std::string> records_of(const std::string& path, int unit) {
  rt::UnitFile u = rt::UnitFile::open(unit, path, rt::OpenStatus::Old);
  std::vector<std::string> recs;
  rt::RecordReader r;
  while (u.try_read(r)) recs.push_back(r.chars(r.size()));
  return recs;
}

std::string stat_lines(int64_t unique, int64_t kept, int64_t records, bool complete) {
  return "\n NUMERO INTEGRALI UNICI=" + karvo::rt::fmt_i(unique, 15) + " \n NO. INTEGRALI > CUTOFF=" +
         karvo::rt::fmt_i(kept, 15) + " \n SCRITTI IN" + karvo::rt::fmt_i(records, 10) + " RECORDS. " +
         (complete ? "CALCOLO --> COMPLETO" : "CALCOLO NON COMPLETO") + "\n";
}

// Overlap of a normalised contraction with itself, by type code.
double self_overlap(int type) {
  if (type >= 8 && type <= 10) return 1.0 / 3.0;
  if (type >= 14 && type <= 19) return 1.0 / 5.0;
  if (type == 20) return 1.0 / 15.0;
  return 1.0;
}

const char* kWater =
    "O1 0 0 0\nPOPLE STO-3G\nH1 0 1.43 -1.1\nPOPLE STO-3G\nH2 0 -1.43 -1.1\nPOPLE STO-3G\n";
const char* kEthyleneC1 =
    "C1 0 0 1.26\nPOPLE 6-31G*\nC2 0 0 -1.26\nPOPLE 6-31G*\nH1 0 1.74 2.33\nPOPLE 6-31G*\n"
    "H2 0 -1.74 2.33\nPOPLE 6-31G*\nH3 0 1.74 -2.33\nPOPLE 6-31G*\nH4 0 -1.74 -2.33\nPOPLE 6-31G*\n";
const char* kEthyleneD2h = "C1 0 0 1.26\nPOPLE 6-31G*\nH1 0 1.74 2.33\nPOPLE 6-31G*\n";

// ---------------------------------------------------------------------------
// Group C1: every pair and every quartet of the loop order.

struct C1Case {
  const char* what;
  const char* molecule;
  int nbasis;
};

const C1Case kC1[] = {
    {"one s function", "H1 0 0 0\nS 1\n1\n", 1},
    {"water STO-3G", kWater, 7},
    {"ethylene 6-31G*: several records", kEthyleneC1, 50},
};

class C1Counts : public ::testing::TestWithParam<C1Case> {};

TEST_P(C1Counts, EveryPairAndQuartetOnce) {
  const C1Case& c = GetParam();
  Dir d;
  const RunResult r = d.run(deck("", "C1", c.molecule));
  ASSERT_EQ(r.status, 0) << r.out;
  Fort3 m;
  m.load(d.file("fort.3"));
  const int n = m.head.NBASIS;
  ASSERT_EQ(n, c.nbasis);
  const Ints f = read_ints(d, 1, n);
  const int64_t npair = int64_t(n) * (n + 1) / 2;

  const char* heads[3] = {"\n INTEGRALI MONOELETTRONICI DI OVERLAP\n",
                          "\n INTEGRALI MONOELETTRONICI DI ENERGIA CINETICA\n",
                          "\n INTEGRALI MONOELETTRONICI DI ENERGIA POTENZIALE ELETTRONE NUCLEI\n"};
  const std::string counts = "\n NUMERO INTEGRALI UNICI=" + karvo::rt::fmt_i(npair, 10) +
                             "\n NUMERO INTEGRALI <> 0 =" + karvo::rt::fmt_i(npair, 10) + "\n";
  for (int b = 0; b < 3; ++b) {
    EXPECT_TRUE(contains(r.out, heads[b] + counts)) << r.out;
    ASSERT_EQ(int64_t(f.one[b].size()), npair);
    const auto& recs = f.one_records[b];
    EXPECT_EQ(int64_t(recs.size()), (npair + 4095) / 4096);
    for (std::size_t k = 0; k + 1 < recs.size(); ++k) EXPECT_EQ(recs[k], 4096);
    std::size_t t = 0;
    for (int i = 1; i <= n; ++i)
      for (int j = 1; j <= i; ++j, ++t) {
        const OneEntry& e = f.one[b][t];
        ASSERT_TRUE(e.i == i && e.j == j && e.code == 0) << b << " " << t;
        if (b == 0 && i == j) {
          EXPECT_NEAR(e.v, self_overlap(m.funcs[std::size_t(i - 1)].type), 1e-12);
        }
      }
  }

  // The quartets in loop order, each at most once; none of them is dropped
  // by symmetry, so all that is missing is below the cut-off.
  const int64_t unique = npair * (npair + 1) / 2;
  ASSERT_TRUE(f.complete);
  EXPECT_TRUE(contains(r.out, "\n INTEGRALI BIELETTRONICI\n" +
                                  stat_lines(unique, int64_t(f.two.size()), f.records, true)))
      << r.out;
  EXPECT_EQ(f.records, int(f.two.size() / 4096) + 1);
  std::pair<int64_t, int64_t> prev{0, 0};
  for (const auto& e : f.two) {
    const int i = fr::LABEL_HI(e.l1), j = fr::LABEL_LO(e.l1), k = fr::LABEL_HI(e.l2), l = fr::LABEL_LO(e.l2);
    ASSERT_TRUE(e.l1 % 4 == 0 && e.l2 % 4 == 0 && k <= i && (k < i || l <= j));
    // Loop order: i, then j, then k, then l.
    const std::pair<int64_t, int64_t> cur{pairno(i, j), int64_t(k) * 8192 + l};
    ASSERT_LT(prev, cur);
    prev = cur;
    EXPECT_GE(std::fabs(e.v), 1e-11);
  }
}

INSTANTIATE_TEST_SUITE_P(Teskaro, C1Counts, ::testing::ValuesIn(kC1));

// One normalised s function of exponent 1 on a proton: S = 1, T = 3/2,
// V = -2 sqrt(2/pi), (11|11) = 2/sqrt(pi); three one-entry blocks, then one
// record with the integral and the end entry.
TEST(TeskaroIntegralFile, OneFunctionHasItsAnalyticValues) {
  Dir d;
  ASSERT_EQ(d.run(deck("", "C1", "H1 0 0 0\nS 1\n1\n")).status, 0);
  const Ints f = read_ints(d, 1, 1);
  const double expect[3] = {1.0, 1.5, -2.0 * std::sqrt(2.0 / M_PI)};
  for (int b = 0; b < 3; ++b) {
    ASSERT_EQ(f.one_records[b], std::vector<int>{1});
    EXPECT_NEAR(f.one[b][0].v, expect[b], 1e-13);
  }
  ASSERT_EQ(f.two.size(), 1u);
  EXPECT_EQ(f.two[0].l1, fr::INT_LABEL(1, 1));
  EXPECT_EQ(f.two[0].l2, fr::INT_LABEL(1, 1));
  EXPECT_NEAR(f.two[0].v, 2.0 / std::sqrt(M_PI), 1e-13);
  EXPECT_TRUE(f.complete);
  EXPECT_EQ(f.records, 1);
}

// ---------------------------------------------------------------------------
// The basis of the kernel tests, run through TESKARO in C1: the file agrees
// with psi4 (tests/data, gen_integrals_ref.py).

std::string test_basis_deck() {
  const auto rows = ti::read_words("integrals_basis.txt");
  const char* names[] = {"", "C1", "O2", "H3"};
  std::string mol;
  for (std::size_t k = 0; k < rows.size();) {
    const auto& w = rows[k];
    if (w[0] == "C") {
      mol += std::string(names[std::stoi(w[1])]) + " " + w[3] + " " + w[4] + " " + w[5] + "\n";
      // Its shells follow in the file's order.
      const std::string c = w[1];
      for (std::size_t s = 0; s < rows.size();) {
        if (rows[s][0] == "S") {
          const int np = std::stoi(rows[s][3]);
          if (rows[s][1] == c) {
            std::string kind = rows[s][2];
            kind[0] = char(std::toupper(kind[0]));
            mol += kind + " " + rows[s][3] + "\n";
            for (int p = 1; p <= np; ++p) mol += rows[s + p][0] + " " + rows[s + p][1] + "\n";
          }
          s += 1 + np;
        } else {
          ++s;
        }
      }
    }
    k += w[0] == "S" ? 1 + std::stoi(w[3]) : 1;
  }
  return deck("", "C1", mol);
}

TEST(TeskaroIntegralFile, AgreesWithPsi4) {
  Dir d;
  const RunResult r = d.run(test_basis_deck());
  ASSERT_EQ(r.status, 0) << r.out;
  const ti::TestBasis tb = ti::load_basis();
  Fort3 m;
  m.load(d.file("fort.3"));
  const int n = m.head.NBASIS;
  ASSERT_EQ(n, int(tb.fn.size()));
  for (int k = 1; k <= n; ++k) {
    ASSERT_EQ(m.funcs[std::size_t(k - 1)].type, tb.f(k).type) << k;
    ASSERT_EQ(m.funcs[std::size_t(k - 1)].centre, tb.f(k).centre) << k;
  }
  const Ints f = read_ints(d, 1, n);

  // One-electron: every pair, S T V.
  const auto one = ti::read_words("integrals_onee_ref.txt");
  ASSERT_EQ(int64_t(one.size()), int64_t(n) * (n + 1) / 2);
  std::map<std::pair<int, int>, std::size_t> at;
  for (std::size_t t = 0; t < f.one[0].size(); ++t) at[{f.one[0][t].i, f.one[0][t].j}] = t;
  for (const auto& w : one) {
    const int i = std::stoi(w[0]), j = std::stoi(w[1]);
    const auto it = at.find({i, j});
    ASSERT_NE(it, at.end()) << i << " " << j;
    for (int b = 0; b < 3; ++b)
      EXPECT_NEAR(f.one[b][it->second].v, std::stod(w[2 + std::size_t(b)]), 1e-12) << b << ": " << i << " " << j;
  }

  // Two-electron: the file's value of every reference quartet.  The Boys
  // grid limits the agreement (see integrals_twoe_test.cpp): 5e-9 relative
  // plus 2e-9 of the Schwarz bound, taken from the file's own (ij|ij).
  std::unordered_map<uint64_t, double> two;
  for (const auto& e : f.two)
    two[quartet_key(fr::LABEL_HI(e.l1), fr::LABEL_LO(e.l1), fr::LABEL_HI(e.l2), fr::LABEL_LO(e.l2))] = e.v;
  auto get = [&](int i, int j, int k, int l) {
    const auto it = two.find(quartet_key(i, j, k, l));
    return it == two.end() ? 0.0 : it->second;
  };
  const auto refs = ti::read_words("integrals_twoe_ref.txt");
  ASSERT_GT(refs.size(), 4000u);
  int found = 0, large = 0;
  for (const auto& w : refs) {
    const int i = std::stoi(w[0]), j = std::stoi(w[1]), k = std::stoi(w[2]), l = std::stoi(w[3]);
    const double ref = std::stod(w[4]);
    const double s = std::sqrt(std::fabs(get(i, j, i, j) * get(k, l, k, l)));
    const double v = get(i, j, k, l);
    if (std::fabs(ref) > 1e-10) {
      ++large;
      found += two.count(quartet_key(i, j, k, l)) != 0;
    }
    EXPECT_LE(std::fabs(v - ref), 1e-11 + 5e-9 * std::fabs(ref) + 2e-9 * s) << i << " " << j << " " << k << " " << l;
  }
  EXPECT_EQ(found, large);
  EXPECT_GT(large, 2000);
}

// ---------------------------------------------------------------------------
// A symmetric run, expanded over the operations with the images of its
// functions (signed functions or combinations, from the symmetry section of
// fort.3), gives back the C1 run of the same molecule: each stored value is
// the integral divided by its weight, the number of operations that leave
// its quartet of representatives in place.

// The function of the C1 run that is function f of the symmetric run: the
// same centre position, type and primitives.
std::vector<int> match_functions(const Fort3& sym, const Fort3& c1) {
  auto key = [](const Fort3& m, int f) {
    const Func& fn = m.funcs[std::size_t(f - 1)];
    const Centre& c = m.centres[std::size_t(fn.centre - 1)];
    std::ostringstream s;
    s << std::llround(c.x * 1e6) + 0 << " " << std::llround(c.y * 1e6) + 0 << " " << std::llround(c.z * 1e6) + 0
      << " " << fn.type;
    for (int p = fn.first; p <= fn.last; ++p) s << " " << m.prims[std::size_t(p - 1)].a;
    return s.str();
  };
  std::map<std::string, int> in_c1;
  for (int f = 1; f <= c1.head.NBASIS; ++f) in_c1[key(c1, f)] = f;
  std::vector<int> map(std::size_t(sym.head.NBASIS) + 1, 0);
  for (int f = 1; f <= sym.head.NBASIS; ++f) {
    const auto it = in_c1.find(key(sym, f));
    if (it != in_c1.end()) map[std::size_t(f)] = it->second;
  }
  return map;
}

struct SymCase {
  const char* what;
  const char* group;
  const char* unique;  // the symmetry-unique centres with their basis
  bool combinations;   // some image is a combination of functions
};

const SymCase kSym[] = {
    {"ethylene D2h, s p d on C, f on H", "D2H",
     "C1 0 0 1.26\nPOPLE STO-3G\nD 1\n0.8\nH1 0 1.74 2.33\nS 1\n0.9\nF 1\n0.7\n", false},
    {"water C2v 6-31G*", "C2V", "O1 0 0 0\nPOPLE 6-31G*\nH1 0 1.43 -1.1\nPOPLE 6-31G*\n", false},
    {"ammonia Cs, a centre off the plane", "CS",
     "N1 0.2 0 0\nPOPLE 6-31G\nH1 -0.5 1.77 0\nPOPLE 6-31G\nH2 -0.5 -0.88 1.53\nPOPLE 6-31G\n", false},
    {"ammonia C3v, p and d mixed by the rotations", "C3V", "N1 0 0 0.2\nPOPLE 6-31G*\nH1 1.77 0 -0.6\nPOPLE 6-31G\n",
     true},
    {"ammonia C3v with an f shell on N", "C3V", "N1 0 0 0.2\nPOPLE 6-31G\nF 1\n0.9\nH1 1.77 0 -0.6\nS 1\n0.5\n",
     true},
    {"benzene D6h STO-3G", "D6H", "C1 2.64 0 0\nPOPLE STO-3G\nH1 4.6885 0 0\nPOPLE STO-3G\n", true},
    {"methane Td", "TD", "C1 0 0 0\nPOPLE 6-31G*\nH1 1.2 1.2 1.2\nPOPLE 6-31G\n", false},
    {"octahedral s p d f on the centre", "OH",
     "S1 0 0 0\nS 1\n1.0\nP 1\n0.8\nD 1\n0.7\nF 1\n0.6\nH1 2.9 0 0\nS 1\n0.6\n", false},
    {"icosahedral I, f images of ten terms", "I",
     "X1 0 0 0\nF 1\n0.6\nD 1\n0.5\nH1 1.5 0 2.427050983124842\nS 1\n0.6\n", true},
};

// Letters of a centre name: its element.
std::string element_of(const std::string& name) {
  std::string el;
  for (char ch : name)
    if (std::isalpha(static_cast<unsigned char>(ch))) el += ch;
  return el;
}

// The same molecule in C1: every centre of the symmetric run's fort.3, each
// with the basis lines of its element in the deck (one basis per element in
// these cases).
std::string c1_deck(const SymCase& c, const Fort3& sym) {
  std::map<std::string, std::string> basis;
  std::istringstream in(c.unique);
  std::string el, lines;
  for (std::string line; std::getline(in, line);) {
    const std::size_t sp = line.find(' ');
    if (std::isalpha(static_cast<unsigned char>(line[0])) && sp != std::string::npos &&
        std::isdigit(static_cast<unsigned char>(line[sp - 1]))) {
      if (!el.empty()) basis.emplace(el, lines);
      el = element_of(line.substr(0, sp));
      lines.clear();
    } else {
      lines += line + "\n";
    }
  }
  basis.emplace(el, lines);
  std::string mol;
  char buf[160];
  int k = 0;
  for (const Centre& ce : sym.centres) {
    const std::string e = element_of(ce.name);
    EXPECT_TRUE(basis.count(e)) << "centre " << ce.name;
    std::snprintf(buf, sizeof buf, "%s%d %.17g %.17g %.17g\n", e.c_str(), ++k, ce.x, ce.y, ce.z);
    mol += buf + basis[e];
  }
  return deck("", "C1", mol);
}

class SymmetricRun : public ::testing::TestWithParam<SymCase> {};

TEST_P(SymmetricRun, ExpandedOverTheGroupGivesTheC1List) {
  const SymCase& c = GetParam();
  Dir ds, d1;
  const RunResult rs = ds.run(deck("", c.group, c.unique));
  ASSERT_EQ(rs.status, 0) << rs.out;
  Fort3 ms, m1;
  ms.load(ds.file("fort.3"));
  const RunResult r1 = d1.run(c1_deck(c, ms));
  ASSERT_EQ(r1.status, 0) << r1.out;
  m1.load(d1.file("fort.3"));
  const int ns = ms.head.NBASIS, n = m1.head.NBASIS, nops = ms.head.NOPS;
  ASSERT_EQ(ns, n);
  ASSERT_GT(nops, 1);
  const std::vector<int> to1 = match_functions(ms, m1);
  for (int f = 1; f <= ns; ++f) ASSERT_NE(to1[std::size_t(f)], 0) << "function " << f << " has no C1 twin";

  // The image of f under g, in C1 numbers: terms (coefficient, function).
  using Terms = std::vector<std::pair<double, int>>;
  std::vector<Terms> img(std::size_t(ns + 1) * std::size_t(nops + 1));
  bool any_comb = false;
  for (int f = 1; f <= ns; ++f)
    for (int g = 1; g <= nops; ++g) {
      Terms& t = img[std::size_t(f) * std::size_t(nops + 1) + std::size_t(g)];
      const int b = ms.sym.BFMAP(f, g);
      if (b != 0) {
        t.push_back({b < 0 ? -1.0 : 1.0, to1[std::size_t(std::abs(b))]});
        continue;
      }
      any_comb = true;
      const int z = ms.sym.COMBNO(f, g);
      const auto& coef = ms.sym.COEFS[std::size_t(ms.sym.PAIRS(1, z) - 1)];
      const auto& list = ms.sym.LISTS[std::size_t(ms.sym.PAIRS(2, z) - 1)];
      // A list may be longer than its set: a combination takes the first
      // entries of an earlier list that starts with its functions.
      ASSERT_LE(coef.size(), list.size());
      for (std::size_t u = 0; u < coef.size(); ++u) t.push_back({coef[u], to1[std::size_t(list[u])]});
    }
  EXPECT_EQ(any_comb, c.combinations);
  auto image = [&](int f, int g) -> const Terms& { return img[std::size_t(f) * std::size_t(nops + 1) + std::size_t(g)]; };

  const Ints fs = read_ints(ds, 1, ns), f1 = read_ints(d1, 1, n);
  ASSERT_TRUE(fs.complete && f1.complete);
  EXPECT_LT(fs.two.size(), f1.two.size());

  // One-electron: the symmetric file holds every element that is not zero
  // by symmetry, representatives (code 0) and their signed images (code 1
  // or 2); readers take the values alone.
  for (int b = 0; b < 3; ++b) {
    std::map<std::pair<int, int>, double> one1, ones;
    for (const auto& e : f1.one[b]) one1[{e.i, e.j}] = e.v;
    for (const auto& e : fs.one[b]) {
      int x = to1[std::size_t(e.i)], y = to1[std::size_t(e.j)];
      if (x < y) std::swap(x, y);
      EXPECT_TRUE(ones.emplace(std::make_pair(x, y), e.v).second) << "pair twice on file";
    }
    for (const auto& [ij, v] : one1) {
      const auto it = ones.find(ij);
      const double got = it == ones.end() ? 0.0 : it->second;
      EXPECT_NEAR(got, v, 1e-12) << b << ": " << ij.first << " " << ij.second;
    }
  }

  // The images are those of the operations: the C1 overlap is invariant.
  {
    std::vector<double> S(std::size_t(n + 1) * std::size_t(n + 1), 0.0);
    for (const auto& e : f1.one[0]) S[std::size_t(e.i) * (n + 1) + e.j] = S[std::size_t(e.j) * (n + 1) + e.i] = e.v;
    double worst = 0.0;
    for (int g = 1; g <= nops; ++g)
      for (int i = 1; i <= ns; ++i)
        for (int j = 1; j <= ns; ++j) {
          double v = 0.0;
          for (const auto& [ca, a] : image(i, g))
            for (const auto& [cb, b] : image(j, g)) v += ca * cb * S[std::size_t(a) * (n + 1) + b];
          worst = std::max(worst, std::fabs(v - S[std::size_t(to1[i]) * (n + 1) + to1[j]]));
        }
    ASSERT_LT(worst, 1e-10) << "images of the symmetry section";
  }

  // Two-electron.  With g f = sum over a of D(a,f) a, the integrals are
  // invariant as T(p,q,r,s) = sum D(a,p) D(b,q) D(c,r) D(d,s) T(a,b,c,d);
  // D is not orthogonal for Cartesian d and f functions mixed by a
  // rotation, so the skeleton S (the stored values with their
  // permutations) is expanded with the same contraction, summed over g:
  // T(p,q,r,s) = sum over g and a,b,c,d of D(a,p) .. D(d,s) S(a,b,c,d).
  // pre(a, g): the terms (D(a,p), p) of every p whose image holds a.
  std::vector<Terms> pre(img.size());
  for (int p = 1; p <= ns; ++p)
    for (int g = 1; g <= nops; ++g)
      for (const auto& [cf, a] : image(p, g)) {
        // image() is in C1 numbers; pre() is indexed by the C1 number a
        // and gives the symmetric run's p in C1 numbers too.
        pre[std::size_t(a) * std::size_t(nops + 1) + std::size_t(g)].push_back({cf, to1[std::size_t(p)]});
      }
  const std::size_t nn = std::size_t(n);
  std::vector<double> T(nn * nn * nn * nn, 0.0);
  auto at = [&](int a, int b, int cc, int d) {
    return ((std::size_t(a - 1) * nn + std::size_t(b - 1)) * nn + std::size_t(cc - 1)) * nn + std::size_t(d - 1);
  };
  for (const auto& e : fs.two) {
    const int p = fr::LABEL_HI(e.l1), q = fr::LABEL_LO(e.l1), r = fr::LABEL_HI(e.l2), s = fr::LABEL_LO(e.l2);
    const int perms[8][4] = {{p, q, r, s}, {q, p, r, s}, {p, q, s, r}, {q, p, s, r},
                             {r, s, p, q}, {s, r, p, q}, {r, s, q, p}, {s, r, q, p}};
    std::vector<std::array<int, 4>> distinct;
    for (const auto& pm : perms) {
      const std::array<int, 4> x{pm[0], pm[1], pm[2], pm[3]};
      if (std::find(distinct.begin(), distinct.end(), x) == distinct.end()) distinct.push_back(x);
    }
    auto P = [&](int f, int g) -> const Terms& {
      return pre[std::size_t(to1[std::size_t(f)]) * std::size_t(nops + 1) + std::size_t(g)];
    };
    for (const auto& x : distinct)
      for (int g = 1; g <= nops; ++g)
        for (const auto& [ca, a] : P(x[0], g))
          for (const auto& [cb, b] : P(x[1], g))
            for (const auto& [cc, cn] : P(x[2], g))
              for (const auto& [cd, d] : P(x[3], g)) T[at(a, b, cn, d)] += ca * cb * cc * cd * e.v;
  }
  std::unordered_map<uint64_t, double> c1;
  for (const auto& e : f1.two)
    c1[quartet_key(fr::LABEL_HI(e.l1), fr::LABEL_LO(e.l1), fr::LABEL_HI(e.l2), fr::LABEL_LO(e.l2))] = e.v;
  // A value under the cut-off in one run may be kept in the other: an
  // integral below nops times the cut-off can be dropped once divided by
  // its weight; the combinations add rounding.
  const double slack = nops * 1e-11;
  int bad = 0;
  double worst = 0.0;
  for (int i = 1; i <= n; ++i)
    for (int j = 1; j <= i; ++j)
      for (int k = 1; k <= i; ++k)
        for (int l = 1; l <= (k < i ? k : j); ++l) {
          const auto it = c1.find(quartet_key(i, j, k, l));
          const double v = it == c1.end() ? 0.0 : it->second;
          const double err = std::fabs(T[at(i, j, k, l)] - v);
          worst = std::max(worst, err);
          bad += err > slack + 1e-11 * std::fabs(v);
        }
  EXPECT_EQ(bad, 0) << c.what << ": worst difference " << worst;
}

INSTANTIATE_TEST_SUITE_P(Teskaro, SymmetricRun, ::testing::ValuesIn(kSym));

// Twelve close hydrogens in general positions of D2h, with diffuse s
// functions so that no element is negligible: 96 functions, 4656
// one-electron labels, blocks of two records (4096 and 560).  Images are
// labelled right after their representative, so some fall in the record
// after it and take its value across the record boundary; the C1 run of
// the same centres computes every element itself.  A restart passes over
// both records of each block and checks them.
TEST(TeskaroIntegralFile, OneElectronBlocksAcrossRecords) {
  std::string unique;
  char buf[96];
  for (int k = 0; k < 12; ++k) {
    std::snprintf(buf, sizeof buf, "H%d %.2f %.2f %.2f\nS 1\n0.3\n", k + 1, 0.4 + 0.25 * k, 0.3 + 0.11 * k,
                  0.2 + 0.17 * (k % 5));
    unique += buf;
  }
  const SymCase c{"hydrogens in general positions", "D2H", unique.c_str(), false};
  Dir ds, d1;
  const RunResult rs = ds.run(deck("MAXREC 0", c.group, c.unique));
  ASSERT_EQ(rs.status, 0) << rs.out;
  EXPECT_TRUE(contains(rs.out, "\n NUMERO INTEGRALI UNICI=       624\n NUMERO INTEGRALI <> 0 =      4656\n"))
      << rs.out;
  Fort3 ms, m1;
  ms.load(ds.file("fort.3"));
  std::string c1 = c1_deck(c, ms);
  c1.insert(c1.find('\n') + 1, "MAXREC 0\n");
  ASSERT_EQ(d1.run(c1).status, 0);
  m1.load(d1.file("fort.3"));
  const int n = ms.head.NBASIS;
  ASSERT_EQ(n, 96);
  ASSERT_EQ(m1.head.NBASIS, n);
  const std::vector<int> to1 = match_functions(ms, m1);
  const Ints fs = read_ints(ds, 1, n), f1 = read_ints(d1, 1, n);
  for (int b = 0; b < 3; ++b) {
    ASSERT_EQ(fs.one_records[b], (std::vector<int>{4096, 560})) << b;
    EXPECT_NE(fs.one[b][4096].code, 0) << "no image in the record after its representative";
    EXPECT_GT(std::fabs(fs.one[b][4096].v), 1e-4);
    std::map<std::pair<int, int>, double> ref;
    for (const auto& e : f1.one[b]) ref[{e.i, e.j}] = e.v;
    ASSERT_EQ(ref.size(), fs.one[b].size());
    for (const auto& e : fs.one[b]) {
      int x = to1[std::size_t(e.i)], y = to1[std::size_t(e.j)];
      if (x < y) std::swap(x, y);
      const auto it = ref.find({x, y});
      ASSERT_NE(it, ref.end()) << e.i << " " << e.j;
      EXPECT_NEAR(e.v, it->second, 1e-12) << b << ": " << e.i << " " << e.j << " code " << e.code;
    }
  }

  const std::string before = slurp(ds.file("fort.4"));
  const RunResult rr = ds.run(deck("MAXREC 1 RESTART 1", c.group, c.unique));
  ASSERT_EQ(rr.status, 0) << rr.out;
  EXPECT_FALSE(contains(rr.out, "\n INTEGRALI BIELETTRONICI\n"));
  EXPECT_EQ(slurp(ds.file("fort.4")), before);
}

// ---------------------------------------------------------------------------
// MAXREC, RESTART and BIFILES.

class Pieces : public ::testing::Test {
 protected:
  static std::string ethylene(const std::string& options) { return deck(options, "D2H", kEthyleneD2h); }

  // The whole file of one pass, once for all the cases.
  static void SetUpTestSuite() {
    whole_ = new Dir;
    const RunResult r = whole_->run(ethylene(""));
    ASSERT_EQ(r.status, 0) << r.out;
    whole_out_ = new std::string(r.out);
  }
  static void TearDownTestSuite() {
    delete whole_;
    delete whole_out_;
  }
  static Dir* whole_;
  static std::string* whole_out_;
};
Dir* Pieces::whole_ = nullptr;
std::string* Pieces::whole_out_ = nullptr;

TEST_F(Pieces, MaxrecOneStopsAfterOneRecord) {
  Dir d;
  const RunResult r = d.run(ethylene("MAXREC 1"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " SCRITTI IN         1 RECORDS. CALCOLO NON COMPLETO\n")) << r.out;
  const auto recs = records_of(d.file("fort.4"), 4);
  const auto all = records_of(whole_->file("fort.4"), 4);
  ASSERT_GT(all.size(), 5u);
  // The one-electron records (three here) and the first two-electron record
  // of the whole run, which holds no end entry.
  ASSERT_EQ(recs.size(), 4u);
  for (std::size_t k = 0; k < recs.size(); ++k) EXPECT_EQ(recs[k], all[k]) << k;
  Fort3 m;
  m.load(d.file("fort.3"));
  const Ints f = read_ints(d, 1, m.head.NBASIS);
  EXPECT_FALSE(f.complete);
  EXPECT_EQ(f.two.size(), 4096u);
}

struct RestartCase {
  const char* what;
  int bifiles, maxrec;
};

class Restart : public Pieces, public ::testing::WithParamInterface<RestartCase> {};

// A run stopped at MAXREC k and continued with RESTART k writes the bytes
// of one pass.
TEST_P(Restart, ContinuesToTheFileOfOnePass) {
  const RestartCase& c = GetParam();
  const std::string bf = c.bifiles > 1 ? "BIFILES " + std::to_string(c.bifiles) + " " : "";
  Dir one;
  if (c.bifiles > 1) {
    ASSERT_EQ(one.run(ethylene(bf)).status, 0);
  }
  const Dir& ref = c.bifiles > 1 ? one : *whole_;
  Dir d;
  const RunResult r1 = d.run(ethylene(bf + "MAXREC " + std::to_string(c.maxrec)));
  ASSERT_EQ(r1.status, 0) << r1.out;
  EXPECT_TRUE(contains(r1.out, karvo::rt::fmt_i(c.maxrec, 10) + " RECORDS. CALCOLO NON COMPLETO\n"));
  const RunResult r2 = d.run(ethylene(bf + "RESTART " + std::to_string(c.maxrec)));
  ASSERT_EQ(r2.status, 0) << r2.out;
  EXPECT_TRUE(contains(r2.out, " RECORDS. CALCOLO --> COMPLETO\n")) << r2.out;
  for (int k = 0; k < c.bifiles; ++k) {
    const std::string name = "fort." + std::to_string(fr::INT_UNIT(c.bifiles, k));
    EXPECT_TRUE(slurp(d.file(name)) == slurp(ref.file(name))) << name;
  }
  // Records, kept integrals: the same as one pass.
  const std::size_t at = whole_out_->find(" NO. INTEGRALI > CUTOFF=");
  ASSERT_NE(at, std::string::npos);
  EXPECT_TRUE(contains(r2.out, whole_out_->substr(at, whole_out_->find('\n', whole_out_->find("SCRITTI", at)) - at)))
      << r2.out;
}

INSTANTIATE_TEST_SUITE_P(Teskaro, Restart,
                         ::testing::Values(RestartCase{"one file", 1, 10}, RestartCase{"one file, first record", 1, 1},
                                           RestartCase{"three pieces", 3, 7}, RestartCase{"two pieces", 2, 4}));

TEST_F(Pieces, RestartOfACompleteFileStops) {
  Dir d;
  ASSERT_EQ(d.run(ethylene("")).status, 0);
  const std::string before = slurp(d.file("fort.4"));
  const auto recs = records_of(d.file("fort.4"), 4);
  const int ntwo = int(recs.size()) - 3;
  // Restarting at the last record, which holds the end entry, or past the
  // last quartet.
  const RunResult r = d.run(ethylene("RESTART " + std::to_string(ntwo)));
  EXPECT_TRUE(stopped(r)) << r.out;
  EXPECT_TRUE(contains(r.out, "\n IL FILE E' COMPLETO, RESTART NON POSSIBILE\n" + kLatin)) << r.out;
  EXPECT_EQ(slurp(d.file("fort.4")), before);
}

// A RESTART that stops while it writes (here a write refused by the
// process's file-size limit) leaves fort.4 with the length and the bytes it
// had - also where it had already written over records beyond the restart
// point - and every other file as it was.  A RESTART after it gives the file
// of one pass.
TEST_F(Pieces, RestartStoppedWhileWritingKeepsTheFile) {
  const std::uintmax_t limit = 1200 * 1024;
  ASSERT_GT(whole_->size("fort.4"), limit);
  for (int maxrec : {10, 15}) {
    SCOPED_TRACE(maxrec);
    Dir d;
    ASSERT_EQ(d.run(ethylene("MAXREC " + std::to_string(maxrec))).status, 0);
    ASSERT_LT(d.size("fort.4"), limit);
    const auto before = d.files();
    const RunResult r = d.run_program("TESKARO", ethylene("RESTART 10"), "",
                                      "trap '' XFSZ; ulimit -f " + std::to_string(limit / 512) + "; ");  // POSIX blocks
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, " I/O error: unit 4, file fort.4: write failed")) << r.out;
    EXPECT_TRUE(d.files() == before);
    ASSERT_EQ(d.run(ethylene("RESTART 10")).status, 0);
    EXPECT_TRUE(slurp(d.file("fort.4")) == slurp(whole_->file("fort.4")));
  }
}

// RESTART equal to MAXREC: the one-electron records are passed over and
// nothing else is done.
TEST_F(Pieces, RestartEqualToMaxrecDoesOnlyTheOneElectronPart) {
  Dir d;
  ASSERT_EQ(d.run(ethylene("MAXREC 5")).status, 0);
  const std::string before = slurp(d.file("fort.4"));
  const RunResult r = d.run(ethylene("MAXREC 5\nRESTART 5"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, "ENERGIA POTENZIALE ELETTRONE NUCLEI\n"));
  EXPECT_FALSE(contains(r.out, "\n INTEGRALI BIELETTRONICI\n"));
  EXPECT_EQ(slurp(d.file("fort.4")), before);
}

// The restart checks the one-electron records it passes over: another
// molecule's file is refused, and a missing file is named.
TEST_F(Pieces, RestartRefusesAnotherCalculationsFile) {
  Dir d;
  ASSERT_EQ(d.run(deck("MAXREC 2", "D2H", "C1 0 0 1.26\nPOPLE 6-31G\nH1 0 1.74 2.33\nPOPLE 6-31G\n")).status, 0);
  const auto before = d.files();
  const RunResult r = d.run(ethylene("RESTART 2"));
  EXPECT_TRUE(stopped(r)) << r.out;
  EXPECT_TRUE(contains(r.out, "\n RESTART: I RECORD MONOELETTRONICI DI fort.4 NON CORRISPONDONO A QUESTO CALCOLO\n"))
      << r.out;
  EXPECT_TRUE(d.files() == before);  // the molecule file of the other run too

  Dir empty;
  const RunResult r2 = empty.run(ethylene("RESTART 2"));
  EXPECT_TRUE(stopped(r2)) << r2.out;
  EXPECT_TRUE(contains(r2.out, "fort.4")) << r2.out;
  EXPECT_FALSE(empty.exists("fort.4"));
}

// BIFILES 3: the one-electron records head fort.61; the two-electron
// records go to 62, 63, 61, 62, ... - the same records as fort.4 of one
// piece.
TEST_F(Pieces, BifilesDealsTheRecordsInTurn) {
  Dir d;
  const RunResult r = d.run(ethylene("BIFILES 3"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(d.exists("fort.4"));
  const auto all = records_of(whole_->file("fort.4"), 4);
  std::vector<std::string> piece[3];
  for (int k = 0; k < 3; ++k) piece[k] = records_of(d.file("fort." + std::to_string(61 + k)), 61 + k);
  const std::size_t ntwo = all.size() - 3;
  ASSERT_GT(ntwo, 6u);
  ASSERT_EQ(piece[0].size() + piece[1].size() + piece[2].size(), all.size());
  for (std::size_t k = 0; k < 3; ++k) EXPECT_EQ(piece[0][k], all[k]) << "one-electron record " << k;
  std::size_t next[3] = {3, 0, 0};
  for (std::size_t t = 0; t < ntwo; ++t) {
    const std::size_t p = (t + 1) % 3;  // record 1 on 62, 2 on 63, 3 on 61
    ASSERT_LT(next[p], piece[p].size());
    EXPECT_EQ(piece[p][next[p]++], all[3 + t]) << "record " << t + 1;
  }
  // Read back through the reader: the same integrals as the one-piece file.
  Fort3 m;
  m.load(d.file("fort.3"));
  const Ints f3 = read_ints(d, 3, m.head.NBASIS), f1 = read_ints(*whole_, 1, m.head.NBASIS);
  ASSERT_TRUE(f3.complete);
  ASSERT_EQ(f3.two.size(), f1.two.size());
  for (std::size_t k = 0; k < f1.two.size(); ++k)
    ASSERT_TRUE(f3.two[k].l1 == f1.two[k].l1 && f3.two[k].l2 == f1.two[k].l2 && f3.two[k].v == f1.two[k].v);
}

// The records on 1, 2 and 8 threads: a MAXREC stop and its RESTART give
// the bytes of one pass, in one file and in three pieces; a RESTART whose
// writes are refused while the threads compute leaves every file as it was.
class PiecesThreads : public Pieces {
 protected:
  static RunResult on(const Dir& d, int threads, const std::string& options, const std::string& env = "") {
    return d.run_program("TESKARO", ethylene(options), "", env + "OMP_NUM_THREADS=" + std::to_string(threads) + " ");
  }
};

TEST_F(PiecesThreads, StopAndRestartOnAnyThreadCount) {
  Dir three;
  ASSERT_EQ(on(three, 1, "BIFILES 3").status, 0);
  for (int threads : {1, 2, 8}) {
    for (int bifiles : {1, 3}) {
      SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(bifiles) + " pieces");
      const std::string bf = bifiles > 1 ? "BIFILES 3 " : "";
      const Dir& ref = bifiles > 1 ? three : *whole_;
      Dir whole;
      ASSERT_EQ(on(whole, threads, bf).status, 0);
      Dir d;
      const RunResult r1 = on(d, threads, bf + "MAXREC 7");
      ASSERT_EQ(r1.status, 0) << r1.out;
      EXPECT_TRUE(contains(r1.out, " SCRITTI IN         7 RECORDS. CALCOLO NON COMPLETO\n")) << r1.out;
      const RunResult r2 = on(d, threads, bf + "RESTART 7");
      ASSERT_EQ(r2.status, 0) << r2.out;
      for (int k = 0; k < bifiles; ++k) {
        const std::string name = "fort." + std::to_string(fr::INT_UNIT(bifiles, k));
        EXPECT_TRUE(slurp(whole.file(name)) == slurp(ref.file(name))) << name << ", one pass";
        EXPECT_TRUE(slurp(d.file(name)) == slurp(ref.file(name))) << name << ", stop and restart";
      }
    }
  }
}

TEST_F(PiecesThreads, RefusedWriteLeavesTheFiles) {
  const std::uintmax_t limit = 1200 * 1024;
  ASSERT_GT(whole_->size("fort.4"), limit);
  for (int threads : {2, 8}) {
    SCOPED_TRACE(threads);
    Dir d;
    ASSERT_EQ(on(d, threads, "MAXREC 10").status, 0);
    const auto before = d.files();
    const RunResult r = on(d, threads, "RESTART 10", "trap '' XFSZ; ulimit -f " + std::to_string(limit / 512) + "; ");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, " I/O error: unit 4, file fort.4: write failed")) << r.out;
    EXPECT_TRUE(d.files() == before);
    ASSERT_EQ(on(d, threads, "RESTART 10").status, 0);
    EXPECT_TRUE(slurp(d.file("fort.4")) == slurp(whole_->file("fort.4")));
  }
}

// The contracted cut-off is CUTOFF times SCALE; a larger one keeps fewer.
TEST_F(Pieces, ContractedCutoffDropsSmallIntegrals) {
  Dir d;
  const RunResult r = d.run(ethylene("CUTOFF 1E-12 SCALE 1E6"));
  ASSERT_EQ(r.status, 0) << r.out;
  Fort3 m;
  m.load(d.file("fort.3"));
  const Ints f = read_ints(d, 1, m.head.NBASIS), all = read_ints(*whole_, 1, m.head.NBASIS);
  ASSERT_TRUE(f.complete);
  std::size_t above = 0;
  for (const auto& e : all.two) above += std::fabs(e.v) >= 1e-6;
  EXPECT_LT(f.two.size(), all.two.size());
  // Integrals near the cut-off may move across it with the primitive
  // screening; allow for a handful.
  EXPECT_NEAR(double(f.two.size()), double(above), 0.001 * double(above));
  for (const auto& e : f.two) EXPECT_GE(std::fabs(e.v), 1e-6);
}

// Stage LST: the pair table of all primitive pairs and the primitive table.
// Sixty s functions of ten primitives each on one centre (600 rows) need
// 600 * 601 / 2 + 5 * 600 + 1 = 183301 real words: more than 175 K words,
// which the earlier stages leave room for.
TEST(TeskaroIntegralFile, PairTableStageChecksItsMemory) {
  std::string mol = "H1 0 0 0\n";
  char buf[64];
  for (int f = 0; f < 60; ++f) {
    mol += "S 10\n";
    for (int p = 0; p < 10; ++p) {
      std::snprintf(buf, sizeof buf, "%.6f 1.0\n", 0.05 * (1 + f) * std::pow(2.0, p));
      mol += buf;
    }
  }
  // MAXREC 0: the one-electron records only (RESTART 0 >= MAXREC).
  Dir d;
  const RunResult r = d.run(deck("MAXREC 0", "C1", mol), "-memr 175");
  EXPECT_TRUE(stopped(r)) << r.out;
  EXPECT_TRUE(contains(r.out, "\n LST    REQUESTED   183301 REAL*8  AVAILABLE   179200\n" + kLatin)) << r.out;
  EXPECT_FALSE(contains(r.out, "INTEGRALI MONOELETTRONICI"));
  Dir ok;
  const RunResult r2 = ok.run(deck("MAXREC 0", "C1", mol), "-memr 180");
  EXPECT_EQ(r2.status, 0) << r2.out;
  EXPECT_TRUE(contains(r2.out, "ENERGIA POTENZIALE ELETTRONE NUCLEI\n"));
  EXPECT_FALSE(contains(r2.out, "\n INTEGRALI BIELETTRONICI\n"));
}

// ---------------------------------------------------------------------------
// Shell-quartet blocks against the function kernels (KARVO_FUNCTION_KERNELS=1).

const char* kFunctionKernels = "KARVO_FUNCTION_KERNELS=1 ";

double scf_energy(const Dir& d, int nocc) {
  const RunResult r = d.run_program("DOLVASK", "ETILENE\nCONVERGENZA 1.0E-9 EOSCISTOP 300 ITMAX 300 DIIS\n\n" + std::to_string(nocc) + "\n");
  EXPECT_EQ(r.status, 0) << r.out;
  const std::string label = ". ENERGIA TOTALE .....................";
  const std::size_t at = r.out.rfind(label);
  EXPECT_NE(at, std::string::npos) << r.out;
  return at == std::string::npos ? 0.0 : std::stod(r.out.substr(at + label.size()));
}

// The same records, labels and order, values within 1e-12 x max(1, |v|);
// the kept set may differ only by values that close to the cut-off.
void expect_same_integrals(const Ints& a, const Ints& b, double cutcon) {
  auto near_cut = [&](double v) { return std::fabs(std::fabs(v) - cutcon) <= 1e-12; };
  std::vector<Ints::Two> x, y;
  for (const auto& e : a.two)
    if (!near_cut(e.v)) x.push_back(e);
  for (const auto& e : b.two)
    if (!near_cut(e.v)) y.push_back(e);
  ASSERT_EQ(x.size(), y.size());
  double worst = 0.0;
  for (std::size_t k = 0; k < x.size(); ++k) {
    ASSERT_EQ(x[k].l1, y[k].l1) << k;
    ASSERT_EQ(x[k].l2, y[k].l2) << k;
    const double err = std::fabs(x[k].v - y[k].v) / std::max(1.0, std::fabs(y[k].v));
    worst = std::max(worst, err);
    EXPECT_LE(err, 1e-12) << k;
  }
  EXPECT_EQ(a.complete, b.complete);
}

struct BlockCase {
  const char* what;
  const char* group;
  const char* molecule;
  int nbasis;
};

const BlockCase kBlockCases[] = {{"ethylene C1", "C1", kEthyleneC1, 50},
                                 {"ethylene D2h", "D2H", kEthyleneD2h, 50},
                                 {"water C1", "C1", kWater, 7}};

// The two-electron statistics lines of listing ref appear in listing got.
void expect_same_statistics(const std::string& got, const std::string& ref) {
  const std::size_t at = ref.find("\n NUMERO INTEGRALI UNICI=        ");
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = ref.find('\n', ref.find("SCRITTI IN", at));
  EXPECT_TRUE(contains(got, ref.substr(at, end - at))) << got;
}

// Same statistics lines, same file within the tolerance, same SCF energy.
TEST(TeskaroShellBlocks, GiveTheFileOfTheFunctionKernels) {
  for (const BlockCase& c : kBlockCases) {
    SCOPED_TRACE(c.what);
    Dir blocks, fns;
    const RunResult rb = blocks.run(deck("", c.group, c.molecule));
    const RunResult rf = fns.run_program("TESKARO", deck("", c.group, c.molecule), "", kFunctionKernels);
    ASSERT_EQ(rb.status, 0) << rb.out;
    ASSERT_EQ(rf.status, 0) << rf.out;
    expect_same_statistics(rb.out, rf.out);
    expect_same_integrals(read_ints(blocks, 1, c.nbasis), read_ints(fns, 1, c.nbasis), 1e-11);
  }
}

// SP sets taken as one shell (the default) give the file of their s and p
// shells apart (KARVO_SP_SETS=0): the same statistics lines, records, labels
// and order, values within the tolerance.
TEST(TeskaroShellBlocks, SpSetsGiveTheFileOfTheirShellsApart) {
  for (const BlockCase& c : {kBlockCases[0], kBlockCases[1]}) {
    SCOPED_TRACE(c.what);
    Dir sp, apart;
    const RunResult rs = sp.run(deck("", c.group, c.molecule));
    const RunResult ra = apart.run_program("TESKARO", deck("", c.group, c.molecule), "", "KARVO_SP_SETS=0 ");
    ASSERT_EQ(rs.status, 0) << rs.out;
    ASSERT_EQ(ra.status, 0) << ra.out;
    expect_same_statistics(rs.out, ra.out);
    EXPECT_EQ(records_of(sp.file("fort.4"), 4).size(), records_of(apart.file("fort.4"), 4).size());
    expect_same_integrals(read_ints(sp, 1, c.nbasis), read_ints(apart, 1, c.nbasis), 1e-11);
  }
}

// A file stopped at MAXREC by the function kernels (the file an earlier
// build wrote) is finished by RESTART with the blocks, the restart point
// falling inside shell quartets; the SCF energy is that of one pass.
TEST(TeskaroShellBlocks, RestartFinishesAFileOfTheFunctionKernels) {
  for (const BlockCase& c : {kBlockCases[0], kBlockCases[1]}) {
    SCOPED_TRACE(c.what);
    Dir one, two;
    ASSERT_EQ(one.run(deck("", c.group, c.molecule)).status, 0);
    const RunResult r1 = two.run_program("TESKARO", deck("MAXREC 3", c.group, c.molecule), "", kFunctionKernels);
    ASSERT_EQ(r1.status, 0) << r1.out;
    EXPECT_TRUE(contains(r1.out, "         3 RECORDS. CALCOLO NON COMPLETO\n"));
    const RunResult r2 = two.run(deck("RESTART 3", c.group, c.molecule));
    ASSERT_EQ(r2.status, 0) << r2.out;
    EXPECT_TRUE(contains(r2.out, " RECORDS. CALCOLO --> COMPLETO\n")) << r2.out;
    expect_same_integrals(read_ints(two, 1, c.nbasis), read_ints(one, 1, c.nbasis), 1e-11);
    EXPECT_NEAR(scf_energy(two, 8), scf_energy(one, 8), 1e-10);
  }
}

// The two-electron statistics lines of a listing.
std::string two_statistics(const std::string& out) {
  const std::size_t at = out.rfind("\n NUMERO INTEGRALI UNICI=");
  if (at == std::string::npos) return "";
  return out.substr(at, out.find('\n', out.find("SCRITTI IN", at)) - at);
}

// A MAXREC stop counts as the batches of 4096 unique quartets of the
// function kernels count: the unique quartets up to the one that opens the
// batch after the stop's, and every kept integral of the stop's batch - also
// where that batch runs on into the next window (-memr 200).
TEST(TeskaroShellBlocks, MaxrecStopCountsAsTheFunctionKernels) {
  // With -memr 200 the batch of stop 40 in C1 and of stops 4 and 9 in D2h
  // runs on into the next window.
  const struct {
    BlockCase c;
    std::vector<int> maxrec;
  } cases[] = {{kBlockCases[0], {1, 4, 40}}, {kBlockCases[1], {1, 4, 9}}};
  for (const auto& [c, stops] : cases) {
    for (const char* memr : {"", "-memr 200"}) {
      for (const int maxrec : stops) {
        SCOPED_TRACE(std::string(c.what) + " " + memr + " MAXREC " + std::to_string(maxrec));
        Dir blocks, fns;
        const std::string in = deck("MAXREC " + std::to_string(maxrec), c.group, c.molecule);
        const RunResult rb = blocks.run(in, memr);
        const RunResult rf = fns.run_program("TESKARO", in, memr, kFunctionKernels);
        ASSERT_EQ(rb.status, 0) << rb.out;
        ASSERT_EQ(rf.status, 0) << rf.out;
        EXPECT_TRUE(contains(rb.out, "CALCOLO NON COMPLETO"));
        EXPECT_EQ(two_statistics(rb.out), two_statistics(rf.out));
        expect_same_integrals(read_ints(blocks, 1, c.nbasis), read_ints(fns, 1, c.nbasis), 1e-11);
      }
    }
  }
}

// A MAXREC stop writes exactly MAXREC records although the window holding
// them was computed past them, and the blocks' RESTART continues it to the
// bytes of one pass - also with a window of a few functions (-memr small),
// so that blocks are recomputed in several windows.
TEST(TeskaroShellBlocks, MaxrecAndRestartWithSmallWindows) {
  Dir one;
  ASSERT_EQ(one.run(deck("", "C1", kEthyleneC1)).status, 0);
  for (const char* memr : {"", "-memr 200"}) {
    Dir d;
    const RunResult r1 = d.run(deck("MAXREC 5", "C1", kEthyleneC1), memr);
    ASSERT_EQ(r1.status, 0) << r1.out;
    EXPECT_TRUE(contains(r1.out, "         5 RECORDS. CALCOLO NON COMPLETO\n"));
    EXPECT_EQ(records_of(d.file("fort.4"), 4).size(), 3u + 5u);
    const RunResult r2 = d.run(deck("RESTART 5", "C1", kEthyleneC1), memr);
    ASSERT_EQ(r2.status, 0) << r2.out;
    EXPECT_TRUE(slurp(d.file("fort.4")) == slurp(one.file("fort.4"))) << memr;
  }
}

// Benzene 6-31G in the xy plane, C and H on the x axis: 66 functions.
const char* kBenzeneC1 =
    "C1 2.64 0 0\nPOPLE 6-31G\nC2 1.32 2.286307066 0\nPOPLE 6-31G\nC3 -1.32 2.286307066 0\nPOPLE 6-31G\n"
    "C4 -2.64 0 0\nPOPLE 6-31G\nC5 -1.32 -2.286307066 0\nPOPLE 6-31G\nC6 1.32 -2.286307066 0\nPOPLE 6-31G\n"
    "H1 4.6885 0 0\nPOPLE 6-31G\nH2 2.34425 4.0603601056 0\nPOPLE 6-31G\nH3 -2.34425 4.0603601056 0\nPOPLE 6-31G\n"
    "H4 -4.6885 0 0\nPOPLE 6-31G\nH5 -2.34425 -4.0603601056 0\nPOPLE 6-31G\nH6 2.34425 -4.0603601056 0\nPOPLE 6-31G\n";
const char* kBenzeneD2h =
    "C1 2.64 0 0\nPOPLE 6-31G\nC2 1.32 2.286307066 0\nPOPLE 6-31G\n"
    "H1 4.6885 0 0\nPOPLE 6-31G\nH2 2.34425 4.0603601056 0\nPOPLE 6-31G\n";
// The same in 6-31G*: 120 functions, those past the 70th with more
// quartets each than a window of -memr 200 holds.
const char* kBenzeneStarD2h =
    "C1 2.64 0 0\nPOPLE 6-31G*\nC2 1.32 2.286307066 0\nPOPLE 6-31G*\n"
    "H1 4.6885 0 0\nPOPLE 6-31G*\nH2 2.34425 4.0603601056 0\nPOPLE 6-31G*\n";

struct ThreadCase {
  const char* what;
  const char* group;
  const char* molecule;
  int maxrec;        // of the MAXREC/RESTART pair
  const char* memr;  // of the pair
};

// The integral file and the statistics lines are the same for 1, 2 and 8
// threads, in C1 and D2h, and for a MAXREC/RESTART pair.  Benzene's pair
// runs in windows of a few functions (-memr 1000); its stop falls in a
// later window, and the counts of the stop take in the rest of its batch,
// from chunks of the loop order after the stop.  Benzene 6-31G*'s pair
// runs in windows of part of a function, its stop and restart among them.
TEST(TeskaroShellBlocksThreads, FilesAreTheSameForAnyThreadCount) {
  const ThreadCase cases[] = {{"ethylene C1", "C1", kEthyleneC1, 4, ""},
                              {"ethylene D2h", "D2H", kEthyleneD2h, 4, ""},
                              {"benzene C1", "C1", kBenzeneC1, 300, "-memr 1000"},
                              {"benzene D2h", "D2H", kBenzeneD2h, 60, "-memr 1000"},
                              {"benzene 6-31G* D2h", "D2H", kBenzeneStarD2h, 400, "-memr 200"}};
  for (const ThreadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string maxrec = "MAXREC " + std::to_string(c.maxrec), restart = "RESTART " + std::to_string(c.maxrec);
    std::string ref, ref_part, ref_stats, ref_part_stats;
    for (const char* t : {"1", "2", "8"}) {
      SCOPED_TRACE(t);
      const std::string env = std::string("OMP_NUM_THREADS=") + t + " ";
      Dir d, p;
      const RunResult whole_run = d.run_program("TESKARO", deck("", c.group, c.molecule), "", env);
      ASSERT_EQ(whole_run.status, 0) << whole_run.out;
      const RunResult part_run = p.run_program("TESKARO", deck(maxrec, c.group, c.molecule), c.memr, env);
      ASSERT_EQ(part_run.status, 0) << part_run.out;
      char stop_line[64];
      std::snprintf(stop_line, sizeof stop_line, "%10d RECORDS. CALCOLO NON COMPLETO\n", c.maxrec);
      EXPECT_TRUE(contains(part_run.out, stop_line)) << part_run.out;
      const std::string part = slurp(p.file("fort.4"));
      ASSERT_EQ(p.run_program("TESKARO", deck(restart, c.group, c.molecule), c.memr, env).status, 0);
      const std::string whole = slurp(d.file("fort.4"));
      if (ref.empty()) {
        ref = whole;
        ref_part = part;
        ref_stats = two_statistics(whole_run.out);
        ref_part_stats = two_statistics(part_run.out);
      }
      EXPECT_TRUE(whole == ref);
      EXPECT_TRUE(part == ref_part);
      EXPECT_TRUE(slurp(p.file("fort.4")) == ref);
      EXPECT_EQ(two_statistics(whole_run.out), ref_stats);
      EXPECT_EQ(two_statistics(part_run.out), ref_part_stats);
    }
    EXPECT_TRUE(contains(ref_stats, "CALCOLO --> COMPLETO"));
  }
}

// The records laid out in advance and written at their offsets by every
// thread, in windows of a few functions (-memr 200) whose records run on
// from one window into the next: a MAXREC stop inside a window, a RESTART
// that stops again inside a later one and a RESTART that finishes give the
// bytes and the statistics lines of one pass on 1, 2 and 8 threads, in one
// file and in 3 and 19 pieces (a window then holds fewer records than there
// are pieces, so some are not written in it).
TEST(TeskaroRecordWriterThreads, StopsAndRestartsInsideWindowsGiveOnePass) {
  const std::string memr = "-memr 200";
  auto on = [](const Dir& d, int threads, const std::string& options, const std::string& args) {
    return d.run_program("TESKARO", deck(options, "C1", kEthyleneC1), args,
                         "OMP_NUM_THREADS=" + std::to_string(threads) + " ");
  };
  for (int bifiles : {1, 3, 19}) {
    const std::string bf = bifiles > 1 ? "BIFILES " + std::to_string(bifiles) + " " : "";
    Dir ref;  // one thread, one window
    const RunResult rr = on(ref, 1, bf, "");
    ASSERT_EQ(rr.status, 0) << rr.out;
    ASSERT_GT(records_of(ref.file(bifiles > 1 ? "fort.62" : "fort.4"), bifiles > 1 ? 62 : 4).size(), 61u / bifiles);
    std::string stats[3];
    for (int threads : {1, 2, 8}) {
      SCOPED_TRACE(std::to_string(bifiles) + " pieces, " + std::to_string(threads) + " threads");
      Dir whole, d;
      const RunResult rw = on(whole, threads, bf, memr);
      ASSERT_EQ(rw.status, 0) << rw.out;
      EXPECT_EQ(two_statistics(rw.out), two_statistics(rr.out));
      const RunResult r1 = on(d, threads, bf + "MAXREC 23", memr);
      ASSERT_EQ(r1.status, 0) << r1.out;
      EXPECT_TRUE(contains(r1.out, " SCRITTI IN        23 RECORDS. CALCOLO NON COMPLETO\n")) << r1.out;
      const RunResult r2 = on(d, threads, bf + "RESTART 23 MAXREC 61", memr);
      ASSERT_EQ(r2.status, 0) << r2.out;
      EXPECT_TRUE(contains(r2.out, " SCRITTI IN        61 RECORDS. CALCOLO NON COMPLETO\n")) << r2.out;
      const RunResult r3 = on(d, threads, bf + "RESTART 61", memr);
      ASSERT_EQ(r3.status, 0) << r3.out;
      EXPECT_TRUE(contains(r3.out, "CALCOLO --> COMPLETO")) << r3.out;
      const std::string got[3] = {two_statistics(r1.out), two_statistics(r2.out), two_statistics(r3.out)};
      for (int k = 0; k < 3; ++k) {
        if (threads == 1) stats[k] = got[k];
        EXPECT_EQ(got[k], stats[k]) << "run " << k + 1;
      }
      for (int k = 0; k < bifiles; ++k) {
        const std::string name = "fort." + std::to_string(fr::INT_UNIT(bifiles, k));
        EXPECT_TRUE(slurp(whole.file(name)) == slurp(ref.file(name))) << name << ", one pass";
        EXPECT_TRUE(slurp(d.file(name)) == slurp(ref.file(name))) << name << ", two stops and restarts";
      }
    }
  }
}

// Bases of shells that must not, or need not, be taken as SP sets - a
// general contraction (two s and two p shells of one set of exponents), an s
// and a p shell of different lengths, f shells beside SP sets, centres so
// far apart that every primitive quartet between them is cut off - give the
// file of the function kernels, for any window size.
TEST(TeskaroShellBlocks, OddBasesGiveTheFileOfTheFunctionKernels) {
  const struct {
    const char* what;
    const char* group;
    const char* molecule;
  } cases[] = {
      {"f shells with SP sets", "C1",
       "C1 0 0 0\nPOPLE 6-31G*\nF 1\n0.8 1.0\nO1 0.3 0.2 2.2\nPOPLE 6-31G*\nF 2\n1.1 0.6\n0.3 0.5\n"},
      {"general contraction", "C1",
       "C1 0 0 0\nS 3\n3.6 -0.1\n0.9 0.6\n0.25 0.5\nS 3\n3.6 0.3\n0.9 -0.2\n0.25 0.9\nP 3\n3.6 0.2\n0.9 0.5\n"
       "0.25 0.45\nP 3\n3.6 0.7\n0.9 0.1\n0.25 0.2\nD 1\n0.7 1.0\nH1 0 1.4 1.0\nS 2\n1.2 0.5\n0.3 0.6\nP 2\n1.2 0.5\n"
       "0.3 0.6\n"},
      {"s and p of different lengths", "C1",
       "C1 0 0 0\nS 2\n3.6 0.5\n0.9 0.6\nP 3\n3.6 0.2\n0.9 0.5\n0.25 0.45\nS 1\n0.25 1\nH1 0 1 1\nS 1\n0.5 1\n"},
      {"centres far apart", "C1", "H1 0 0 0\nPOPLE 6-31G\nH2 0 0 80\nPOPLE 6-31G\nC1 0 80 0\nPOPLE 6-31G*\n"},
      {"f shells in C2v", "C2V", "O1 0 0 0\nPOPLE 6-31G*\nF 1\n0.9 1\nH1 0 1.43 -1.1\nPOPLE 6-31G\nP 1\n0.7 1\n"},
  };
  for (const auto& c : cases) {
    for (const char* memr : {"", "-memr 200"}) {
      SCOPED_TRACE(std::string(c.what) + " " + memr);
      Dir blocks, fns;
      const RunResult rb = blocks.run(deck("", c.group, c.molecule), memr);
      const RunResult rf = fns.run_program("TESKARO", deck("", c.group, c.molecule), memr, kFunctionKernels);
      ASSERT_EQ(rb.status, 0) << rb.out;
      ASSERT_EQ(rf.status, 0) << rf.out;
      Fort3 m;
      m.load(blocks.file("fort.3"));
      expect_same_statistics(rb.out, rf.out);
      expect_same_integrals(read_ints(blocks, 1, m.head.NBASIS), read_ints(fns, 1, m.head.NBASIS), 1e-11);
    }
  }
}

// The peak resident memory of one run of TESKARO, in kB: the run made from
// a child of its own, whose children's peak is that run's alone.
long peak_kb(const Dir& d, const std::string& input, const std::string& args, const std::string& env) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    const RunResult r = d.run_program("TESKARO", input, args, env);
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    const long v = r.status == 0 ? u.ru_maxrss : -1;
    const bool ok = write(fd[1], &v, sizeof v) == ssize_t(sizeof v);
    _exit(ok ? 0 : 1);
  }
  close(fd[1]);
  long v = -1;
  if (read(fd[0], &v, sizeof v) != ssize_t(sizeof v)) v = -1;
  close(fd[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  return v;
}

// With -memr small, a function whose quartets alone outgrow the window is
// taken in stretches: the whole run (every block screened out, so that it
// is quick) holds no more memory than a run stopped in its first window,
// where a window of the last function's 1.75 million quartets would take
// 17 MB more.
TEST(TeskaroShellBlocks, WindowsStayWithinTheMemoryGiven) {
  std::string waters;
  for (int k = 0; k < 8; ++k) {
    const double x = 5.5 * (k / 4), y = 5.5 * (k % 4);
    const std::string o = std::to_string(x) + " " + std::to_string(y);
    waters += "O" + std::to_string(k + 1) + " " + o + " 0\nPOPLE 6-31G*\nH" + std::to_string(2 * k + 1) + " " +
              std::to_string(x) + " " + std::to_string(y + 1.43) + " -1.1\nPOPLE 6-31G\nH" +
              std::to_string(2 * k + 2) + " " + std::to_string(x) + " " + std::to_string(y - 1.43) +
              " -1.1\nPOPLE 6-31G\n";
  }
  // A sanitizer build's quarantine of freed blocks would hide the window.
  const std::string env = "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}quarantine_size_mb=0 OMP_NUM_THREADS=2 ";
  Dir first, whole;
  const long first_kb = peak_kb(first, deck("MAXREC 1", "C1", waters), "-memr 200", env);
  const long whole_kb = peak_kb(whole, deck("SCALE 1.0E+20", "C1", waters), "-memr 200", env);
  ASSERT_GT(first_kb, 0);
  ASSERT_GT(whole_kb, 0);
  EXPECT_TRUE(contains(slurp(whole.file("stdout.txt")), "NO. DI FUNZIONI DI BASE..........=  152"));
  EXPECT_TRUE(contains(slurp(whole.file("stdout.txt")), "CALCOLO --> COMPLETO"));
  EXPECT_LE(whole_kb, first_kb + 5000) << "first window " << first_kb << " kB";
}

}  // namespace

// GALVOR: benzene of the module chain (six carbon 1s core orbitals, three
// pi orbitals that vanish in the molecular plane), its arguments, the
// census on hand-made molecules, the sorts' tie rule, and the stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/data/tests/fixtures.h"
#include "programs/galvor/galvor.h"
#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
namespace fx = karvo::data::fixtures;
using karvo::test::ProgramRun;
using karvo::test::ScratchDir;

// Runs the GALVOR program in scratch directories and checks its listing, exit status and orbital
// files, then calls the sorts and the label test directly. The small readers at the top turn
// program output and list files into numbers that the tests compare. The benzene tests copy their
// input from one shared Benzene object, which runs the module chain once on first use, and they
// must check its ok flag before relying on the files. The census tests write small molecules of
// their own, so that neighbour counts follow from a few coordinates.
std::string text_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A newline at the end of the text adds no empty last line, so sizes can be compared directly.
std::vector<std::string> lines_of(const std::string& t) {
  std::vector<std::string> v;
  std::istringstream in(t);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Reading stops at the first word that is no number, so " please check" after a score does no
// harm, and a heading gives an empty list.
std::vector<double> numbers(const std::string& l) {
  std::vector<double> v;
  std::istringstream in(l);
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// The count printed after a census label, -1 when the line is absent.
int census(const std::string& out, const std::string& label) {
  // Program lines begin with a blank, which the prefix and the offset label.size() + 1 both allow
  // for. A label found without a number after it throws through at(0) and fails the test.
  for (const std::string& l : lines_of(out))
    if (l.rfind(" " + label, 0) == 0) return int(numbers(l.substr(label.size() + 1)).at(0));
  return -1;
}

// One row of the core or the pi listing; mo is the orbital number and pos the place by score, both
// from 1.
struct Listed {
  int pos, mo;
  double score;
  bool check;
};
// The lines under a heading: position, orbital, score, " please check".
std::vector<Listed> listed(const std::string& out, const std::string& heading) {
  std::vector<Listed> v;
  const auto l = lines_of(out);
  // The heading must fill the whole line. When it is absent the result is empty, which the size
  // checks of the tests then report.
  auto at = std::find(l.begin(), l.end(), " " + heading);
  if (at == l.end()) return v;
  for (++at; at != l.end(); ++at) {
    const auto x = numbers(*at);
    // A row has exactly three numbers, so the next heading, which has none, ends the core list.
    if (x.size() != 3 || at->rfind(" Number", 0) == 0) break;
    v.push_back({int(x[0]), int(x[1]), x[2], at->find(" please check") != std::string::npos});
  }
  return v;
}

// Entry 0 is the signed count of the file's first line, and the orbital numbers follow from entry
// 1.
std::vector<int> list_file(const fs::path& p) {
  std::vector<int> v;
  for (const std::string& l : lines_of(text_of(p))) v.push_back(int(numbers(l).at(0)));
  return v;
}

// fort.3 and fort.11 of benzene (examples/benzene), made once.
class Benzene {
 public:
  // The static object is built at the first call and shared by all later ones, so the programs run
  // once per test process.
  static const Benzene& get() {
    static Benzene b;
    return b;
  }
  // A constructor cannot use the ASSERT macros, so failures are kept here and each test asserts ok
  // with log as its message.
  bool ok = true;
  std::string log;
  // The energies of the occupied orbitals in their order in fort.11.
  std::vector<double> occupied_energies() const {
    // Walks the file record by record: a 4-byte length n, n bytes of data and 4 more bytes. An
    // orbital record starts with its energy as an 8-byte number, followed by the label at offset
    // 12 from the record start. Entry k - 1 of the result belongs to orbital k.
    std::vector<double> e;
    const std::string b = text_of(dir_.path() / "fort.11");
    for (std::size_t p = 0; p + 4 <= b.size();) {
      std::uint32_t n;
      // memcpy is used because a record may start at an address not aligned for the type.
      std::memcpy(&n, b.data() + p, 4);
      // The length test makes sure that the data can hold both the energy and the 8-character
      // label.
      if (n >= 16 && b.compare(p + 12, 8, "OCCUPATO") == 0) {
        double v;
        std::memcpy(&v, b.data() + p + 4, 8);
        e.push_back(v);
      }
      // Steps over the data and the two 4-byte fields around it; a record with n = 16 takes 24
      // bytes.
      p += 8 + n;
    }
    return e;
  }
  void copy_to(const ScratchDir& d) const {
    // Each test works on its own copy, so lists written by one run cannot reach another test or
    // the shared directory.
    for (const char* f : {"fort.3", "fort.11", "fort.23", "fort.28"}) fs::copy_file(dir_.path() / f, d.path() / f);
  }

 private:
  Benzene() {
    // with the response, which ZORVIK's run over the lists loads
    for (const char* p : {"TESKARO", "DOLVASK", "PORMELD", "QUILMER"}) {
      // The input files bear the program names in lower case.
      std::string lower(p);
      for (char& c : lower) c = char(std::tolower(c));
      const ProgramRun r = dir_.run_program(p, text_of(std::string(KARVO_EXAMPLES "/benzene/") + lower + ".in"));
      // The loop goes on after a failure, so log may hold the output of several programs.
      if (r.status != 0) {
        ok = false;
        log += r.out;
      }
    }
  }
  // As a member with an initializer, the directory exists before the constructor body runs
  // programs in it, and it lasts as long as the static object.
  ScratchDir dir_{"galvorbz"};
};

TEST(GalvorBenzene, CoreAndPiOrbitals) {
  const Benzene& b = Benzene::get();
  ASSERT_TRUE(b.ok) << b.log;
  ScratchDir d("galvor");
  b.copy_to(d);
  const ProgramRun r = d.run_program("GALVOR", "");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> banner = {
      " *************************", " *      G A L V O R      *", " *************************",
      " Version: 23 Apr 2023 - 10:42", " GALVOR    : write PIG file", " GALVOR -  : write SIG file",
      " GALVOR  n : write PIG file with n indices", " GALVOR -n : write SIG file with n indices"};
  const auto l = lines_of(r.out);
  ASSERT_GE(l.size(), banner.size());
  EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 8), banner);
  EXPECT_EQ(census(r.out, "Number of atoms     "), 12);
  EXPECT_EQ(census(r.out, "Number of Hydrogen  "), 6);
  EXPECT_EQ(census(r.out, "Number of Carbon-3  "), 6);
  // Zero counts are not printed, so an absent line, -1 here, is the right result for benzene.
  EXPECT_EQ(census(r.out, "Number of Carbon-2  "), -1);
  EXPECT_EQ(census(r.out, "Number of core MOs  "), 6);
  // Six carbons with three neighbours add 1 each, and 6 / 2 gives 3.
  EXPECT_EQ(census(r.out, "Number of p-orbitals"), 3);

  const auto core = listed(r.out, "core orbitals are:");
  ASSERT_EQ(core.size(), 6u);
  std::set<int> mos;
  for (std::size_t i = 0; i < core.size(); ++i) {
    EXPECT_EQ(core[i].pos, int(i) + 1);
    if (i > 0) {
      // SORTDOWN puts the highest score first; equal neighbours are allowed.
      EXPECT_LE(core[i].score, core[i - 1].score);
    }
    EXPECT_GT(core[i].score, 10.0);  // a 1s orbital at its carbon nucleus
    mos.insert(core[i].mo);
  }
  // the six lowest orbitals by energy (fort.11 holds them by symmetry)
  const std::vector<double> e = b.occupied_energies();
  // Benzene has 6 * 6 + 6 = 42 electrons, two in each of 21 orbitals.
  ASSERT_EQ(e.size(), 21u);
  std::vector<int> by_energy(21);
  for (int k = 0; k < 21; ++k) by_energy[std::size_t(k)] = k + 1;
  // by_energy holds orbital numbers from 1, so the comparison shifts them by one to index e.
  std::sort(by_energy.begin(), by_energy.end(), [&](int i, int j) { return e[std::size_t(i - 1)] < e[std::size_t(j - 1)]; });
  EXPECT_EQ(mos, std::set<int>(by_energy.begin(), by_energy.begin() + 6));
  // The sixth energy lies below -10 and the seventh above -2, so the six lowest form a clear group
  // and the set compared above does not hang on a near tie.
  EXPECT_LT(e[std::size_t(by_energy[5] - 1)], -10.0);  // carbon 1s, near -11.2 hartree
  EXPECT_GT(e[std::size_t(by_energy[6] - 1)], -2.0);

  const auto pi = listed(r.out, "pi-orbitals are:");
  ASSERT_EQ(pi.size(), 3u);
  // Built like the file: the count 3 first, then the orbitals of the listing.
  std::vector<int> expect = {3};
  for (std::size_t i = 0; i < pi.size(); ++i) {
    EXPECT_EQ(pi[i].pos, int(i) + 1);
    EXPECT_LT(pi[i].score, 1e-20);
    EXPECT_FALSE(pi[i].check);
    // Core orbitals carry the score 1e6 in the pi stage and must not turn up among three
    // candidates.
    EXPECT_EQ(mos.count(pi[i].mo), 0u);
    expect.push_back(pi[i].mo);
  }
  // The listing goes by score but the file by orbital number, so all but the leading count is
  // sorted before comparing.
  std::sort(expect.begin() + 1, expect.end());
  EXPECT_EQ(list_file(d.path() / "PIG"), expect);
  EXPECT_FALSE(d.exists("SIG"));
}

TEST(GalvorBenzene, Arguments) {
  const Benzene& b = Benzene::get();
  ASSERT_TRUE(b.ok) << b.log;
  struct Case {
    std::string args, file;
    int count;     // first line of the file
    bool checks;   // some listed orbital carries " please check"
  };
  // "' 2'" reaches the program as one argument with a leading blank, and in "3 9" the second
  // argument is ignored. A count of 4 still finds an orbital that vanishes at the midpoints, while
  // the fifth does not and sets the mark.
  const Case cases[] = {
      {"-", "SIG", -3, false}, {"-4", "SIG", -4, false}, {"4", "PIG", 4, false}, {"5", "PIG", 5, true},
      {"' 2'", "PIG", 2, false}, {"3 9", "PIG", 3, false}, {"21", "PIG", 21, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ScratchDir d("galvor");
    b.copy_to(d);
    const ProgramRun r = d.run_program("GALVOR", "", c.args);
    ASSERT_EQ(r.status, 0) << r.out;
    // The listing shows the count without its sign; only the file carries it.
    EXPECT_EQ(census(r.out, "Number of p-orbitals"), std::abs(c.count));
    const auto f = list_file(d.path() / c.file);
    ASSERT_EQ(int(f.size()), 1 + std::abs(c.count));
    EXPECT_EQ(f[0], c.count);
    EXPECT_TRUE(std::is_sorted(f.begin() + 1, f.end()));
    const auto pi = listed(r.out, "pi-orbitals are:");
    ASSERT_EQ(int(pi.size()), std::abs(c.count));
    bool any = false;
    for (const Listed& p : pi) {
      // Checks the mark on every row against the printed score, not just whether one occurs.
      EXPECT_EQ(p.check, p.score > 1e-9);
      any = any || p.check;
    }
    EXPECT_EQ(any, c.checks);
    // A run writes one of the two files and never touches the other name.
    EXPECT_FALSE(d.exists(c.file == "PIG" ? "SIG" : "PIG"));
  }
  // 21, every occupied orbital: the core ones enter with their score 1e6.
  ScratchDir d("galvor");
  b.copy_to(d);
  const auto pi = listed(d.run_program("GALVOR", "", "21").out, "pi-orbitals are:");
  ASSERT_EQ(pi.size(), 21u);
  // 21 orbitals less 6 core ones leave 15, so positions 16 to 21, indices 15 to 20, hold the core
  // orbitals.
  for (int i = 15; i < 21; ++i) EXPECT_EQ(pi[std::size_t(i)].score, 1e6);
}

// ZORVIK's -qf takes the lists: PIG's orbitals are the ones summed, SIG's
// the ones left out (a distance window without pairs ends its run there).
TEST(GalvorBenzene, ListsReadByQf) {
  const Benzene& b = Benzene::get();
  ASSERT_TRUE(b.ok) << b.log;
  ScratchDir d("galvor");
  b.copy_to(d);
  // Both runs share the directory, since one writes PIG and the other SIG.
  ASSERT_EQ(d.run_program("GALVOR", "").status, 0);
  ASSERT_EQ(d.run_program("GALVOR", "", "-").status, 0);
  const std::vector<int> pig = list_file(d.path() / "PIG"), sig = list_file(d.path() / "SIG");
  ASSERT_EQ(pig.size(), 4u);
  // Both files name the same three orbitals; only the sign of the first line tells whether they
  // are summed or left out.
  EXPECT_EQ(std::vector<int>(pig.begin() + 1, pig.end()), std::vector<int>(sig.begin() + 1, sig.end()));
  const std::pair<const char*, const char*> runs[] = {{"PIG", " MOs in the sum          ="},
                                                      {"SIG", " MOs deleted from sum    ="}};
  for (const auto& [file, label] : runs) {
    SCOPED_TRACE(file);
    const ProgramRun r = d.run_program("ZORVIK", "", std::string("-qf ") + file + " -d 5 -D 5.1");
    ASSERT_EQ(r.status, 0) << r.out;
    // Stays empty when the label is missing, so the comparison below fails rather than passing by
    // chance.
    std::vector<double> listed_mos;
    for (const std::string& l : lines_of(r.out))
      if (l.rfind(label, 0) == 0) listed_mos = numbers(l.substr(std::string(label).size()));
    // the count, then the orbitals
    EXPECT_EQ(listed_mos, (std::vector<double>{3, double(pig[1]), double(pig[2]), double(pig[3])})) << r.out;
  }
}

// Stops: nothing is written and an earlier list stays as it was.
TEST(GalvorBenzene, Stops) {
  const Benzene& b = Benzene::get();
  ASSERT_TRUE(b.ok) << b.log;
  struct Case {
    std::string args, message;
  };
  // "--" is not the lone minus, so it goes to the integer reader and fails there. "-22" is
  // reported as 22 because the sign is split off before the check against the occupied count.
  const Case cases[] = {
      {"x", "the command-line argument x"},
      {"2.5", "the command-line argument 2.5"},
      {"--", "the command-line argument --"},
      {"22", " GALVOR: 22 p-orbitals are more than the 21 occupied MOs"},
      {"-22", " GALVOR: 22 p-orbitals are more than the 21 occupied MOs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    ScratchDir d("galvor");
    b.copy_to(d);
    // The old lists and the snapshot of the directory show both a changed file and a new one.
    d.put("PIG", "old\n");
    d.put("SIG", "old\n");
    const auto before = d.files();
    const ProgramRun r = d.run_program("GALVOR", "", c.args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(d.files(), before);
  }
  // "0" writes nothing and prints no pi stage.
  ScratchDir d("galvor");
  b.copy_to(d);
  const ProgramRun r = d.run_program("GALVOR", "", "0");
  // A count of 0 is valid: the run ends normally after the core stage.
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.find("pi-orbitals are:"), std::string::npos);
  EXPECT_FALSE(d.exists("PIG") || d.exists("SIG"));
}

// Changes the working directory for one scope. The destructor restores it on every way out,
// including a failing write. The directory belongs to the whole process, so two such objects may
// only be nested.
class CurrentDir {
 public:
  // old_ is set in the initializer list, before the body changes the directory.
  explicit CurrentDir(const fs::path& p) : old_(fs::current_path()) { fs::current_path(p); }
  ~CurrentDir() { fs::current_path(old_); }

 private:
  fs::path old_;
};

// A molecule of s functions, one on each centre, nocc occupied orbitals
// spread over all of them.
void write_molecule(const ScratchDir& d, const std::vector<fx::Centre>& centres, int nocc, bool rcs = true) {
  // The fixture writers take no path and write to the current directory, so this object must stay
  // alive until both have returned.
  CurrentDir here(d.path());
  fx::Molecule m;
  m.centres = centres;
  m.rcs = rcs;
  const int nb = int(centres.size());
  for (int k = 0; k < nb; ++k) {
    m.prims.push_back({centres[std::size_t(k)].x, centres[std::size_t(k)].y, centres[std::size_t(k)].z, 0.8, 1.0});
    m.basis.push_back({k + 1, 1, k + 1, k + 1});
  }
  m.nmotot = m.nocc = nocc;
  for (int k = 1; k <= nocc; ++k) {
    fx::Mo mo{-1.0 - k, "OCCUPATO", {}};
    // Every centre gets a nonzero coefficient, so each orbital spreads over the whole molecule:
    // with three centres orbital 2 has 0.25, 1.0, 0.25.
    for (int mu = 1; mu <= nb; ++mu) mo.c.push_back(mu == k ? 1.0 : 0.25);
    m.mos.push_back(mo);
  }
  // Only the lower triangle is stored, row by row with ones on the diagonal; three functions give
  // 6 entries.
  for (int i = 1; i <= nb; ++i)
    for (int j = 1; j <= i; ++j) m.d0.push_back(i == j ? 1.0 : 0.0);
  fx::write_fort3(m);
  fx::write_fort11(m);
}

TEST(GalvorCensus, HandMadeMolecules) {
  struct Case {
    const char* what;
    std::vector<fx::Centre> centres;
    std::vector<std::pair<std::string, int>> counts;  // -1: no line
  };
  // The coordinates fix the neighbour counts. In the alkyne each carbon has the other at 2.27 and
  // a hydrogen at 2.0, so the tally is 4 and NPI 2. In the third molecule oxygen adds 1 and carbon
  // 2, and 3 / 2 gives 1. Around the nitrogen the two carbons are about 3.7 apart, so each has one
  // neighbour and adds nothing.
  const Case cases[] = {
      {"alkyne: a carbon with two neighbours adds 2",
       {{"C1", 0, 0, 0, 6}, {"C2", 0, 0, 2.27, 6}, {"H3", 0, 0, -2.0, 1}, {"H4", 0, 0, 4.27, 1}},
       {{"Number of Carbon-2  ", 2}, {"Number of Hydrogen  ", 2}, {"Number of core MOs  ", 2}, {"Number of p-orbitals", 2}}},
      {"formaldehyde: the carbonyl oxygen adds 1",
       {{"C1", 0, 0, 0, 6}, {"O2", 0, 0, 2.28, 8}, {"H3", 1.78, 0, -1.0, 1}, {"H4", -1.78, 0, -1.0, 1}},
       {{"Number of Carbon-3  ", 1}, {"Number of Oxygen-1  ", 1}, {"Number of core MOs  ", 2}, {"Number of p-orbitals", 1}}},
      {"an odd tally halves downwards",
       {{"O1", 0, 0, 0, 8}, {"C2", 0, 0, 2.2, 6}, {"H3", 0, 0, 4.2, 1}},
       {{"Number of Carbon-2  ", 1}, {"Number of Oxygen-1  ", 1}, {"Number of p-orbitals", 1}}},
      {"a nitrogen with two neighbours adds 1",
       {{"N1", 0, 0, 0, 7}, {"C2", 0, 0, 2.2, 6}, {"C3", 2.0, 0, -0.9, 6}},
       {{"Number of Nitrogen-2", 1}, {"Number of Carbon-2  ", -1}, {"Number of p-orbitals", 0}}},
      {"labels without a digit in the second place are no element",
       {{"C", 0, 0, 0, 6}, {"CL", 0, 0, 2.2, 17}, {"CA", 2.0, 0, -0.9, 6}, {"H", 0, 2, 0, 1}},
       {{"Number of Hydrogen  ", -1}, {"Number of core MOs  ", 0}, {"Number of p-orbitals", 0}}},
      {"distances of exactly 1.5 and 3.0 are no bonds",
       {{"C1", 0, 0, 0, 6}, {"C2", 0, 0, 1.5, 6}, {"C3", 0, 0, 4.5, 6}},
       {{"Number of Carbon-2  ", -1}, {"Number of core MOs  ", 3}, {"Number of p-orbitals", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir d("galvorfx");
    // One occupied orbital per centre keeps the core count within the occupied count, so none of
    // these molecules stops the run.
    write_molecule(d, c.centres, int(c.centres.size()));
    const ProgramRun r = d.run_program("GALVOR", "");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(census(r.out, "Number of atoms     "), int(c.centres.size()));
    for (const auto& [label, n] : c.counts) EXPECT_EQ(census(r.out, label), n) << label << "\n" << r.out;
  }
}

// s functions do not vanish between the atoms: the pi candidate is listed
// with " please check".
TEST(GalvorCensus, CandidateThatDoesNotVanish) {
  ScratchDir d("galvorfx");
  write_molecule(d, {{"C1", 0, 0, 0, 6}, {"O2", 0, 0, 2.28, 8}, {"H3", 1.78, 0, -1.0, 1}, {"H4", -1.78, 0, -1.0, 1}}, 4);
  const ProgramRun r = d.run_program("GALVOR", "");
  ASSERT_EQ(r.status, 0) << r.out;
  const auto pi = listed(r.out, "pi-orbitals are:");
  // Carbon with three neighbours and oxygen with one give a tally of 2, hence one candidate.
  ASSERT_EQ(pi.size(), 1u);
  EXPECT_GT(pi[0].score, 1e-9);
  EXPECT_TRUE(pi[0].check);
  // The mark is only a notice: the orbital still goes into the file.
  EXPECT_EQ(list_file(d.path() / "PIG"), (std::vector<int>{1, pi[0].mo}));
}

TEST(GalvorCensus, MoreCoresThanOrbitalsStops) {
  ScratchDir d("galvorfx");
  // Three carbons need three core orbitals but only two are occupied, so the run stops before the
  // core stage.
  write_molecule(d, {{"C1", 0, 0, 0, 6}, {"C2", 0, 0, 2.2, 6}, {"C3", 2.0, 0, -0.9, 6}}, 2);
  const auto before = d.files();
  const ProgramRun r = d.run_program("GALVOR", "");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(" GALVOR: 3 core MOs are more than the 2 occupied MOs"), std::string::npos) << r.out;
  EXPECT_EQ(d.files(), before);
}

// Data neither closed shell nor unrestricted stop in the loader.
TEST(GalvorCensus, UnknownWaveFunctionStops) {
  ScratchDir d("galvorfx");
  // The last argument clears the closed-shell flag of the fixture.
  write_molecule(d, {{"C1", 0, 0, 0, 6}, {"C2", 0, 0, 2.2, 6}}, 2, false);
  const ProgramRun r = d.run_program("GALVOR", "");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_FALSE(d.exists("PIG"));
}

// Ties keep the lower position first at each step; later swaps may move
// equal values.
TEST(GalvorSorts, SelectionSortWithItsTieRule) {
  using karvo::galvor::SORTDOWN;
  using karvo::galvor::SORTUP;
  std::vector<double> v = {0, 1.0, 3.0, 2.0, 3.0, 1.0};
  // The sort fills entries 1 to 5 itself, so the starting contents do not matter; entry 0 is never
  // written.
  std::vector<int> o(6);
  // Step 1 swaps the first 3.0, at position 2, to the front, giving 3 1 2 3 1. Step 2 swaps in the
  // one at position 4, giving 3 3 2 1 1 with the order 2 4 3 1 5.
  SORTDOWN(v, o, 5);
  EXPECT_EQ(v, (std::vector<double>{0, 3.0, 3.0, 2.0, 1.0, 1.0}));
  EXPECT_EQ(o, (std::vector<int>{0, 2, 4, 3, 1, 5}));
  // Position 1 takes the first 0 (orbital 2); orbital 1's 0.5 then moves to
  // position 2's place and back behind the second 0.
  v = {0, 0.5, 0.0, 0.0, 0.25};
  o.assign(5, 0);
  SORTUP(v, o, 4);
  EXPECT_EQ(v, (std::vector<double>{0, 0.0, 0.0, 0.25, 0.5}));
  EXPECT_EQ(o, (std::vector<int>{0, 2, 3, 4, 1}));
  v = {0, 1.0, 1.0, 1.0};
  o.assign(4, 0);
  SORTUP(v, o, 3);
  // With all values equal the strict comparison never finds a better one, so nothing is swapped
  // and the order stays 1 2 3.
  EXPECT_EQ(o, (std::vector<int>{0, 1, 2, 3}));
  // ties across a swap: 2 2 1 -> position 1 takes the 1, the first 2 goes
  // behind the second
  v = {0, 2.0, 2.0, 1.0};
  o.assign(4, 0);
  SORTUP(v, o, 3);
  EXPECT_EQ(o, (std::vector<int>{0, 3, 2, 1}));
}

TEST(GalvorSorts, ElementTest) {
  using karvo::galvor::is_element;
  EXPECT_TRUE(is_element("H1    ", 'H'));
  EXPECT_TRUE(is_element("C12   ", 'C'));
  EXPECT_TRUE(is_element("O3", 'O'));
  // Labels are padded with blanks, and a blank in the second place is no digit.
  EXPECT_FALSE(is_element("C     ", 'C'));
  EXPECT_FALSE(is_element("Cl    ", 'C'));
  // Only the second character decides; the digit in the third place does not help.
  EXPECT_FALSE(is_element("CA1   ", 'C'));
  EXPECT_FALSE(is_element("N1    ", 'C'));
}

}  // namespace

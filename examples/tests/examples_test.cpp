// The examples as a user meets them: the README's worked ammonia deck,
// copied from the README into a folder of one's own and run by
// run-chain.sh, against psi4's energy for that geometry and basis; the
// script's folder argument; the benzene deck's basis against its title.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

const fs::path SOURCE = KARVO_SOURCE_DIR;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  EXPECT_TRUE(in.good()) << p;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The text of the first fenced block after marker, each line with its
// newline; empty when there is none.
std::string block_after(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  if (at == std::string::npos) return "";
  const std::size_t open = text.find("\n```\n", at);
  EXPECT_NE(open, std::string::npos) << marker;
  if (open == std::string::npos) return "";
  const std::size_t begin = open + 5, close = text.find("\n```\n", begin - 1);
  EXPECT_NE(close, std::string::npos) << marker;
  if (close == std::string::npos) return "";
  return text.substr(begin, close + 1 - begin);
}

// The number after marker in text; NaN when there is none.
double number_after(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  EXPECT_NE(at, std::string::npos) << marker;
  if (at == std::string::npos) return NAN;
  std::istringstream in(text.substr(at + marker.size()));
  double v = NAN;
  in >> v;
  return v;
}

struct ChainRun {
  int status = -1;
  std::string out;  // standard output and error together
};

// run-chain.sh with one argument, from directory `from`; its temporary
// directories go under d/tmp.
ChainRun run_chain(const karvo::test::ScratchDir& d, const fs::path& from, const std::string& arg) {
  fs::create_directories(d.path() / "tmp");
  const std::string cmd = "cd '" + from.string() + "' && KARVO_BIN='" KARVO_BIN_DIR "' TMPDIR='" +
                          (d.path() / "tmp").string() + "' bash '" + (SOURCE / "examples/run-chain.sh").string() +
                          "' '" + arg + "' > '" + d.file("chain.txt") + "' 2>&1";
  const int st = std::system(cmd.c_str());
  ChainRun r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = slurp(d.path() / "chain.txt");
  return r;
}

bool tmp_is_empty(const karvo::test::ScratchDir& d) { return fs::is_empty(d.path() / "tmp"); }

const char* const DECKS[] = {"teskaro.in", "dolvask.in", "pormeld.in", "quilmer.in"};

TEST(Examples, ReadmeAmmoniaDeckRunsTheChainToPsi4sEnergy) {
  const std::string readme = slurp(SOURCE / "README.md");
  const double psi4 = number_after(slurp(SOURCE / "examples/ammonia/psi4/ammonia.out"), "Total Energy =");
  ASSERT_TRUE(std::isfinite(psi4));
  // The README states psi4's number to the digits it prints.
  EXPECT_NEAR(number_after(readme, "psi4 1.3.2 gives "), psi4, 1e-11);

  // The deck as the README prints it is the deck of the example.
  karvo::test::ScratchDir d("examples");
  const fs::path mine = d.path() / "my ammonia";
  fs::create_directories(mine);
  for (const char* deck : DECKS) {
    SCOPED_TRACE(deck);
    const std::string text = block_after(readme, "`examples/ammonia/" + std::string(deck) + "`:");
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text, slurp(SOURCE / "examples/ammonia" / deck));
    std::ofstream(mine / deck, std::ios::binary) << text;
  }

  // A relative path with a blank in it, from the folder above.
  const ChainRun r = run_chain(d, d.path(), "./my ammonia");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out.rfind("my ammonia\n", 0), 0u) << r.out;
  const double e = number_after(r.out, "SCF energy");
  EXPECT_NEAR(e, psi4, 1e-8) << r.out;
  for (const char* centre : {"\n  N1 ", "\n  H1 ", "\n  H2 ", "\n  H3 "})
    EXPECT_NE(r.out.find(centre), std::string::npos) << centre << "\n" << r.out;
  EXPECT_TRUE(tmp_is_empty(d));
  // The folder is only read.
  for (const auto& f : fs::directory_iterator(mine)) EXPECT_EQ(f.path().extension(), ".in") << f.path();

  // By the example's name, from anywhere: the same summary.
  const ChainRun by_name = run_chain(d, "/", "ammonia");
  ASSERT_EQ(by_name.status, 0) << by_name.out;
  EXPECT_EQ(by_name.out, "ammonia\n" + r.out.substr(r.out.find('\n') + 1));

  // The README's occupations by symmetry block give the same energy.
  std::ofstream(mine / "dolvask.in", std::ios::binary)
      << block_after(readme, "The same occupation by symmetry block");
  const ChainRun cenota = run_chain(d, d.path(), mine.string());
  ASSERT_EQ(cenota.status, 0) << cenota.out;
  EXPECT_NEAR(number_after(cenota.out, "SCF energy"), e, 1e-10) << cenota.out;
}

// What run-chain.sh refuses, with status 2 and no working directory left.
TEST(Examples, RunChainRefusesWhatIsNoFolderOfDecks) {
  karvo::test::ScratchDir d("examples");
  fs::create_directories(d.path() / "three");
  for (const char* deck : {"teskaro.in", "dolvask.in", "pormeld.in"}) std::ofstream(d.path() / "three" / deck) << "\n";
  struct Case {
    std::string arg, message;
  };
  const Case cases[] = {
      {"./nowhere", "./nowhere is neither an example nor a folder"},
      {"nowhere", "nowhere is neither an example nor a folder"},
      {"three", "three/quilmer.in not found"},
      {"", "usage: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const ChainRun r = run_chain(d, d.path(), c.arg);
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_TRUE(tmp_is_empty(d));
  }
}

// The README's command for a molecule of one's own, as a user gives it:
// chain and ZORVIK, the working directory kept and named, each pair's
// strength in a.u. and nA/T.  Run from the source tree with the programs of
// this build (KARVO_BIN: nothing installed or built).
struct Strength {
  std::string pair;
  double au = NAN, nat = NAN;
  std::string nat_text;
};

ChainRun run_readme_command(const karvo::test::ScratchDir& d, const std::string& folder) {
  std::string cmd = block_after(slurp(SOURCE / "README.md"), "folder and run, from the top of this checkout:");
  const std::string placeholder = "\"path/to/folder\"";
  const std::size_t at = cmd.find(placeholder);
  EXPECT_NE(at, std::string::npos) << cmd;
  if (at == std::string::npos) return {};
  cmd.replace(at, placeholder.size(), "'" + folder + "'");
  cmd.pop_back();  // the newline
  fs::create_directories(d.path() / "tmp");
  const std::string line = "cd '" + SOURCE.string() + "' && KARVO_BIN='" KARVO_BIN_DIR "' TMPDIR='" +
                           (d.path() / "tmp").string() + "' " + cmd + " > '" + d.file("run.txt") + "' 2>&1";
  const int st = std::system(line.c_str());
  ChainRun r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = slurp(d.path() / "run.txt");
  return r;
}

// The rows of the summary's table: "  A - B   distance   au   nA/T".
std::vector<Strength> strengths(const std::string& out) {
  std::vector<Strength> all;
  std::istringstream in(out.substr(std::min(out.size(), out.find("strength nA/T"))));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && !line.empty()) {
    std::istringstream f(line);
    Strength s;
    std::string a, dash, b, dist;
    f >> a >> dash >> b >> dist >> s.au >> s.nat_text;
    s.pair = a + dash + b;
    s.nat = std::strtod(s.nat_text.c_str(), nullptr);
    all.push_back(s);
  }
  return all;
}

std::string kept_directory(const ChainRun& r) {
  const std::string key = "\nworking directory: ";
  const std::size_t at = r.out.rfind(key);
  if (at == std::string::npos) return "";
  const std::size_t end = r.out.find('\n', at + key.size());
  return r.out.substr(at + key.size(), end - at - key.size());
}

TEST(Examples, OwnMoleculeCommandEndsInBondCurrentStrengths) {
  karvo::test::ScratchDir d("examples");
  const fs::path mine = d.path() / "my ammonia";
  fs::create_directories(mine);
  for (const char* deck : DECKS) fs::copy_file(SOURCE / "examples/ammonia" / deck, mine / deck);
  const ChainRun r = run_readme_command(d, mine.string());
  ASSERT_EQ(r.status, 0) << r.out;
  const std::string work = kept_directory(r);
  ASSERT_FALSE(work.empty()) << r.out;
  EXPECT_EQ(fs::path(work).parent_path(), d.path() / "tmp") << r.out;
  for (const char* f : {"fort.3", "fort.11", "fort.23", "fort.28", "quilmer.out", "zorvik.out", "ZOV.3d"})
    EXPECT_TRUE(fs::exists(fs::path(work) / f)) << f;
  // Each N-H bond lies in a mirror plane that holds the field: no net current.
  const std::string listing = slurp(fs::path(work) / "zorvik.out");
  EXPECT_NE(listing.find(" ====> Pair N1    -  H1 "), std::string::npos) << listing;
  const std::vector<Strength> all = strengths(r.out);
  ASSERT_EQ(all.size(), 3u) << r.out;
  for (const Strength& s : all) {
    SCOPED_TRACE(s.pair);
    EXPECT_EQ(s.pair.substr(0, 4), "N1-H") << r.out;
    EXPECT_LT(std::fabs(s.au), 1e-8) << r.out;
  }
  // The folder is only read.
  for (const auto& f : fs::directory_iterator(mine)) EXPECT_EQ(f.path().extension(), ".in") << f.path();

  // Benzene by name: 12.38 nA/T on every C-C bond, each nA/T value the
  // listing's a.u. times e^2/m_e to the digits printed.
  const ChainRun b = run_readme_command(d, "benzene");
  ASSERT_EQ(b.status, 0) << b.out;
  int cc = 0;
  for (const Strength& s : strengths(b.out)) {
    SCOPED_TRACE(s.pair);
    const std::size_t point = s.nat_text.find('.');
    ASSERT_NE(point, std::string::npos);
    const double unit = std::pow(10.0, -double(s.nat_text.size() - point - 1));
    EXPECT_LE(unit, 1e-3);
    EXPECT_LE(std::fabs(s.nat - s.au * 28.1794032467), 0.5 * unit * (1 + 1e-9)) << b.out;
    if (s.pair[3] == 'C') {
      ++cc;
      EXPECT_NEAR(std::fabs(s.nat), 12.38, 0.005) << b.out;
    }
  }
  EXPECT_EQ(cc, 6) << b.out;
}

// The benzene deck is 6-31G**, as its title says: 6-31G* on the hydrogens
// too gives them their p shell, 6 x 15 + 6 x 5 functions.
TEST(Examples, BenzeneTitleNamesItsBasis) {
  std::string deck = slurp(SOURCE / "examples/benzene/teskaro.in");
  EXPECT_EQ(deck.rfind("BENZENE, D6H, 6-31G**, ", 0), 0u) << deck;
  karvo::test::ScratchDir d("examples");
  // The molecule file alone: NOINT with the deck's own option lines.
  deck.insert(deck.find('\n') + 1, "NOINT\n");
  const karvo::test::ProgramRun r = d.run_program("TESKARO", deck);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find(" NO. DI FUNZIONI DI BASE..........=  120\n"), std::string::npos) << r.out;
}

}  // namespace

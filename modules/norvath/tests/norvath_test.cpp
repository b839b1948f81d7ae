// NORVATH end to end: fort.24 against the direct transformation of the AO
// integrals, the SCF energy and the orbital energies rebuilt from it, the
// cuts, the particle-hole file, blocks, restarts, threads and bad input.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <set>

#include "modules/norvath/tests/norvath_test_util.h"

namespace {

using namespace norvath_test;

// The title, one line of keywords and an empty line, then the frozen-orbital lines with an empty
// line of their own. run_deck("EPSINT 0", "GELATO 1") gives "ACQUA NORVATH\nEPSINT 0\n\nGELATO
// 1\n\n"; with no keys the second line is simply empty.
std::string run_deck(const std::string& keys, const std::string& frozen = "") {
  return "ACQUA NORVATH\n" + keys + "\n\n" + frozen + (frozen.empty() ? "" : "\n\n");
}

ProgramRun norvath(const ScratchDir& d, const std::string& input, const std::string& args = "",
                   const std::string& before = "") {
  return d.run_program("NORVATH", input, args, before);
}

// Every entry equals the direct value; every direct value above tol is on
// the file; each integral is there once.
void check_direct(const Reference& R, const Numbering& N, const MoFile& f, double tol, const std::string& what) {
  // The map in MoFile already refuses the same packed words twice. This set holds orbital_key
  // forms, so it also catches one integral written under two index orders: (0 1|3 2) and (2 3|1 0)
  // both become (3 2|1 0).
  std::set<std::array<int, 4>> keys;
  double worst = 0.0;
  for (const auto& [w, v] : f.v) {
    const auto o = orbitals(N, w);
    worst = std::max(worst, std::fabs(v - R.at(o[0], o[1], o[2], o[3])));
    EXPECT_TRUE(keys.insert(orbital_key(o)).second) << what << ": an integral twice";
  }
  EXPECT_LE(worst, tol) << what;
  std::vector<int> act;
  for (int o : N.occ) act.push_back(o);
  for (int o : N.virt) act.push_back(o);
  std::sort(act.begin(), act.end());
  int64_t missing = 0;
  for (int i : act)
    for (int j : act)
      for (int k : act)
        for (int l : act) {
          // Keeps one ordering of each integral, i >= j, k >= l and (i,j) >= (k,l). That is the
          // form orbital_key produces, so the four indices can be looked up in keys as they are.
          if (j > i || l > k || std::make_pair(k, l) > std::make_pair(i, j)) continue;
          // An integral no larger than tol may be absent from the file, for instance one that is
          // zero by symmetry.
          if (std::fabs(R.at(i, j, k, l)) > tol && !keys.count({i, j, k, l})) ++missing;
        }
  EXPECT_EQ(missing, 0) << what;
}

// The file's integral over four orbitals (0 when absent).
struct Lookup {
  std::map<std::array<int, 4>, double> v;
  Lookup(const Numbering& N, const MoFile& f) {
    // Stored under the ordered key, and operator() orders its arguments the same way, so callers
    // may give the indices in any of the eight equivalent orders.
    for (const auto& [w, x] : f.v) v[orbital_key(orbitals(N, w))] = x;
  }
  double operator()(int i, int j, int k, int l) const {
    const auto it = v.find(orbital_key({i, j, k, l}));
    return it == v.end() ? 0.0 : it->second;
  }
};

// Reads the 13 columns after the first occurrence of the label. A label that is not in the listing
// gives -1, which no count in the file can equal, so a lost line fails instead of passing as zero.
int64_t listed_count(const std::string& out, const std::string& label) {
  const std::size_t at = out.find(label);
  if (at == std::string::npos) return -1;
  return std::stoll(out.substr(at + label.size(), 13));
}

class Norvath : public ::testing::TestWithParam<std::string> {};

TEST_P(Norvath, IntegralsEqualTheDirectTransformation) {
  const Chain& c = chain(GetParam());
  ScratchDir d("norvath");
  copy_into(c, d);
  const ProgramRun r = norvath(d, run_deck("EPSINT 0"));
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_TRUE(contains(r.out, "CONCLUSIONE NORMALE DI NORVATH"));
  const Reference R = reference(d.path());
  const Numbering N = numbering(R);
  const MoFile f = read_mofile(d.file("fort.24"), int(N.occ.size()), int(N.virt.size()));
  check_direct(R, N, f, 1e-11, GetParam());

  // Records: only the last carries last = 1; the printed counts are the file's.
  ASSERT_FALSE(f.shape.empty());
  for (std::size_t k = 0; k + 1 < f.shape.size(); ++k) EXPECT_EQ(f.shape[k].second, 0);
  EXPECT_EQ(f.shape.back().second, 1);
  for (int t = 1; t <= 53; ++t) {
    // The type number takes a field of three columns: two blanks before 1 to 9, one before 10 to
    // 53.
    std::string label = " NO. INTEGRALI DI TIPO" + std::string(t < 10 ? "  " : " ") + std::to_string(t) + " =";
    EXPECT_EQ(listed_count(r.out, label), f.types[std::size_t(t)]) << t;
  }
  EXPECT_EQ(listed_count(r.out, " NO. INTEGRALI  BIELETTRONICI BASE MO ="), f.total);

  // The SCF energy and the orbital energies from fort.24 and h.
  const Lookup I(N, f);
  // Closed-shell electronic energy: 2 h(ii) over the occupied orbitals plus 2 (ii|jj) - (ij|ij)
  // over ordered pairs, so no factor of one half appears. With a single occupied orbital it
  // reduces to 2 h + (11|11).
  double e = 0.0;
  for (int i : N.occ) {
    e += 2.0 * R.h[std::size_t(i) * R.nmo + i];
    for (int j : N.occ) e += 2.0 * I(i, i, j, j) - I(i, j, i, j);
  }
  EXPECT_NEAR(e, listed(c.dolvask_out, "ENERGIA ELETTRONICA TOTALE............"), 1e-9);
  // The diagonal of the Fock matrix, which at convergence is the orbital energy. It runs over the
  // virtual orbitals too, and so tests integral types the energy above does not touch. Orbital
  // energies feel what is left of the SCF error more strongly than the total energy does, and the
  // tolerance is wider.
  for (int p = 0; p < R.nmo; ++p) {
    double fpp = R.h[std::size_t(p) * R.nmo + p];
    for (int j : N.occ) fpp += 2.0 * I(p, p, j, j) - I(p, j, p, j);
    EXPECT_NEAR(fpp, R.eps[std::size_t(p)], 1e-7) << p;
  }
}

INSTANTIATE_TEST_SUITE_P(Molecules, Norvath, ::testing::Values("water", "c1", "d2h"));

TEST(NorvathCuts, DefaultCutsStayWithinWhatTheyAllow) {
  const Chain& c = chain("water");
  ScratchDir a("norvath"), b("norvath");
  copy_into(c, a);
  copy_into(c, b);
  ASSERT_EQ(norvath(a, run_deck("EPSINT 0")).status, 0);
  ASSERT_EQ(norvath(b, run_deck("")).status, 0);
  const Reference R = reference(a.path());
  const Numbering N = numbering(R);
  const MoFile f0 = read_mofile(a.file("fort.24"), int(N.occ.size()), int(N.virt.size()));
  const MoFile f = read_mofile(b.file("fort.24"), int(N.occ.size()), int(N.virt.size()));
  const double S = double(R.n) * R.n * R.maxc * R.maxc;
  // An error of up to 1e-10 in each AO pair, weighted by two coefficients of at most maxc, adds up
  // to at most S times 1e-10 over n * n pairs; over all four indices it is S * S, and each of the
  // nops images can contribute. The 1 covers the cut on the final value. With n = 7, maxc = 1 and
  // nops = 4, S is 49 and the bound 1e-10 * (1 + 4 * 2450) = 9.801e-7.
  const double bound = 1e-10 * (1.0 + R.nops * (S + S * S));
  EXPECT_LE(f.total, f0.total);
  for (const auto& [w, v] : f.v) {
    EXPECT_GE(std::fabs(v), 1e-10);
    // The cut run may drop entries but not add any; the assertion also guards the at() below it.
    ASSERT_TRUE(f0.v.count(w));
    EXPECT_LE(std::fabs(v - f0.v.at(w)), bound);
  }
  for (const auto& [w, v] : f0.v) {
    if (!f.v.count(w)) {
      EXPECT_LE(std::fabs(v), bound);
    }
  }
}

TEST(NorvathParticleHole, HoldsEveryIntegralTheExcitationsUse) {
  const Chain& c = chain("water");
  ScratchDir a("norvath"), b("norvath");
  copy_into(c, a);
  copy_into(c, b);
  ASSERT_EQ(norvath(a, run_deck("EPSINT 0")).status, 0);
  const ProgramRun r = norvath(b, run_deck("PARTICLE-HOLE EPSINT 0"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " TRASFORMAZIONE PARTICLE-HOLE\n"));
  const Reference R = reference(a.path());
  const Numbering N = numbering(R);
  const MoFile full = read_mofile(a.file("fort.24"), int(N.occ.size()), int(N.virt.size()));
  const MoFile ph = read_mofile(b.file("fort.24"), int(N.occ.size()), int(N.virt.size()));
  EXPECT_LT(ph.total, full.total);
  // The integral types that have to be complete in the particle-hole file. Other types may be
  // there as well, and the last loop checks their values too.
  const std::set<int> used{13, 14, 31, 32, 37, 38, 51, 52, 53};
  int64_t n = 0;
  for (const auto& [w, v] : full.v) {
    if (!used.count(fr::MO_T(w.second))) continue;
    ++n;
    const auto it = ph.v.find(w);
    ASSERT_NE(it, ph.v.end());
    EXPECT_NEAR(it->second, v, 1e-11);
  }
  // Without this the loop above would pass on a file that held none of the wanted types.
  EXPECT_GT(n, 0);
  for (const auto& [w, v] : ph.v) {
    const auto o = orbitals(N, w);
    EXPECT_NEAR(v, R.at(o[0], o[1], o[2], o[3]), 1e-11);
  }
}

// The entries of fort.24 in file order.
std::vector<std::tuple<int32_t, int32_t, double>> entries(const std::string& file) {
  // A list and not a map, so that the order of the entries, and a repeated one, stay visible to
  // the comparisons.
  std::vector<std::tuple<int32_t, int32_t, double>> all;
  rt::UnitFile u = rt::UnitFile::open(24, file, rt::OpenStatus::Old);
  fr::MO_RECORD rec;
  while (fr::MO_TRY_READ_RECORD(u, rec))
    for (int k = 0; k < rec.N; ++k) all.emplace_back(rec.W[std::size_t(2 * k)], rec.W[std::size_t(2 * k + 1)], rec.V[std::size_t(k)]);
  return all;
}

int count_lines(const std::string& out, const std::string& start) {
  int n = 0;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) n += line.rfind(start, 0) == 0;
  return n;
}

TEST(NorvathBlocks, TinyAndLargeMemoryGiveTheSameIntegrals) {
  const Chain& c = chain("water");
  ScratchDir a("norvath"), b("norvath");
  copy_into(c, a);
  copy_into(c, b);
  const ProgramRun big = norvath(a, run_deck(""), "", "export KARVO_INTFILE_PASSES=1; ");
  const ProgramRun tiny = norvath(b, run_deck(""), "-memr 2 -memi 1", "export KARVO_INTFILE_PASSES=1; ");
  ASSERT_EQ(big.status, 0) << big.out;
  ASSERT_EQ(tiny.status, 0) << tiny.out;
  // The listing has one such line for each block of the first half, so this is the number of
  // blocks. Five blocks would have to show 6 passes over the integral file, and the single block
  // of the large run shows 2.
  const int blocks1 = count_lines(tiny.out, " TRASFORMA (PQ|RS)");
  EXPECT_GT(blocks1, 3);
  EXPECT_GT(count_lines(tiny.out, " TRASFORMA (KL|RS)"), 3);
  EXPECT_EQ(count_lines(big.out, " TRASFORMA (PQ|RS)"), 1);
  // One counting pass, then one read a block.
  EXPECT_TRUE(contains(karvo::test::read_text(b.path() / "stderr.txt"), " INTFILE PASSES " + std::to_string(blocks1 + 1)));
  EXPECT_TRUE(contains(karvo::test::read_text(a.path() / "stderr.txt"), " INTFILE PASSES 2"));
  const auto e1 = entries(a.file("fort.24")), e2 = entries(b.file("fort.24"));
  ASSERT_EQ(e1.size(), e2.size());
  for (std::size_t k = 0; k < e1.size(); ++k) {
    // The packed words must agree position by position; the values are left a margin for rounding.
    ASSERT_EQ(std::get<0>(e1[k]), std::get<0>(e2[k]));
    ASSERT_EQ(std::get<1>(e1[k]), std::get<1>(e2[k]));
    ASSERT_NEAR(std::get<2>(e1[k]), std::get<2>(e2[k]), 1e-14);
  }
  const Reference R = reference(a.path());
  const Numbering N = numbering(R);
  // The same entries are spread over more records in the tiny run, so the two files cannot be
  // compared byte by byte.
  EXPECT_GT(read_mofile(b.file("fort.24"), int(N.occ.size()), int(N.virt.size())).records,
            read_mofile(a.file("fort.24"), int(N.occ.size()), int(N.virt.size())).records);
}

TEST(NorvathBlocks, MemoryChecks) {
  // Water: the fixed layout does not fit -memr 1; N2: it fits -memr 3, but
  // less than NBASIS(NBASIS+1)/2 words are left for a block.
  struct Case {
    const char* mol;
    // -memr counts units of 1024 words: 1 gives the 1024 words of the first message, short of the
    // 1084 that water asks for.
    const char* args;
    std::string says;
  } cases[] = {
      {"water", "-memr 1",
       "\n RICHIESTE      1084 PAROLE DI MEMORIA REALI,\n DISPONIBILI    1024 PAROLE DI MEMORIA REALI.\n" + kLatin},
      {"d2h", "-memr 3", "\n ERRORI IN PRISEM: MEMORIA NON SUFFICIENTE\n" + kLatin},
  };
  for (const Case& k : cases) {
    ScratchDir d("norvath");
    copy_into(chain(k.mol), d);
    const auto before = d.files();
    const ProgramRun r = norvath(d, run_deck(""), k.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.out, k.says)) << r.out;
    EXPECT_EQ(changed(before, d.files()), "");
  }
}

TEST(NorvathThreads, ListingAndFileDoNotDependOnTheThreadCount) {
  for (const char* mol : {"water", "d2h"}) {
    const Chain& c = chain(mol);
    ScratchDir a("norvath"), b("norvath");
    copy_into(c, a);
    copy_into(c, b);
    const ProgramRun r1 = norvath(a, run_deck("EPSINT 1E-12"), "-memr 4", karvo::test::threads(1));
    const ProgramRun r4 = norvath(b, run_deck("EPSINT 1E-12"), "-memr 4", karvo::test::threads(4));
    ASSERT_EQ(r1.status, 0) << r1.out;
    ASSERT_EQ(r4.status, 0) << r4.out;
    EXPECT_EQ(karvo::test::without_time(r1.out), karvo::test::without_time(r4.out)) << mol;
    // Byte for byte, with no tolerance: the sums behind each value must not depend on how the work
    // is shared among the threads.
    EXPECT_EQ(karvo::test::read_text(a.path() / "fort.24"), karvo::test::read_text(b.path() / "fort.24")) << mol;
  }
}

// ---------------------------------------------------------------------------
// Restarts: a run killed once unit 26 names block 2 of the pass, then
// RESTART.

// The block that fort.26 names (-1 when it is not a whole record).
int restart_block(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char b[24];
  // 4 bytes of marker, 16 of payload and 4 of marker. The file is polled while another process
  // writes it, so a short read is an ordinary case and gives -1.
  if (!in.read(b, 24)) return -1;
  int32_t mark, block;
  std::memcpy(&mark, b, 4);
  std::memcpy(&block, b + 4, 4);
  return mark == 16 ? block : -1;
}

// Runs NORVATH in d and kills it with SIGKILL once fort.26 names block 2 or
// more of the pass (the first while fort.24 does not exist, the second
// once it does).  False when the run ended before.
bool kill_at_block2(const ScratchDir& d, const std::string& input, const std::string& memr, const std::string& memi,
                    bool second) {
  d.put("stdin.txt", input);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The child moves into the scratch directory first, because stdin.txt, stdout.txt and the fort
    // files are named relative to it. On failure it leaves through _exit, which skips the exit
    // handlers and the unflushed buffers inherited from the test process.
    if (::chdir(d.path().c_str()) != 0 || !std::freopen("stdin.txt", "r", stdin) ||
        !std::freopen("stdout.txt", "w", stdout))
      ::_exit(127);
    const std::string exe = std::string(KARVO_BIN_DIR) + "/NORVATH";
    ::execl(exe.c_str(), "NORVATH", "-memr", memr.c_str(), "-memi", memi.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  const std::string f26 = d.file("fort.26"), f24 = d.file("fort.24");
  // Both conditions are needed: fort.26 numbers the blocks of either pass, and the presence of
  // fort.24 tells which pass it is.
  auto seen = [&] { return restart_block(f26) >= 2 && fs::exists(f24) == second; };
  int st = 0;
  // When the run ends by itself, this waitpid has already reaped it, so returning here leaves no
  // process behind.
  while (!seen())
    if (::waitpid(pid, &st, WNOHANG) == pid) return false;
  ::kill(pid, SIGSTOP);
  ::waitpid(pid, &st, WUNTRACED);
  // The run may have moved on between the last poll and the stop, for example into the next pass.
  // The files are looked at again while the process stands still, and this second look decides the
  // result.
  const bool still = seen();
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &st, 0);
  return still;
}

TEST(NorvathRestart, KilledPassesResumeToTheSameFile) {
  const Chain& c = chain("d2h");
  ScratchDir whole("norvath");
  copy_into(c, whole);
  // The restarts below use the same -memr 5 -memi 4, since the block division has to be that of
  // the killed run.
  ASSERT_EQ(norvath(whole, run_deck(""), "-memr 5 -memi 4").status, 0);
  const std::string expect = karvo::test::read_text(whole.path() / "fort.24");
  struct Case {
    bool second;
    const char* restart;
  } cases[] = {{false, "RESTART"}, {true, "RESTART SECONDA"}};
  for (const Case& k : cases) {
    bool killed = false;
    // Whether the kill lands in the wanted block depends on timing, so there are up to eight
    // tries, each in a new directory.
    for (int attempt = 0; attempt < 8 && !killed; ++attempt) {
      ScratchDir d("norvath");
      copy_into(c, d);
      if (!kill_at_block2(d, run_deck(""), "5", "4", k.second)) continue;
      killed = true;
      ASSERT_EQ(restart_block(d.file("fort.26")) >= 2, true);
      if (!k.second) {
        // Other blocks than the killed run's: refused, nothing changed.
        const auto before = d.files();
        // Done in the killed run's own directory, so the good restart that follows also shows that
        // the refusal spoiled nothing.
        const ProgramRun bad = norvath(d, run_deck("RESTART"), "-memr 6 -memi 4");
        EXPECT_EQ(bad.status, 1) << bad.out;
        EXPECT_TRUE(contains(bad.out, "ALTRO -memr, O ALTRO FILE DI INTEGRALI")) << bad.out;
        EXPECT_EQ(changed(before, d.files()), "");
      }
      const ProgramRun r = norvath(d, run_deck(k.restart), "-memr 5 -memi 4");
      ASSERT_EQ(r.status, 0) << r.out;
      EXPECT_TRUE(contains(r.out, "\n RESTART\n"));
      EXPECT_EQ(karvo::test::read_text(d.path() / "fort.24"), expect) << k.restart;
      EXPECT_FALSE(d.exists("fort.26"));
      EXPECT_FALSE(d.exists("fort.25"));
    }
    // If no try hit the block, the checks in the loop never ran, and the test must fail for that.
    EXPECT_TRUE(killed) << k.restart << ": the run always ended before block 2";
  }
}

// ---------------------------------------------------------------------------
// Options and checks.

TEST(NorvathOptions, GelatoWritesTheSelectionRecord) {
  const Chain& c = chain("water");
  ScratchDir d("norvath");
  copy_into(c, d);
  const ProgramRun r = norvath(d, run_deck("EPSINT 0", "GELATO 1"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " FROZEN ORBITALS\n ---------------\n          FROZEN OCCUPIED ORBITAL   1\n")) << r.out;
  rt::UnitFile u = rt::UnitFile::open(3, d.file("fort.3"), rt::OpenStatus::Old);
  fr::MOLHEAD h;
  fr::SEEK_MOLSYM(u, h);
  // fort.3 is read in sequence: the symmetry records are skipped first, then comes the
  // orbital-count record, and the selection record directly after it has to be the last of the
  // file.
  fr::SKIP_MOLSYM(u, h.NBASIS);
  rt::RecordReader oc = u.read();
  const int nmo = oc.i4(), nocc = oc.i4();
  fr::SELECTION s;
  ASSERT_EQ(fr::READ_SELECTION(u, nmo, nocc, s), fr::SelectionState::Present);
  EXPECT_TRUE(u.at_end());
  EXPECT_EQ(s.NACT, nmo - 1);
  EXPECT_EQ(s.NACTOCC, nocc - 1);
  // MARK has one entry for each orbital, 1 for a frozen one; with seven orbitals GELATO 1 would
  // give 1 0 0 0 0 0 0.
  std::vector<int32_t> marks(std::size_t(nmo), 0);
  marks[0] = 1;
  EXPECT_EQ(s.MARK, marks);
  // The integrals are those of the orbitals left.
  const Reference R = reference(d.path());
  // The frozen list counts from 1, the orbitals in Numbering from 0. With orbital 1 left out,
  // active occupied number 1 stands for index 1, which is how the packed words must now be read.
  const Numbering N = numbering(R, {1});
  check_direct(R, N, read_mofile(d.file("fort.24"), int(N.occ.size()), int(N.virt.size())), 1e-11, "GELATO 1");
}

TEST(NorvathOptions, PrimaSecondaRunsNoPass) {
  const Chain& c = chain("water");
  ScratchDir d("norvath");
  copy_into(c, d);
  ProgramRun r = norvath(d, run_deck("PRIMA SECONDA"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(contains(r.out, "SEMITRASFORMAZIONE:"));
  ASSERT_TRUE(d.exists("fort.24"));
  EXPECT_EQ(d.size("fort.24"), 0u);
  // This text is no valid record, so the second run must neither replace the file nor stumble over
  // its content.
  d.put("fort.24", "what was there");
  r = norvath(d, run_deck("PRIMA SECONDA"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(karvo::test::read_text(d.path() / "fort.24"), "what was there");
}

TEST(NorvathOptions, TwentyPiecesGiveTheOnePieceFile) {
  const Chain& c = chain("water");
  ScratchDir one("norvath"), many("norvath");
  copy_into(c, one);
  copy_into(c, many);
  ASSERT_EQ(norvath(one, run_deck("EPSINT 0")).status, 0);
  // TESKARO's pieces beside the chain's fort.3 and fort.11.
  std::string deck = karvo::test::read_text(examples() / "water/teskaro.in");
  ASSERT_TRUE(contains(deck, "ANGSTR\n"));
  // The 7 is the length of "ANGSTR\n"; the assertion before it makes sure that find() has a
  // position to return.
  deck.replace(deck.find("ANGSTR\n"), 7, "ANGSTR\nBIFILES 20\n");
  // With the single integral file gone, the run below has nothing but the twenty pieces to read
  // from.
  many.remove("fort.4");
  const ProgramRun t = many.run_program("TESKARO", deck);
  ASSERT_EQ(t.status, 0) << t.out;
  // copy_file without an overwrite option fails on an existing target, so fort.3 is removed before
  // the chain's copy, which has the orbital records, is put back.
  many.remove("fort.3");
  fs::copy_file(c.dir->path() / "fort.3", many.path() / "fort.3");
  ASSERT_TRUE(many.exists("fort.80"));
  // 20 + 19 = 39 is the largest sum accepted, as BIFILES + BIFILESEMI >= 40 is refused.
  const ProgramRun r = norvath(many, run_deck("BIFILES 20 BIFILESEMI 19 EPSINT 0"));
  ASSERT_EQ(r.status, 0) << r.out;
  // Units 81 to 99 are nineteen files, as many as BIFILESEMI asks for; none may remain after a
  // normal end.
  for (int u = 81; u <= 99; ++u) EXPECT_FALSE(many.exists("fort." + std::to_string(u)));
  const auto e1 = entries(one.file("fort.24")), e2 = entries(many.file("fort.24"));
  ASSERT_EQ(e1.size(), e2.size());
  for (std::size_t k = 0; k < e1.size(); ++k) {
    ASSERT_EQ(std::get<0>(e1[k]), std::get<0>(e2[k]));
    ASSERT_EQ(std::get<1>(e1[k]), std::get<1>(e2[k]));
    ASSERT_NEAR(std::get<2>(e1[k]), std::get<2>(e2[k]), 1e-12);
  }
}

}  // namespace

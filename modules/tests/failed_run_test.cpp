// A failed run loses nothing: a complete chain directory (molecule file,
// integrals, orbitals, operators, response files, a checkpoint), one program
// run with one mistake, and every file of the directory compared before and
// after.  Also what a run killed halfway leaves, and what the next run does
// with it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "modules/dolvask/tests/fchk_runs.h"
#include "modules/frame/molsym.h"
#include "runtime/unitfile.h"

namespace {

namespace fs = std::filesystem;
using karvo::dolvask::fchk_test::changed_files;
using karvo::dolvask::fchk_test::fixture;
using karvo::dolvask::fchk_test::RunDir;
using karvo::dolvask::fchk_test::teskaro_deck;
using karvo::test::ProgramRun;

const std::string kLatin = "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";

const std::string kDolvask = "ACQUA\n\n5\n";
const std::string kPormeld =
    "ACQUA\n\n"
    "MOMENTO-ANGOLARE SALVA\nMOMENTO-LINEARE SALVA\nRXL SALVA\nRL SALVA\nG SALVA\nRP SALVA\n"
    "CAMPO-MAGNETICO SALVA TUTTI\nRM SALVA TUTTI\nSUSCETTIVITA'-DIAMAGNETICA\n\n";
const std::string kQuilmer = "ACQUA\nCONVERGENZA 1.0E-8 ITMAX 200\n\n";
const std::string kBrentax = "ACQUA\nCONVERGENZA 1.0E-8 ITMAX 200\n\n\n";

// What a directory holds: each entry with its kind and, for a file, its
// bytes (a directory's entries are listed by name).
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name == "stdin.txt" || name == "stdout.txt" || name == "stderr.txt") continue;
    if (e.is_directory()) {
      std::string inside = "directory:";
      for (const auto& f : fs::directory_iterator(e.path())) inside += " " + f.path().filename().string();
      all[name] = inside;
      continue;
    }
    std::ifstream in(e.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    all[name] = ss.str();
  }
  return all;
}

void put_nan(const fs::path& file, std::uintmax_t offset) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::fstream f(file, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(std::streamoff(offset));
  f.write(reinterpret_cast<const char*>(&nan), sizeof nan);
}

bool contains(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

// A mistake made in a copy of the chain's directory, and the run it spoils.
struct Mistake {
  const char* what;
  const char* program;
  std::string input;
  std::function<void(const fs::path&)> make;  // the mistake, in the copied directory
  std::string cause;                          // the message names it
  std::string args = "";                      // the command line
};

// The chain of the water checkpoint's molecule and basis, run once.
class FailedRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    chain_ = new RunDir;
    chain_->put("water.fchk", fixture("h2o_631gs.fchk").text);
    const std::pair<const char*, std::string> steps[] = {{"TESKARO", deck()},
                                                          {"DOLVASK", kDolvask},
                                                          {"PORMELD", kPormeld},
                                                          {"QUILMER", kQuilmer}};
    // The chain's integrals by the function kernels, whose file's bytes
    // NormalRunsWriteTheSameBytes holds: the shell-quartet blocks agree with
    // them to 1e-12, not to the last bit.
    setenv("KARVO_FUNCTION_KERNELS", "1", 1);
    for (const auto& [program, input] : steps) {
      const ProgramRun r = chain_->run(program, input);
      ASSERT_EQ(r.status, 0) << program << "\n" << r.out;
    }
    unsetenv("KARVO_FUNCTION_KERNELS");
    for (const char* f : {"fort.3", "fort.4", "fort.11", "fort.20", "fort.23", "fort.28"})
      ASSERT_TRUE(chain_->exists(f)) << f;
  }
  static void TearDownTestSuite() {
    delete chain_;
    chain_ = nullptr;
  }
  static std::string deck() { return teskaro_deck(fixture("h2o_631gs.fchk"), {1, -2, 3}); }
  // A fresh copy of the chain's directory.
  static void copy_chain(const RunDir& d) {
    for (const auto& e : fs::directory_iterator(chain_->path())) {
      const std::string name = e.path().filename().string();
      if (name.rfind("std", 0) != 0) fs::copy_file(e.path(), d.path() / name);
    }
  }
  // The mistake in a copy of the chain's directory (after before_mistake
  // has put files of earlier runs there): exit 1, its message, no normal
  // end, and every file as the run found it.
  static void expect_mistake_changes_nothing(const Mistake& c,
                                             const std::function<void(RunDir&)>& before_mistake = nullptr) {
    SCOPED_TRACE(c.what);
    RunDir d;
    copy_chain(d);
    if (before_mistake) before_mistake(d);
    if (c.make) c.make(d.path());
    const auto before = snapshot(d.path());
    const ProgramRun r = d.run(c.program, c.input, c.args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out, c.cause)) << r.out;
    EXPECT_FALSE(contains(r.out, "CONCLUSIONE NORMALE")) << r.out;
    EXPECT_EQ(changed_files(before, snapshot(d.path())), "");
  }
  static RunDir* chain_;
};
RunDir* FailedRun::chain_ = nullptr;

// PORMELD's dipole added to fort.20 of the directory d.
void pormeld_dipole(const fs::path& d) {
  std::ofstream(d / "dipole.in") << "ACQUA\n\nMOMENTO-DI-DIPOLO SALVA\n\n";
  const std::string cmd = "cd '" + d.string() + "' && '" KARVO_BIN_DIR "/PORMELD' < dipole.in > dipole.out 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  fs::remove(d / "dipole.in");
  fs::remove(d / "dipole.out");
}

// A directory with water's files in STO-3G, made once.
fs::path sto3g_dir() {
  static RunDir* d = nullptr;
  if (!d) {
    d = new RunDir;
    const ProgramRun t = d->run("TESKARO", "ACQUA\n\nC1\nO1 0 0 0.22\nPOPLE STO-3G\nH1 0 1.43 -0.88\nPOPLE STO-3G\n"
                                          "H2 0 -1.43 -0.88\nPOPLE STO-3G\n");
    EXPECT_EQ(t.status, 0) << t.out;
    const ProgramRun s = d->run("DOLVASK", kDolvask);
    EXPECT_EQ(s.status, 0) << s.out;
  }
  return d->path();
}

// Each mistake: exit 1, the message, no normal end, and the directory as
// the run found it - no file changed, made (temporary or scratch) or gone.
TEST_F(FailedRun, NothingChanges) {
  auto truncate4 = [](const fs::path& d) { fs::resize_file(d / "fort.4", fs::file_size(d / "fort.4") / 2); };
  auto dir4 = [](const fs::path& d) {
    fs::remove(d / "fort.4");
    fs::create_directory(d / "fort.4");
  };
  // fort.11: marker, energy and label, then the first coefficient of the
  // first orbital.  fort.3: marker, group name and four counts, then the
  // nuclear repulsion.
  auto nan11 = [](const fs::path& d) { put_nan(d / "fort.11", 4 + 8 + 8); };
  auto nan3 = [](const fs::path& d) { put_nan(d / "fort.3", 4 + 4 + 16); };
  auto nan_fchk = [](const fs::path& d) {
    std::string t = fixture("h2o_631gs.fchk").text;
    const std::size_t head = t.find("\nAlpha MO coefficients");
    ASSERT_NE(head, std::string::npos);
    t.replace(t.find('\n', head + 1) + 1, 16, std::string(13, ' ') + "NaN");
    std::ofstream(d / "water.fchk", std::ios::binary) << t;
  };
  // A container of the header record alone (the short header of fort.3).
  auto short_container = [](const fs::path& d) {
    std::ifstream in(d / "fort.3", std::ios::binary);
    char head[4 + 28];
    in.read(head, sizeof head);
    const int32_t n = 28;
    std::ofstream out(d / "MyMol.kzv", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&n), 4).write(head + 4, 28).write(reinterpret_cast<const char*>(&n), 4);
  };
  auto old_graphic = [](const fs::path& d) { std::ofstream(d / "QLT.3d") << "an older graphic file\n"; };
  // BRENTAX needs the dipole on fort.20: PORMELD adds it in the copy
  // before the mistake is made.
  auto with_dipole = [](std::function<void(const fs::path&)> then) {
    return [then](const fs::path& d) {
      pormeld_dipole(d);
      if (then) then(d);
    };
  };
  // The file of the same water in STO-3G.
  auto other_basis = [](const char* name) {
    return [name](const fs::path& d) { fs::copy_file(sto3g_dir() / name, d / name, fs::copy_options::overwrite_existing); };
  };
  // LIMBROS needs fort.24 and the selection record: NORVATH makes them in
  // the copy before the mistake is made (fort.30 of an earlier run beside).
  auto with_norvath = [](std::function<void(const fs::path&)> then) {
    return [then](const fs::path& d) {
      std::ofstream(d / "norvath.in") << "ACQUA\n\n\n";
      const std::string cmd = "cd '" + d.string() + "' && '" KARVO_BIN_DIR "/NORVATH' < norvath.in > norvath.out 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0);
      fs::remove(d / "norvath.in");
      fs::remove(d / "norvath.out");
      std::ofstream(d / "fort.30") << "an earlier fort.30";
      if (then) then(d);
    };
  };
  auto short22 = [](const fs::path& d) { std::ofstream(d / "fort.22", std::ios::binary) << std::string(30, 'x'); };
  std::string misspelt = kPormeld;
  misspelt.replace(misspelt.find("RXL SALVA"), 9, "RXK SALVA");
  const Mistake cases[] = {
      {"misspelt property line", "PORMELD", misspelt, nullptr, "OPERATORE NON DISPONIBILE:\n RXK SALVA"},
      {"truncated fort.4, DOLVASK", "DOLVASK", kDolvask, truncate4, "fort.4: file ends inside a record"},
      {"truncated fort.4, QUILMER", "QUILMER", kQuilmer, truncate4, "fort.4: file ends inside a record"},
      {"fort.4 a directory, TESKARO", "TESKARO", deck(), dir4, "fort.4: is a directory"},
      {"fort.4 a directory, DOLVASK", "DOLVASK", kDolvask, dir4, "fort.4: is a directory"},
      {"NaN orbitals in fort.11, QUILMER", "QUILMER", kQuilmer, nan11, "VALORE NON FINITO: MATRICE DENSITA'"},
      {"NaN orbitals in fort.11, PORMELD", "PORMELD", kPormeld, nan11, "VALORE NON FINITO: MOMENTO ANGOLARE X"},
      {"NaN nuclear repulsion in fort.3", "DOLVASK", kDolvask, nan3, "NON FINITA ALL'ITERAZIONE  1"},
      {"NaN coefficient of the checkpoint, GAUMOS", "DOLVASK", "ACQUA\nGAUMOS water.fchk X-YZ\n\n5\n", nan_fchk,
       "VALORE NON FINITO: COEFFICIENTE    1 DELL'ORBITALE    1"},
      {"QUILMER stopped at ITMAX 1 without SICURA", "QUILMER", "ACQUA\nITMAX 1\n\n", nullptr,
       "LA DENSITA' NON CONVERGE"},
      {"ZEPHALT PACK without fort.28", "ZEPHALT", "PACK MyMol\n",
       [](const fs::path& d) { fs::remove(d / "fort.28"); }, "file fort.28: file does not exist"},
      {"ZEPHALT UNPACK of a container that ends after its header", "ZEPHALT", "UNPACK MyMol\n", short_container,
       "file MyMol.kzv"},
      {"QUELT -a past the atoms", "QUELT", "", old_graphic, "-a 9", "-a 9"},
      {"QUELT -q of a virtual orbital", "QUELT", "", old_graphic, "orbital 99", "-q 1 99"},
      {"QUELT -GCE of a missing file", "QUELT", "", old_graphic, "missing.gce", "-GCE missing.gce"},
      {"QUELT -j SYM", "QUELT", "", old_graphic, "current density      -j=unknown", "-j SYM"},
      {"truncated fort.4, BRENTAX", "BRENTAX", kBrentax, with_dipole(truncate4), "fort.4: file ends inside a record"},
      {"NaN orbitals in fort.11, BRENTAX", "BRENTAX", kBrentax, with_dipole(nan11), " VALORE NON FINITO: "},
      {"fort.11 of another basis, BRENTAX", "BRENTAX", kBrentax, with_dipole(other_basis("fort.11")),
       "DI fort.11 HA"},
      {"fort.4 of another basis, BRENTAX", "BRENTAX", kBrentax, with_dipole(other_basis("fort.4")),
       "DI fort.4 NON CORRISPONDE A BASE E GRUPPO DI fort.3"},
      {"RESTART on a short fort.22, BRENTAX", "BRENTAX", "ACQUA\nRESTART\n\n\n", with_dipole(short22), "fort.22"},
      {"truncated fort.4, NORVATH", "NORVATH", "ACQUA\n\n\n", truncate4, "fort.4: file ends inside a record"},
      {"fort.4 a directory, NORVATH", "NORVATH", "ACQUA\n\n\n", dir4, "fort.4: is a directory"},
      {"NaN orbitals in fort.11, NORVATH", "NORVATH", "ACQUA\n\n\n", nan11,
       "VALORE NON FINITO: COEFFICIENTE 1 DELL'ORBITALE 1 (fort.11)"},
      {"misspelt NORVATH keyword", "NORVATH", "ACQUA\nEPSINTT 1E-8\n\n", nullptr, "EPSINTT"},
      {"NORVATH RESTART without fort.26", "NORVATH", "ACQUA\nRESTART\n\n", nullptr, "fort.26"},
      {"NORVATH frozen orbital above NMO", "NORVATH", "ACQUA\n\nGELATO 99\n\n", nullptr, "ORBITALE GELATO 99"},
      {"truncated fort.24, LIMBROS", "LIMBROS", "ACQUA\n\n",
       with_norvath([](const fs::path& d) { fs::resize_file(d / "fort.24", fs::file_size(d / "fort.24") - 20); }), "fort.24"},
      {"LIMBROS on a fort.3 rewritten after NORVATH", "LIMBROS", "ACQUA\n\n",
       with_norvath([](const fs::path& d) { fs::copy_file(chain_->path() / "fort.3", d / "fort.3", fs::copy_options::overwrite_existing); }),
       "MANCA IL RECORD DI SELEZIONE DEGLI ORBITALI SCRITTO DA NORVATH (FILE fort.3)"},
      {"NaN orbital energy in fort.11, LIMBROS", "LIMBROS", "ACQUA\n\n",
       with_norvath([](const fs::path& d) { put_nan(d / "fort.11", 4); }), "VALORE NON FINITO: ENERGIA DELL'ORBITALE 1"},
      {"misspelt LIMBROS keyword", "LIMBROS", "ACQUA\nTRIPLETO\n\n", with_norvath(nullptr), "TRIPLETO"},
      {"LIMBROS RESTART without fort.29", "LIMBROS", "ACQUA\nRESTART\n\n", with_norvath(nullptr), "fort.29"},
      {"LIMBROS frozen orbital above NMO", "LIMBROS", "ACQUA\nGELATO 1 99\n\n", with_norvath(nullptr), "ORBITALE GELATO 99"},
      {"LIMBROS without fort.24", "LIMBROS", "ACQUA\nUCHF\n\n", nullptr, "FILE NON TROVATO: fort.24"},
  };
  for (const Mistake& c : cases) expect_mistake_changes_nothing(c);
}

// A fort.30 for the chain's molecule: two singlet excitations in the first
// representation, the others empty; energy w of the first.
void excitations(const fs::path& d, double w = 0.5, int32_t mult = 0) {
  namespace fr = karvo::frame;
  namespace rt = karvo::rt;
  rt::UnitFile u3 = rt::UnitFile::open(3, (d / "fort.3").string(), rt::OpenStatus::Old);
  fr::MOLHEAD h;
  fr::SEEK_MOLSYM(u3, h);
  int nri = 0;
  std::vector<std::string> labels;
  fr::SKIP_MOLSYM(u3, h.NBASIS, nri, labels);
  rt::RecordReader oc = u3.read();
  const int nmo = oc.i4(), nocc = oc.i4();
  const std::size_t npair = std::size_t(nocc) * std::size_t(nmo - nocc);
  rt::UnitFile u = rt::UnitFile::open(30, (d / "fort.30").string(), rt::OpenStatus::Replace);
  rt::RecordWriter r;
  u.write(r.i4(mult));
  for (int s = 0; s < nri; ++s) {
    r.clear();
    u.write(r.i4(s == 0 ? 2 : 0));
    for (int k = 0; s == 0 && k < 2; ++k) {
      r.clear();
      r.r8(k == 0 ? w : 0.8);
      for (std::size_t p = 0; p < 2 * npair; ++p) r.r8(p % 7 == std::size_t(k) ? 0.5 : 0.0);
      u.write(r);
    }
  }
  u.close();
}

// VINDRAL on the chain's files with a fort.30 of its own: each mistake
// leaves every file as found, fort.30 included (its full table is in
// modules/vindral/tests).
TEST_F(FailedRun, VindralChangesNothing) {
  const std::string deck = "ACQUA\nALPHA R,R\nOSCROT 2\n\n";
  auto ready = [](std::function<void(const fs::path&)> then) {
    return [then](const fs::path& d) {
      pormeld_dipole(d);
      excitations(d);
      if (then) then(d);
    };
  };
  const Mistake cases[] = {
      {"no fort.30", "VINDRAL", deck, ready([](const fs::path& d) { fs::remove(d / "fort.30"); }), "fort.30"},
      {"excitation energy 0", "VINDRAL", deck, ready([](const fs::path& d) { excitations(d, 0.0); }),
       "ECCITAZIONE 1: ENERGIA"},
      {"cut fort.30", "VINDRAL", deck,
       ready([](const fs::path& d) { fs::resize_file(d / "fort.30", fs::file_size(d / "fort.30") - 100); }), "fort.30"},
      {"fort.11 of another basis", "VINDRAL", deck,
       ready([](const fs::path& d) { fs::copy_file(sto3g_dir() / "fort.11", d / "fort.11", fs::copy_options::overwrite_existing); }),
       "(FILE fort.11)"},
      {"misspelt VINDRAL keyword", "VINDRAL", "ACQUA\nALPA R,R\n\n", ready(nullptr), "PAROLA CHIAVE NON RICONOSCIUTA: ALPA"},
      {"the kinetic energy without fort.4", "VINDRAL", "ACQUA\nRS-VIRIALE R\n\n",
       ready([](const fs::path& d) { fs::remove(d / "fort.4"); }), "FILE NON TROVATO: fort.4"},
      {"a coupling pair of an unknown atom", "VINDRAL", "ACQUA\nJFC O1-X9\n\n",
       ready([](const fs::path& d) { excitations(d, 0.5, 1); }), "ATOMO SCONOSCIUTO"},
      {"GETC1 at an excitation energy", "VINDRAL", "ACQUA\nALPHA R,R\nGETC1 0.8\n\n", ready(nullptr),
       "GETC1: OMEGA UGUALE ALL'ENERGIA DELL'ECCITAZIONE"},
  };
  for (const Mistake& c : cases) expect_mistake_changes_nothing(c);
  // The same directory runs to its end and appends the strength records.
  RunDir d;
  copy_chain(d);
  ready(nullptr)(d.path());
  const auto size = fs::file_size(d.path() / "fort.30");
  const ProgramRun r = d.run("VINDRAL", deck);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(fs::file_size(d.path() / "fort.30"), size + 8 + 60 + 8 + 16);
}

// SAVRETH on the chain's files: each mistake leaves every file as found,
// earlier grid files included (its full table is in modules/savreth/tests).
TEST_F(FailedRun, SavrethChangesNothing) {
  const std::string grid = "ACQUA\n\nGRIGLIA J 0 0 1\n-1 1 1\n-1 1 1\n-1 1 1\n\n\n";
  auto type21 = [](const fs::path& d) {
    std::fstream f(d / "fort.3", std::ios::binary | std::ios::in | std::ios::out);
    int32_t natom = 0, nprim = 0, len = 0;
    f.seekg(4 + 8);
    f.read(reinterpret_cast<char*>(&natom), 4);
    f.seekg(4 + 16);
    f.read(reinterpret_cast<char*>(&nprim), 4);
    std::streamoff p = 0;
    for (int k = 0; k < 1 + natom + nprim; ++k) {
      f.seekg(p);
      f.read(reinterpret_cast<char*>(&len), 4);
      p += len + 8;
    }
    const int32_t type = 21;
    f.seekp(p + 4 + 4);
    f.write(reinterpret_cast<const char*>(&type), 4);
  };
  auto nan11 = [](const fs::path& d) { put_nan(d / "fort.11", 4 + 8 + 8); };
  const Mistake cases[] = {
      {"unknown word", "SAVRETH", "ACQUA\nCONAA\n\nGRIGLIA J 0 0 1\n", nullptr, " ----->CONAA OPZIONE NON VALIDA"},
      {"no third limit line", "SAVRETH", "ACQUA\n\nGRIGLIA D 0 0 1\n-1 1 1\n-1 1 1\n", nullptr,
       " FINE INATTESA DELL'INPUT: RIGA DEI LIMITI Z"},
      {"NaN orbital", "SAVRETH", grid, nan11, " VALORE NON FINITO: COEFFICIENTE 1 DELL'ORBITALE OCCUPATO 1"},
      {"type 21", "SAVRETH", grid, type21, " letto NTYPE=          21"},
      {"cut fort.28", "SAVRETH", grid,
       [](const fs::path& d) { fs::resize_file(d / "fort.28", fs::file_size(d / "fort.28") - 100); }, "fort.28"},
  };
  for (const Mistake& c : cases) expect_mistake_changes_nothing(c, [](RunDir& d) { d.put("fort.50", "earlier"); });
}

// HASPERN on the chain's files: each mistake leaves every file as found, an
// earlier grid and a record file kept by SAVRETH included (its full table
// is in modules/haspern/tests).
TEST_F(FailedRun, HaspernChangesNothing) {
  const std::string grid = "ACQUA\n\nGRIGLIA J 0 0 1\n-1 1 1\n-1 1 1\n-1 1 1\n\n\n";
  const Mistake cases[] = {
      {"no grid line", "HASPERN", "ACQUA\n\n", nullptr, " FINE INATTESA DELL'INPUT: RIGA GRIGLIA"},
      {"two-field current line", "HASPERN", "ACQUA\n\nGRIGLIA J\n", nullptr, " QUALCOSA MANCA O E' IN PIU'"},
      {"infinite limit", "HASPERN", "ACQUA\n\nGRIGLIA J 0 0 1\n-1 1E999 1\n", nullptr, "LIMITE NON FINITO"},
      {"no fort.23", "HASPERN", grid, [](const fs::path& d) { fs::remove(d / "fort.23"); }, "fort.23"},
      {"NaN orbital", "HASPERN", grid, [](const fs::path& d) { put_nan(d / "fort.11", 4 + 8 + 8); },
       " VALORE NON FINITO: COEFFICIENTE 1 DELL'ORBITALE 1"},
      {"cut fort.28", "HASPERN", grid,
       [](const fs::path& d) { fs::resize_file(d / "fort.28", fs::file_size(d / "fort.28") - 100); }, "fort.28"},
  };
  for (const Mistake& c : cases)
    expect_mistake_changes_nothing(c, [](RunDir& d) {
      d.put("fort.50", "earlier");
      d.put("fort.52", "kept by SAVRETH");
    });
}

// The molecular-graph and stagnation-graph programs: each mistake stops with
// its message and code, and the directory (with an older graphic file and
// trajectory log in it) is as the run found it.
TEST_F(FailedRun, GraphProgramsChangeNothing) {
  auto put = [](const char* name, std::string text) {
    return [name, text](const fs::path& d) { std::ofstream(d / name, std::ios::binary) << text; };
  };
  // A stagnation-graph file that holds two points' count and one point.
  auto truncated_gs = [](const fs::path& d) {
    std::string b;
    auto record = [&b](const std::string& payload) {
      const uint32_t n = uint32_t(payload.size());
      b.append(reinterpret_cast<const char*>(&n), 4);
      b += payload;
      b.append(reinterpret_cast<const char*>(&n), 4);
    };
    const int32_t count = 2;
    record(std::string(reinterpret_cast<const char*>(&count), 4));
    record(std::string(6 * 8, '\0'));
    record(std::string(9 * 8, '\0'));
    record(std::string(2 * 4, '\0'));
    std::ofstream(d / "cut.gs", std::ios::binary) << b;
  };
  auto without = [](const char* name) { return [name](const fs::path& d) { fs::remove(d / name); }; };
  struct Case {
    const char* what;
    const char* program;
    std::string args, input;
    std::function<void(const fs::path&)> make;
    std::string cause;
    int code = 1;
  };
  const Case cases[] = {
      {"unknown word", "PRASKE", "-foo", "", nullptr, "parametro sconosciuto: -foo"},
      {"unknown word", "DUNVEX", "-B 0 0 1 -foo", "", nullptr, "unkown parameter: -foo"},
      {"-q over 1000", "PRASKE", "-q 1001", "", nullptr, "opzione -q troppi orb_mol_occ max        1000"},
      {"-qf over 1000", "DUNVEX", "-qf big.q", "", put("big.q", "-1001\n"), "-q option too many MO_OCC max"},
      {"orbital past the occupied", "PRASKE", "-q 1 6", "", nullptr,
       "PRASKE: orbital 6 of -q/-qf is not among the 5 occupied orbitals"},
      {"orbital 0 in -qf", "DUNVEX", "-qf zero.q", "", put("zero.q", "2\n1\n0\n"),
       "DUNVEX: orbital 0 of -q/-qf is not among the 5 occupied orbitals"},
      {"not a number", "PRASKE", "-eps abc", "", nullptr, "PRASKE: option -eps: not a number: abc"},
      {"value missing at the end", "DUNVEX", "-itm", "", nullptr, "DUNVEX: missing value of option -itm"},
      {"missing -qf file", "PRASKE", "-qf none.q", "", nullptr, "PRASKE: -qf file none.q does not exist"},
      {"short -qf file", "DUNVEX", "-qf short.q", "", put("short.q", "3\n1\n2\n"),
       "DUNVEX: -qf file short.q holds fewer than 3 orbital numbers"},
      {"zero step", "PRASKE", "-y -1 1 0", "", nullptr, "PRASKE: option -y: the exploration step must not be 0"},
      {"zero step", "DUNVEX", "-stepB 0", "", nullptr, "DUNVEX: option -stepB: the exploration step must not be 0"},
      {"-pgm 0", "PRASKE", "-pgm 0", "", nullptr, "PRASKE: option -pgm: the most points kept must be at least 1"},
      {"-pgm 0", "DUNVEX", "-pgm 0", "", nullptr, "DUNVEX: option -pgm: the most points kept must be at least 1"},
      {"zero field", "DUNVEX", "-B 0 0 0", "", nullptr, "DUNVEX: option -B: the vector must not be zero"},
      {"-spin on closed shell", "DUNVEX", "-spin 0 0 1", "", nullptr, "spin CD not possible, not unrestricted wfx"},
      {"-SRHO on closed shell", "PRASKE", "-SRHO", "", nullptr, "Spin density Q not available for RCS"},
      {"-j DIA with DZ2", "DUNVEX", "-j DIA", "", nullptr, "Fai_GS: componente=DIA metodo=DZ2 non possibile"},
      {"missing -lgs file", "DUNVEX", "-lgs none.gs", "", nullptr, "Read_GS: file GS non trovato: none.gs"},
      {"truncated -lgs file", "DUNVEX", "-lgs cut.gs", "", truncated_gs, "cut.gs"},
      {"missing fort.23", "DUNVEX", "-x -1 1 -y -1 1 -z -1 1", "", without("fort.23"),
       "I-order angular momentum coefficients are not available", 23},
      {"missing fort.28", "DUNVEX", "-x -1 1 -y -1 1 -z -1 1", "", without("fort.28"),
       "I-order linear  momentum coefficients are not available", 28},
      {"unknown keyword", "QOFT", "", "FOO 1\n\nINTEGRA RHO ADADET 1E-3 0 100\n-1 1\n-1 1\n-1 1\n\n", nullptr,
       "ocho:FOO opzione non nota"},
      {"MIN > MAX", "QOFT", "", "\nINTEGRA RHO ADADET 1E-3 0 100\n3 2\n", nullptr, "MIN > MAX NON PERMESSO"},
      {"XI without fort.23", "QOFT", "", "\nINTEGRA XI ADADET 1E-3 0 100\n-1 1\n-1 1\n-1 1\n\n", without("fort.23"),
       "I-order angular momentum coefficients are not available", 23},
      {"unknown method", "ZIMP", "", "R2D\nCTOCD 77\n\n", put("R2D.bin", kLatin),
       "**ERROR: CTOCD method    77 non available"},
      {"unknown method in GR", "ZIMP", "", "R2D\nCTOCD 77\nGR old.grid\n", put("OLD.GRID", kLatin),
       "**ERROR: CTOCD method    77 non available"},
      {"tensor not finite", "ZIMP", "", "R2D\nCTOCD 0\nCO 0ENT0/ 0 0\n\n", put("R2D.bin", kLatin),
       "ZIMP: the current density tensor at the point"},
      {"KVAR 99", "ZIMP", "", "AACID 99\n", nullptr, "AACID: KVAR non valido"},
      {"malformed number", "ZIMP", "", "STEP 0.1X\n", nullptr, "CARATTERE NON RICONOSCIUTO"},
      {"more pi orbitals than occupied", "GALVOR", "6", "", put("PIG", kLatin),
       "GALVOR: 6 p-orbitals are more than the 5 occupied MOs"},
      {"argument not a count", "GALVOR", "x", "", put("PIG", kLatin), "the command-line argument x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.what);
    RunDir d;
    copy_chain(d);
    for (const char* old : {"MG.3d", "SG.3d", "TRAIETT.txt"}) put(old, kLatin)(d.path());
    if (c.make) c.make(d.path());
    const auto before = snapshot(d.path());
    const ProgramRun r = d.run(c.program, c.input, c.args);
    EXPECT_EQ(r.status, c.code) << r.out;
    EXPECT_TRUE(contains(r.out, c.cause)) << r.out;
    EXPECT_FALSE(contains(r.out, "| cpu time =")) << r.out;
    EXPECT_EQ(changed_files(before, snapshot(d.path())), "");
  }
}

// WESKAR's tabulated tensor grid (-m NUM): each bad answer or file stops
// with its message and exit 1, and the directory is as the run found it
// (the grid file included; its full table is in programs/weskar/tests).
TEST_F(FailedRun, WeskarGridChangesNothing) {
  // A grid file over [x0, x0 + (n - 1) h] on every axis, the header's three
  // steps given, the tensor of every point 1 (or NaN), cut to `keep` bytes.
  auto grid = [](const char* name, double x0, int n, double h, const double (&steps)[3], bool nan = false,
                 std::size_t keep = std::string::npos) {
    std::string b;
    auto record = [&b](const double (&v)[3]) {
      const uint32_t len = 24;
      b.append(reinterpret_cast<const char*>(&len), 4);
      b.append(reinterpret_cast<const char*>(v), 24);
      b.append(reinterpret_cast<const char*>(&len), 4);
    };
    for (double s : steps) record({x0, x0 + (n - 1) * h, s});
    const double t = nan ? std::numeric_limits<double>::quiet_NaN() : 1.0;
    for (long k = 0; k < 3L * n * n * n; ++k) record({t, t, t});
    const std::string bytes = b.substr(0, keep);
    return [name, bytes](const fs::path& d) { std::ofstream(d / name, std::ios::binary) << bytes; };
  };
  const double step[3] = {0.5, 0.5, 0.5}, zero[3] = {0, 0, 0}, negative[3] = {-0.1, -0.1, -0.1};
  const double far[3] = {1e-3, 1e-3, 1e-3};
  struct Case {
    const char* what;
    std::string answer;
    std::function<void(const fs::path&)> make;
    std::string cause;
  };
  const Case cases[] = {
      {"empty answer", "\n", nullptr, "CRCJNUM: FILE  NOT FOUND"},
      {"end of input", "", nullptr, "CRCJNUM: FILE  NOT FOUND"},
      {"missing file", "none.cdt\n", nullptr, "CRCJNUM: FILE none.cdt NOT FOUND"},
      {"header alone", "g.cdt\n", grid("g.cdt", -1.0, 3, 1.0, step, false, 96),
       "CRCJNUM: FILE g.cdt counts more points than its length holds"},
      {"cut inside the points", "g.cdt\n", grid("g.cdt", -1.0, 5, 0.5, step, false, 2000),
       "CRCJNUM: FILE g.cdt counts more points than its length holds"},
      {"count past the length", "g.cdt\n", grid("g.cdt", 0.0, 2, 1e3, far, false, 96),
       "CRCJNUM: FILE g.cdt counts more points than its length holds"},
      {"step 0", "g.cdt\n", grid("g.cdt", -1.0, 3, 1.0, zero), "CRCJNUM: FILE g.cdt has a grid step of 0 or less"},
      {"step -0.1", "g.cdt\n", grid("g.cdt", -1.0, 3, 1.0, negative),
       "CRCJNUM: FILE g.cdt has a grid step of 0 or less"},
      {"one point on an axis", "g.cdt\n", grid("g.cdt", -1.0, 1, 1.0, step),
       "CRCJNUM: FILE g.cdt has fewer than 2 points along X"},
      {"NaN values", "g.cdt\n", grid("g.cdt", -8.0, 3, 8.0, {8.0, 8.0, 8.0}, true), "is not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunDir d;
    copy_chain(d);
    if (c.make) c.make(d.path());
    const auto before = snapshot(d.path());
    const ProgramRun r = d.run("WESKAR", c.answer, "-i NMR -m NUM -chb 10 -leb 11");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out, c.cause)) << r.out;
    EXPECT_FALSE(contains(r.out, " cpu time =")) << r.out;
    EXPECT_EQ(changed_files(before, snapshot(d.path())), "");
  }
}

// FNV-1a, 64 bits.
uint64_t digest(const std::string& bytes) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The chain's files as the programs wrote them before their output went
// through temporaries: the same four runs by the programs built from commit
// 826cd20, digests by digest() above (modules/tests/chain_digests.sh makes
// them); fort.11 and QUILMER's files made from it since the Fock build sums
// a fixed partition of the records (DOLVASK of commit 83c363c, the others
// of 826cd20).  Each program run again on its own files writes them again
// byte for byte, and leaves nothing else.
TEST_F(FailedRun, NormalRunsWriteTheSameBytes) {
  const std::map<std::string, uint64_t> before_protection = {
      {"fort.3", 0xc366fd0ee1b627e0ull},  {"fort.4", 0x777058962eca5c2bull},  {"fort.11", 0x5367fde3ec98fbe8ull},
      {"fort.20", 0x01362a98e4f14c82ull}, {"fort.23", 0x5eadb631cdfaacb8ull}, {"fort.28", 0x291492d81efdc078ull},
  };
  const auto chain = snapshot(chain_->path());
  for (const auto& [name, h] : before_protection) EXPECT_EQ(digest(chain.at(name)), h) << name;
  const std::pair<const char*, std::string> again[] = {
      {"DOLVASK", kDolvask}, {"PORMELD", kPormeld}, {"QUILMER", kQuilmer}};
  for (const auto& [program, input] : again) {
    SCOPED_TRACE(program);
    RunDir d;
    copy_chain(d);
    const ProgramRun r = d.run(program, input);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(changed_files(chain, snapshot(d.path())), "");
  }
}

// A word of a keyword line that is no keyword, nor the value of the keyword
// before it, stops the run before a file is touched, naming the word.
TEST_F(FailedRun, WordsThatAreNoKeywordStop) {
  auto options = [](std::string input, const std::string& line) { return input.insert(input.find('\n') + 1, line + "\n"); };
  struct Case {
    const char* program;
    std::string input;
    const char* word;
  };
  const Case cases[] = {
      {"TESKARO", options(deck(), "ANGSTROM"), "ANGSTROM"},
      {"TESKARO", options(deck(), "ANGSRT"), "ANGSRT"},
      {"TESKARO", options(deck(), "CUTOFF 1.0E-12 NOINT DIIIS"), "DIIIS"},
      {"TESKARO", options(deck(), "EPSINP 1ENT3/ CONVERGENCE 1.0E-9"), "CONVERGENCE"},
      {"DOLVASK", options(kDolvask, "DIIIS"), "DIIIS"},
      {"DOLVASK", options(kDolvask, "CONVERGENCE 1.0E-9"), "CONVERGENCE"},
      {"DOLVASK", options(kDolvask, "ITMAX 30 ANGSTR"), "ANGSTR"},
      {"DOLVASK", options(kDolvask, "EXTRA 2 5 9 DIIS 1"), "1"},
      {"PORMELD", options(kPormeld, "ANGSTROM"), "ANGSTROM"},
      {"PORMELD", options(kPormeld, "RESTART DIIIS"), "DIIIS"},
      {"QUILMER", options(kQuilmer, "DIIIS"), "DIIIS"},
      {"QUILMER", options(kQuilmer, "CONVERGENCE 1.0E-9"), "CONVERGENCE"},
      {"QUILMER", options(kQuilmer, "EXTRA 1 5 SICURA 1"), "1"},
      {"QUILMER", options(kQuilmer, "PROPAGATORE PRECALCOLATO ITMAX 9 NOGAGUE"), "NOGAGUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + ": " + c.input.substr(0, c.input.find("\n\n")));
    RunDir d;
    copy_chain(d);
    const auto before = snapshot(d.path());
    const ProgramRun r = d.run(c.program, c.input);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out, "\n PAROLA CHIAVE NON RICONOSCIUTA: " + std::string(c.word) + "\n")) << r.out;
    EXPECT_TRUE(contains(r.out, kLatin)) << r.out;
    EXPECT_EQ(changed_files(before, snapshot(d.path())), "");
  }

  // Value fields, numbers and expressions, still pass: the same settings
  // written another way write the same files as the chain's input.
  struct Same {
    const char* program;
    std::string input, plain;
  };
  const Same same[] = {
      {"TESKARO", options(deck(), "CUTOFF 1.0E-16 MAXREC 2000000000 EPSINP 1E-5ENT2*ENT2/ SCALE 1E5"), deck()},
      {"DOLVASK", options(kDolvask, "CONVERGENZA 1.0E-6 ITMAX 5ENT10* DAMPINGFACT 1"), kDolvask},
      {"QUILMER", "ACQUA\nCONVERGENZA 1.0E-8 ITMAX 2ENT100* HFEXCHANGE 1\n\n", kQuilmer},
  };
  for (const Same& c : same) {
    SCOPED_TRACE(c.program);
    RunDir plain, d;
    copy_chain(plain);
    copy_chain(d);
    ASSERT_EQ(plain.run(c.program, c.plain).status, 0);
    const ProgramRun r = d.run(c.program, c.input);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(changed_files(snapshot(plain.path()), snapshot(d.path())), "");
  }

  // CUTOFF 1.0E-12 and MAXREC 3 run: MAXREC stops the integrals at its record.
  RunDir d;
  copy_chain(d);
  const ProgramRun r = d.run("TESKARO", options(deck(), "CUTOFF 1.0E-12 MAXREC 3"));
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(contains(r.out, " CUTOFF INTEGRALI BIELETTRONICI SU PRIMITIVE 0.10E-11\n")) << r.out;
  EXPECT_TRUE(contains(r.out, " RECORD FINALE   INTEGRALI BIELETTRONICI =          3\n")) << r.out;
}

// ---------------------------------------------------------------------------
// SIGKILL halfway.

// Ethylene in C1: 100 records of integrals, long enough to be caught at work.
std::string ethylene(const std::string& options) {
  std::string deck = "ETILENE\n" + (options.empty() ? "" : options + "\n") + "\nC1\n";
  for (const char* c : {"C1 0 0 1.26", "C2 0 0 -1.26", "H1 0 1.74 2.33", "H2 0 -1.74 2.33", "H3 0 1.74 -2.33",
                        "H4 0 -1.74 -2.33"})
    deck += std::string(c) + "\nPOPLE 6-31G*\n";
  return deck + "\n";
}

// Starts program in d and kills it with SIGKILL once the file `watch`
// ("PID" standing for the process id) holds more than `above` bytes (-1:
// once it exists).  The program is held with SIGSTOP first, and must still
// be running with the file there; false when it got past that point.
bool kill_halfway(const RunDir& d, const char* program, const std::string& input, std::string watch,
                  std::intmax_t above, pid_t& pid) {
  d.put("stdin.txt", input);
  pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    if (::chdir(d.path().c_str()) != 0 || !std::freopen("stdin.txt", "r", stdin) ||
        !std::freopen("stdout.txt", "w", stdout))
      ::_exit(127);
    const std::string exe = std::string(KARVO_BIN_DIR) + "/" + program;
    ::execl(exe.c_str(), program, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (const std::size_t at = watch.find("PID"); at != std::string::npos)
    watch.replace(at, 3, std::to_string(pid));
  const std::string path = d.file(watch);
  auto seen = [&] {
    struct stat sb;
    return ::stat(path.c_str(), &sb) == 0 && std::intmax_t(sb.st_size) > above;
  };
  int st = 0;
  while (!seen())
    if (::waitpid(pid, &st, WNOHANG) == pid) return false;
  ::kill(pid, SIGSTOP);
  if (::waitpid(pid, &st, WUNTRACED) != pid || !WIFSTOPPED(st)) return false;
  const bool halfway = seen();
  ::kill(pid, SIGKILL);
  return ::waitpid(pid, &st, 0) == pid && WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL && halfway;
}

bool kill_halfway_retrying(const RunDir& d, const char* program, const std::string& input, const std::string& watch,
                           std::intmax_t above, pid_t& pid) {
  // A run that got past the point before it was held is tried again.
  for (int attempt = 0; attempt < 5; ++attempt)
    if (kill_halfway(d, program, input, watch, above, pid)) return true;
  return false;
}

// Entries that are neither in `before` nor a temporary of process pid.
std::string strangers(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after,
                      pid_t pid) {
  const std::string mine = ".karvo." + std::to_string(pid) + ".";
  std::string names;
  for (const auto& [name, bytes] : after)
    if (!before.count(name) && name.rfind(mine, 0) != 0) names += " " + name;
  return names;
}

std::string temporaries(const fs::path& dir) {
  std::string names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().rfind(".karvo.", 0) == 0) names += " " + e.path().filename().string();
  return names;
}

class KilledRun : public FailedRun {
 protected:
  // TESKARO's files of one pass over ethylene.
  static void SetUpTestSuite() {
    FailedRun::SetUpTestSuite();
    one_pass_ = new RunDir;
    const ProgramRun r = one_pass_->run("TESKARO", ethylene(""));
    ASSERT_EQ(r.status, 0) << r.out;
  }
  static void TearDownTestSuite() {
    delete one_pass_;
    one_pass_ = nullptr;
    FailedRun::TearDownTestSuite();
  }
  static RunDir* one_pass_;
};
RunDir* KilledRun::one_pass_ = nullptr;

// Killed while it writes over a complete directory: every old file is still
// there as it was, beside at most the dead run's temporaries.  The next run
// removes those and ends as one that was never interrupted.
TEST_F(KilledRun, LeavesTheOldFilesAndAtMostItsTemporaries) {
  struct Case {
    const char* program;
    std::string input;
    const char* watch;
    std::intmax_t above;
    const char* output;  // compared, after the next run, with an uninterrupted run's
  };
  const Case cases[] = {
      {"TESKARO", ethylene(""), ".karvo.PID.fort.4", 1 << 20, "fort.4"},
      {"PORMELD", kPormeld, ".karvo.PID.fort.20", -1, "fort.20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // A run that ends before it is held has replaced the chain's files, so
    // each try starts from a fresh copy.
    std::unique_ptr<RunDir> held;
    std::map<std::string, std::string> before;
    pid_t pid = 0;
    for (int attempt = 0; attempt < 5 && !held; ++attempt) {
      auto t = std::make_unique<RunDir>();
      copy_chain(*t);
      before = snapshot(t->path());
      if (kill_halfway(*t, c.program, c.input, c.watch, c.above, pid)) held = std::move(t);
    }
    ASSERT_TRUE(held);
    const RunDir& d = *held;
    const auto after = snapshot(d.path());
    for (const auto& [name, bytes] : before) {
      ASSERT_TRUE(after.count(name)) << name;
      EXPECT_TRUE(after.at(name) == bytes) << name;
    }
    EXPECT_EQ(strangers(before, after, pid), "");
    EXPECT_NE(temporaries(d.path()), "");
    const ProgramRun r = d.run(c.program, c.input);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(temporaries(d.path()), "");
    const RunDir& clean = std::string(c.program) == "TESKARO" ? *one_pass_ : *chain_;
    EXPECT_TRUE(snapshot(d.path()).at(c.output) == snapshot(clean.path()).at(c.output));
  }
}

// A RESTART extends fort.4 in place: killed, it may leave records beyond
// the old ones, never fewer bytes or other bytes below them.  A RESTART with
// the same count passes over them and overwrites them: the file of one pass.
TEST_F(KilledRun, RestartLeavesRecordsThatTheNextRestartOverwrites) {
  RunDir d;
  ASSERT_EQ(d.run("TESKARO", ethylene("MAXREC 40")).status, 0);
  const auto before = snapshot(d.path());
  const std::string old4 = before.at("fort.4");
  pid_t pid = 0;
  ASSERT_TRUE(kill_halfway_retrying(d, "TESKARO", ethylene("RESTART 40"), "fort.4",
                                    std::intmax_t(old4.size()) + (1 << 20), pid));
  const auto after = snapshot(d.path());
  EXPECT_TRUE(after.at("fort.3") == before.at("fort.3"));
  const std::string& killed4 = after.at("fort.4");
  ASSERT_GT(killed4.size(), old4.size());
  EXPECT_TRUE(killed4.compare(0, old4.size(), old4) == 0);
  EXPECT_EQ(strangers(before, after, pid), "");
  const ProgramRun r = d.run("TESKARO", ethylene("RESTART 40"));
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(temporaries(d.path()), "");
  const auto done = snapshot(d.path()), one = snapshot(one_pass_->path());
  EXPECT_TRUE(done.at("fort.4") == one.at("fort.4"));
  EXPECT_TRUE(done.at("fort.3") == one.at("fort.3"));
}

// Killed on eight threads while the records go to three pieces: the
// chain's files are as they were, the dead run leaves only its
// temporaries, and the next run writes the pieces of an uninterrupted one.
TEST_F(KilledRun, WriteOfPiecesOnEightThreadsLeavesTheOldFiles) {
  const char* had = std::getenv("OMP_NUM_THREADS");
  const std::string old_threads = had ? had : "";
  ::setenv("OMP_NUM_THREADS", "8", 1);
  RunDir clean;
  ASSERT_EQ(clean.run("TESKARO", ethylene("BIFILES 3")).status, 0);
  RunDir d;
  copy_chain(d);
  const auto before = snapshot(d.path());
  pid_t pid = 0;
  const bool held = kill_halfway_retrying(d, "TESKARO", ethylene("BIFILES 3"), ".karvo.PID.fort.62", 100 << 10, pid);
  const auto after = snapshot(d.path());
  const std::string left = temporaries(d.path());
  const ProgramRun r = d.run("TESKARO", ethylene("BIFILES 3"));
  if (had) ::setenv("OMP_NUM_THREADS", old_threads.c_str(), 1);
  else ::unsetenv("OMP_NUM_THREADS");
  ASSERT_TRUE(held);
  for (const auto& [name, bytes] : before) {
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_TRUE(after.at(name) == bytes) << name;
  }
  EXPECT_EQ(strangers(before, after, pid), "");
  EXPECT_NE(left, "");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(temporaries(d.path()), "");
  const auto done = snapshot(d.path()), one = snapshot(clean.path());
  for (const char* f : {"fort.61", "fort.62", "fort.63"}) EXPECT_TRUE(done.at(f) == one.at(f)) << f;
}

// The records go out at their offsets from every thread; a write refused
// among them (here by the process's file-size limit, on eight threads)
// leaves fort.4, or the pieces fort.61 ..., and every other file as the run
// found them, with no temporary left, and the next run writes the files of
// one that was never stopped.
TEST_F(KilledRun, WriteRefusedAmongTheThreadsLeavesTheFiles) {
  for (const int bifiles : {1, 3}) {
    SCOPED_TRACE(std::to_string(bifiles) + " pieces");
    const std::string bf = bifiles > 1 ? "BIFILES 3" : "";
    const std::string eight = "OMP_NUM_THREADS=8 ";
    RunDir clean, d;
    ASSERT_EQ(clean.run_program("TESKARO", ethylene(bf), "", eight).status, 0);
    copy_chain(d);
    if (bifiles > 1) {
      ASSERT_EQ(d.run_program("TESKARO", ethylene(bf), "", eight).status, 0);
    }
    const auto before = snapshot(d.path());
    const std::string limit = "trap '' XFSZ; ulimit -f 2400; ";  // 1.2 MB: the pieces hold 2 MB and more
    const ProgramRun r = d.run_program("TESKARO", ethylene(bf), "", limit + eight);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(contains(r.out, " I/O error: unit ") && contains(r.out, ": write failed: ")) << r.out;
    EXPECT_EQ(changed_files(before, snapshot(d.path())), "");
    ASSERT_EQ(d.run_program("TESKARO", ethylene(bf), "", eight).status, 0);
    const auto done = snapshot(d.path()), one = snapshot(clean.path());
    for (const char* f : {"fort.3", "fort.4", "fort.61", "fort.62", "fort.63"})
      if (one.count(f)) {
        EXPECT_TRUE(done.at(f) == one.at(f)) << f;
      }
  }
}

// A RESTART on eight threads killed while its records go out at their
// offsets over three pieces: below its old length each piece keeps its
// bytes; past it lie records, and zeros where a record was not yet written.
// A RESTART with the same count passes over them: the pieces of one pass.
TEST_F(KilledRun, RestartOfPiecesOnEightThreadsKeepsTheOldRecords) {
  const char* had = std::getenv("OMP_NUM_THREADS");
  const std::string old_threads = had ? had : "";
  ::setenv("OMP_NUM_THREADS", "8", 1);
  RunDir clean, d;
  ASSERT_EQ(clean.run("TESKARO", ethylene("BIFILES 3")).status, 0);
  ASSERT_EQ(d.run("TESKARO", ethylene("BIFILES 3 MAXREC 10")).status, 0);
  const auto before = snapshot(d.path());
  pid_t pid = 0;
  const bool held = kill_halfway_retrying(d, "TESKARO", ethylene("BIFILES 3 RESTART 10"), "fort.62",
                                          std::intmax_t(before.at("fort.62").size()) + (300 << 10), pid);
  const auto after = snapshot(d.path());
  const ProgramRun r = d.run("TESKARO", ethylene("BIFILES 3 RESTART 10"));
  if (had) ::setenv("OMP_NUM_THREADS", old_threads.c_str(), 1);
  else ::unsetenv("OMP_NUM_THREADS");
  ASSERT_TRUE(held);
  EXPECT_TRUE(after.at("fort.3") == before.at("fort.3"));
  for (const char* f : {"fort.61", "fort.62", "fort.63"}) {
    const std::string& old = before.at(f);
    ASSERT_GE(after.at(f).size(), old.size()) << f;
    EXPECT_TRUE(after.at(f).compare(0, old.size(), old) == 0) << f;
  }
  EXPECT_GT(after.at("fort.62").size(), before.at("fort.62").size());
  EXPECT_EQ(strangers(before, after, pid), "");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(temporaries(d.path()), "");
  const auto done = snapshot(d.path()), one = snapshot(clean.path());
  for (const char* f : {"fort.3", "fort.61", "fort.62", "fort.63"}) EXPECT_TRUE(done.at(f) == one.at(f)) << f;
}

}  // namespace

// The module chain TESKARO -> DOLVASK -> PORMELD on water (C2v, 6-31G* on O,
// 6-31G on H, Cartesian d): the matrices of PORMELD against TESKARO's
// one-electron blocks on fort.4, and its listed moments and values at the
// nuclei against psi4 for the same basis and geometry (tests/data/
// psi4_reference.py chain), both SCFs converged tightly.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "modules/frame/intfile.h"
#include "modules/frame/opfile.h"
#include "modules/pormeld/drivers.h"
#include "modules/pormeld/kernels.h"
#include "support.h"

using namespace karvo;
using namespace karvo::pormeld;
using namespace karvo::pormeld::test;
namespace opf = karvo::frame::opfile;

namespace {

// Looks for the program in the build's binary directory. The chain test uses it to skip itself
// instead of failing when a program it needs was not built.
bool have(const std::string& prog) { return fs::exists(fs::path(KARVO_BIN_DIR) / prog); }

// Runs one program through the shell with the text on standard input. All file names are relative,
// so the input, the output and the fort.N units land in the current directory, where the next
// program of the chain finds them.
RunResult run(const std::string& prog, const std::string& input) {
  {
    // The inner block closes the stream, which flushes the input to disk before the shell opens
    // it.
    std::ofstream in("input_" + prog + ".txt");
    in << input;
  }
  const std::string cmd = std::string(KARVO_BIN_DIR) + "/" + prog + " < input_" + prog + ".txt > output_" + prog +
                          ".txt 2>&1";
  const int st = std::system(cmd.c_str());
  RunResult r;
  // A program ended by a signal has no exit status; it gets -1, so a comparison with 0 fails for
  // it too.
  r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream o("output_" + prog + ".txt");
  std::stringstream ss;
  ss << o.rdbuf();
  r.out = ss.str();
  return r;
}

// The basis of fort.3 as the test molecules hold it (the coefficients on
// the file are the ones used).
Mol read_fort3() {
  // The records are sequential and must be read in this order: header, one per atom, one per
  // primitive, one per function. The function records point back into the primitives, so those are
  // collected first.
  rt::UnitFile f = rt::UnitFile::open(3, rt::OpenStatus::Old);
  rt::RecordReader h = f.read();
  h.chars(4);
  h.i4();
  const int na = h.i4(), nb = h.i4(), np = h.i4();
  Mol m;
  for (int i = 0; i < na; ++i) {
    rt::RecordReader r = f.read();
    Atom a;
    a.name = r.chars(6);
    a.x = r.r8();
    a.y = r.r8();
    a.z = r.r8();
    a.Z = r.r8();
    m.atoms.push_back(a);
  }
  // Each primitive holds its centre in [0] to [2], the exponent in [3] and the coefficient in [4].
  std::vector<std::array<double, 5>> prims;
  for (int k = 0; k < np; ++k) {
    rt::RecordReader r = f.read();
    std::array<double, 5> p{};
    for (double& v : p) v = r.r8();
    prims.push_back(p);
  }
  for (int j = 0; j < nb; ++j) {
    rt::RecordReader r = f.read();
    Fn fn;
    r.i4();
    fn.type = r.i4();
    // The range is 1-based and includes both ends, hence the -1 at each access to prims.
    const int first = r.i4(), last = r.i4();
    const auto e = exps_of(fn.type);
    const auto& p0 = prims[std::size_t(first - 1)];
    fn.atom = -1;
    // The file gives no atom number here, so the atom is found by exact comparison of coordinates
    // with the first primitive's centre. This needs both records to hold bit-identical values; a
    // rounded copy would leave -1, which the check below reports.
    for (int i = 0; i < na; ++i)
      if (m.atoms[std::size_t(i)].x == p0[0] && m.atoms[std::size_t(i)].y == p0[1] && m.atoms[std::size_t(i)].z == p0[2])
        fn.atom = i;
    EXPECT_GE(fn.atom, 0) << "function " << j + 1;
    for (int k = first; k <= last; ++k) {
      const auto& p = prims[std::size_t(k - 1)];
      // The fixture multiplies each coefficient by the norm of its primitive, so the norm is
      // divided out here. Without this it would be applied twice and the overlap diagonal would no
      // longer be 1.
      fn.prims.push_back({p[3], p[4] / prim_norm(p[3], e[0], e[1], e[2])});
    }
    m.fns.push_back(fn);
  }
  return m;
}

// Reads one value per line: the last word is the number, the words before it, joined by single
// blanks, are the key. "FIELD H1 X 0.5" is stored as "FIELD H1 X" with 0.5. A repeated key keeps
// its last value.
std::map<std::string, double> read_reference(const std::string& file) {
  std::ifstream in(std::string(KARVO_TEST_DATA) + "/" + file);
  EXPECT_TRUE(in.good()) << file;
  std::map<std::string, double> v;
  std::string line, word;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line == "reference") continue;
    std::istringstream ls(line);
    std::vector<std::string> w;
    while (ls >> word) w.push_back(word);
    std::string key = w[0];
    for (std::size_t k = 1; k + 1 < w.size(); ++k) key += " " + w[k];
    v[key] = std::stod(w.back());
  }
  return v;
}

// Picks the listing of a property by its title and occurrence, nth counting from 0. The arrow is
// part of the search text, so CAMPO ELETTRICO does not match inside GRADIENTE DI CAMPO ELETTRICO.
std::array<double, 3> values_of(const std::string& out, const std::string& title, int nth, const std::string& label) {
  std::size_t p = 0;
  for (int k = 0; k <= nth; ++k) {
    // Starting one character past the last hit moves the search on to the next listing.
    p = out.find("PROPRIETA' --> " + title, k == 0 ? 0 : p + 1);
    if (p == std::string::npos) {
      ADD_FAILURE() << title << " #" << nth;
      return {0, 0, 0};
    }
  }
  return listed_values(out.substr(p), title, label);
}

}  // namespace

TEST(Chain, TeskaroDolvaskPormeldAgainstTheIntegralFileAndPsi4) {
  if (!have("TESKARO") || !have("DOLVASK")) GTEST_SKIP() << "TESKARO or DOLVASK not built";
  TempDir tmp("chain");
  // Only one hydrogen is entered; C2V supplies its mirror image, so three nuclei are compared
  // further down.
  const RunResult t = run("TESKARO", "ACQUA\n\nC2V\nO1 0 0 0.2\nPOPLE 6-31G*\nH1 0 1.4 -0.9\nPOPLE 6-31G\n\n");
  ASSERT_EQ(t.code, 0) << t.out;
  const RunResult d = run("DOLVASK", "ACQUA\nCONVERGENZA 1E-10 ITMAX 100 DIIS EOSCISTOP 1000\n\n5\n");
  ASSERT_EQ(d.code, 0) << d.out;
  const auto ref = read_reference("psi4_water_631gs.txt");
  {
    const std::string key = ". ENERGIA TOTALE .....................";
    // The search runs from the end, so the last energy printed is the one compared.
    const std::size_t p = d.out.rfind(key);
    ASSERT_NE(p, std::string::npos) << d.out;
    EXPECT_NEAR(std::stod(d.out.substr(p + key.size(), 25)), ref.at("energy"), 2e-10);
  }

  const RunResult r = run("PORMELD",
                          "ACQUA\n\n"
                          "MOMENTO-DI-DIPOLO\nMOMENTO-DI-QUADRUPOLO\nSECONDO-MOMENTO\nMOMENTO-DI-OTTUPOLO\n"
                          "POTENZIALE TUTTI\nCAMPO-ELETTRICO TUTTI\nGRADIENTE-DI-CAMPO-ELETTRICO TUTTI\n"
                          "LAPLACIAN SALVA\n\n");
  ASSERT_EQ(r.code, 0) << r.out;
  // The absolute part of the tolerance carries components that vanish by symmetry: a reference of
  // 0 allows 2e-9, one of 10 allows about 1e-6. A key absent from the reference file stops the
  // check instead of comparing with 0.
  auto check = [&](const std::string& key, double listed) {
    const auto it = ref.find(key);
    ASSERT_NE(it, ref.end()) << key;
    EXPECT_NEAR(listed, it->second, 1e-7 * std::fabs(it->second) + 2e-9) << key;
  };
  const char* L1[] = {"X", "Y", "Z"};
  const char* L2[] = {"XX", "YY", "ZZ", "XY", "XZ", "YZ"};
  const char* L3[] = {"XXX", "XYY", "XZZ", "XXY", "YYY", "YZZ", "XXZ", "YYZ", "ZZZ", "XYZ"};
  for (const char* c : L1) check(std::string("DIPOLE ") + c, values_of(r.out, "MOMENTO DI DIPOLO", 0, c)[2]);
  for (const char* c : L2) {
    check(std::string("QUADRUPOLE ") + c, values_of(r.out, "MOMENTO DI QUADRUPOLO", 0, c)[2]);
    check(std::string("SECOND ") + c, values_of(r.out, "SECONDO MOMENTO", 0, c)[2]);
  }
  for (const char* c : L3) check(std::string("OCTUPOLE ") + c, values_of(r.out, "MOMENTO DI OTTUPOLO", 0, c)[2]);
  const char* names[] = {"O", "H1", "H2"};
  // TUTTI lists a property once per nucleus, so i is both the occurrence of the title and the
  // index of the name. The order of names must follow the atom order of the listing.
  for (int i = 0; i < 3; ++i) {
    const std::string a = names[i];
    check("POTENTIAL " + a, values_of(r.out, "POTENZIALE", i, "1/R")[2]);
    for (const char* c : L1) check("FIELD " + a + " " + c, values_of(r.out, "CAMPO ELETTRICO", i, c)[2]);
    for (const char* c : L2)
      check("GRADIENT " + a + " " + c, values_of(r.out, "GRADIENTE DI CAMPO ELETTRICO", i, c)[2]);
  }

  // TESKARO's overlap and kinetic blocks: the overlap kernel through INTMAT
  // gives the first, the Laplacian saved on fort.20 is -2 times the second.
  const Mol m = read_fort3();
  const int nb = int(m.fns.size());
  // Oxygen has 1 + 2*4 = 9 s and p functions plus 6 Cartesian d, each hydrogen has 2 s: 15 + 4 =
  // 19. Five-component d functions would give 18.
  ASSERT_EQ(nb, 19);
  std::vector<double> S(std::size_t(nb * nb), 0.0), T(S);
  {
    rt::UnitFile u4 = rt::UnitFile::open(4, rt::OpenStatus::Old);
    frame::INTEGRAL_FILE f({&u4}, nb);
    f.rewind();
    auto rec = std::make_unique<frame::ONE_RECORD>();
    // Blocks are read in file order, overlap first and kinetic second. Indices arrive 1-based, and
    // each value is stored in both triangles, so the comparison does not depend on which triangle
    // the file holds.
    f.read_block(*rec, [&](int i, int j, double v) {
      S[std::size_t((i - 1) * nb + j - 1)] = S[std::size_t((j - 1) * nb + i - 1)] = v;
    });
    f.read_block(*rec, [&](int i, int j, double v) {
      T[std::size_t((i - 1) * nb + j - 1)] = T[std::size_t((j - 1) * nb + i - 1)] = v;
    });
  }
  EngineFixture e(m);
  // The drivers read the operator and its component count from the global OPSTATE, so it must be
  // set before INTMAT is called.
  OPSTATE.OP = 5;
  OPSTATE.NCOMP = 1;
  OPSTATE.ORIGIN = {0.3, -0.2, 0.1};  // the overlap kernel takes no point
  INTMAT(KOVL, NONUC, Engine{e.basis, e.at, e.nuc, e.opmat}, e.basis.NTRI());
  rt::UnitFile u20 = rt::UnitFile::open(20, rt::OpenStatus::Old);
  // An empty result means that PORMELD did not save the matrix; the assertion stops the test
  // before the value is used.
  const auto lap = opf::load(u20, "OP22ORIGIN", nb);
  ASSERT_TRUE(lap.has_value());
  double smax = 0.0, tmax = 0.0;
  for (int i = 0; i < nb; ++i)
    for (int j = 0; j <= i; ++j) {
      const double s = S[std::size_t(i * nb + j)], k = T[std::size_t(i * nb + j)];
      EXPECT_NEAR(elem(e.opmat, nb, false, 0, i, j), s, 1e-12) << i << " " << j;
      // Kinetic elements of the tight oxygen core are large, so the tolerance grows with them but
      // never falls below 1e-10.
      EXPECT_NEAR(lap->at(1, i + 1, j + 1), -2.0 * k, 1e-10 * std::max(1.0, std::fabs(k))) << i << " " << j;
      smax = std::max(smax, std::fabs(s));
      tmax = std::max(tmax, std::fabs(k));
    }
  // Guards against a comparison of zeros with zeros: a normalised basis has 1 on the overlap
  // diagonal, and the oxygen core gives kinetic elements above 10.
  EXPECT_GT(smax, 0.99);
  EXPECT_GT(tmax, 10.0);
}

// PORMELD against psi4 (tests/data/psi4_reference.py made the reference file):
// the same water molecule, Cartesian cc-pVTZ basis (s to f) and converged
// RHF orbitals; PORMELD's listed totals of the moments about the origin (up
// to the 64-pole) and of the potential, field and field gradient at the
// nuclei must agree with psi4's to the printed digits.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "support.h"

using namespace karvo;
using namespace karvo::pormeld;
using namespace karvo::pormeld::test;

namespace {

struct Reference {
  Files files;
  std::map<std::string, double> value;  // "DIPOLE X", "FIELD O Y", ...
};

Reference read_reference() {
  Reference R;
  std::ifstream in(std::string(KARVO_TEST_DATA) + "/psi4_water_ccpvtz.txt");
  EXPECT_TRUE(in.good());
  std::string line, word;
  std::getline(in, line);  // comment
  int n = 0;
  in >> word >> n;
  for (int i = 0; i < n; ++i) {
    Atom a;
    in >> a.name >> a.x >> a.y >> a.z >> a.Z;
    R.files.mol.atoms.push_back(a);
  }
  in >> word >> n;
  for (int j = 0; j < n; ++j) {
    Fn f;
    int np = 0;
    in >> f.atom >> f.type >> np;
    f.atom -= 1;
    const auto e = exps_of(f.type);
    for (int k = 0; k < np; ++k) {
      double a = 0.0, c = 0.0;
      in >> a >> c;
      // the file's coefficient is the one used: undo the writer's normalisation
      f.prims.push_back({a, c / prim_norm(a, e[0], e[1], e[2])});
    }
    R.files.mol.fns.push_back(f);
  }
  int nocc = 0;
  in >> word >> nocc;
  R.files.nocc = nocc;
  for (int k = 0; k < nocc; ++k) {
    Orbital o{0.0, "OCCUPATO", std::vector<double>(std::size_t(n))};
    in >> o.energy;
    for (double& c : o.c) in >> c;
    R.files.orbitals.push_back(o);
  }
  in >> word;
  EXPECT_EQ(word, "reference");
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::vector<std::string> w;
    while (ls >> word) w.push_back(word);
    if (w.size() < 2) continue;
    std::string key = w[0];
    for (std::size_t k = 1; k + 1 < w.size(); ++k) key += " " + w[k];
    R.value[key] = std::stod(w.back());
  }
  return R;
}

// The totals of component `label` in the table of the `nth` (from 0)
// heading with `title`.
std::array<double, 3> values_of(const std::string& out, const std::string& title, int nth, const std::string& label) {
  std::size_t p = 0;
  for (int k = 0; k <= nth; ++k) {
    p = out.find("PROPRIETA' --> " + title, k == 0 ? 0 : p + 1);
    if (p == std::string::npos) {
      ADD_FAILURE() << title << " #" << nth;
      return {0, 0, 0};
    }
  }
  return listed_values(out.substr(p), title, label);
}

}  // namespace

TEST(Psi4, MultipolesAndFieldsAtTheNucleiAgree) {
  const Reference R = read_reference();
  ASSERT_EQ(R.files.mol.fns.size(), 65u);
  TempDir tmp("psi4");
  write_files(R.files);
  const RunResult r = run_pormeld(
      "ACQUA CC-PVTZ CARTESIANA\n\n"
      "MOMENTO-DI-DIPOLO\nSECONDO-MOMENTO\nMOMENTO-DI-QUADRUPOLO\nTERZO-MOMENTO\nMOMENTO-DI-OTTUPOLO\n"
      "POTENZIALE TUTTI\nCAMPO-ELETTRICO TUTTI\nGRADIENTE-DI-CAMPO-ELETTRICO TUTTI\n"
      "DENSITA'-DI-CARICA-PUNTUALE TUTTI\n"
      "TERZO-MOMENTO-COMBINATO\nMOMENTO-DI-ESADECAPOLO\nQUARTO-MOMENTO-PARI\nQUARTO-MOMENTO-DISPARI\n"
      "MOMENTO-DI-64POLO\nMOMENTO-DI-QUADRUPOLO-CON-TRACCIA\n\n");
  ASSERT_EQ(r.code, 0) << r.out;

  // E16.8 prints 8 significant digits: agreement to a unit of the last one.
  auto check = [&](const std::string& key, double listed) {
    const auto it = R.value.find(key);
    ASSERT_NE(it, R.value.end()) << key;
    EXPECT_NEAR(listed, it->second, 1e-7 * std::fabs(it->second) + 2e-9) << key;
  };
  const char* L1[] = {"X", "Y", "Z"};
  const char* L2[] = {"XX", "YY", "ZZ", "XY", "XZ", "YZ"};
  const char* L3[] = {"XXX", "XYY", "XZZ", "XXY", "YYY", "YZZ", "XXZ", "YYZ", "ZZZ", "XYZ"};
  for (const char* c : L1) check(std::string("DIPOLE ") + c, values_of(r.out, "MOMENTO DI DIPOLO", 0, c)[2]);
  for (const char* c : L2) {
    check(std::string("SECOND ") + c, values_of(r.out, "SECONDO MOMENTO", 0, c)[2]);
    check(std::string("QUADRUPOLE ") + c, values_of(r.out, "MOMENTO DI QUADRUPOLO", 0, c)[2]);
  }
  check("SECOND RR", values_of(r.out, "SECONDO MOMENTO", 0, "RR")[2]);
  for (const char* c : L3) {
    check(std::string("THIRD ") + c, values_of(r.out, "TERZO MOMENTO", 0, c)[2]);
    check(std::string("OCTUPOLE ") + c, values_of(r.out, "MOMENTO DI OTTUPOLO", 0, c)[2]);
  }
  // The higher moments, component by component: "MOMENT nn NAME".
  const std::map<std::string, std::string> titles = {
      {"11", "TERZO MOMENTO COMBINATO"}, {"12", "MOMENTO DI ESADECAPOLO"}, {"13", "QUARTO MOMENTO PARI"},
      {"14", "QUARTO MOMENTO DISPARI"},  {"15", "MOMENTO DI 64POLO"},      {"30", "MOM. QUADRUPOLO CON TRACCIA"}};
  int moments = 0;
  for (const auto& [key, v] : R.value) {
    if (key.rfind("MOMENT ", 0) != 0) continue;
    const std::string op = key.substr(7, 2), name = key.substr(10);
    check(key, values_of(r.out, titles.at(op), 0, name)[2]);
    ++moments;
  }
  EXPECT_EQ(moments, 3 + 10 + 10 + 9 + 1 + 6);
  const char* atoms[] = {"O", "H1", "H2"};
  for (int i = 0; i < 3; ++i) {
    const std::string a = atoms[i];
    check("POTENTIAL " + a, values_of(r.out, "POTENZIALE", i, "1/R")[2]);
    for (const char* c : L1) check("FIELD " + a + " " + c, values_of(r.out, "CAMPO ELETTRICO", i, c)[2]);
    for (const char* c : L2)
      check("GRADIENT " + a + " " + c, values_of(r.out, "GRADIENTE DI CAMPO ELETTRICO", i, c)[2]);
    // psi4's field derivative keeps the contact term: its trace is
    // -4 pi rho(C), rho the electron density listed at the nucleus.
    const double rho = values_of(r.out, "DENSITA' DI CARICA PUNTUALE", i, "XYZ")[1];
    const double tr = R.value.at("TRACE " + a);
    EXPECT_NEAR(-4.0 * PI * rho, tr, 2e-7 * std::fabs(tr)) << a;
  }
}

// Runs of the module chain TESKARO -> DOLVASK -> PORMELD -> QUILMER in a
// fresh directory, and the tensors of QUILMER's listing read back.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "testsupport/scratch_dir.h"

namespace quilmer_test {

namespace fs = std::filesystem;

inline const std::string kLatin = "\n MISER, MISER!\n MODO NIGER\n ET USTUS FORTITER\n";

using RunResult = karvo::test::ProgramRun;

inline bool contains(const std::string& s, const std::string& what) { return s.find(what) != std::string::npos; }

// A scratch directory for one test, and the chain's programs run in it.
class Dir : public karvo::test::ScratchDir {
 public:
  Dir() : ScratchDir("quilmer") {}
  RunResult run(const std::string& program, const std::string& input, const std::string& args = "") const {
    return run_program(program, input, args);
  }
};

// The property lines that give QUILMER every operator it can use.
inline const std::string kPormeldDeck =
    "PROPRIETA\n\n"
    "MOMENTO-ANGOLARE SALVA\nMOMENTO-LINEARE SALVA\nRXL SALVA\nRL SALVA\nG SALVA\nRP SALVA\n"
    "CAMPO-MAGNETICO SALVA TUTTI\nRM SALVA TUTTI\n\n";

struct Chain {
  RunResult teskaro, dolvask, pormeld, quilmer;
  double escf = 0.0;
};

// TESKARO deck: title, options, group, centre and basis lines.
inline std::string teskaro_deck(const std::string& options, const std::string& group, const std::string& molecule) {
  return "MOLECOLA\n" + (options.empty() ? "" : options + "\n") + "\n" + group + "\n" + molecule + "\n";
}

// Runs the first three programs; false (with the failure recorded) when
// one of them does not end normally.
inline bool prepare(const Dir& d, Chain& c, const std::string& teskaro, int nocc,
                    const std::string& pormeld = kPormeldDeck, const std::string& scf_options = "") {
  c.teskaro = d.run("TESKARO", teskaro);
  if (c.teskaro.status != 0) {
    ADD_FAILURE() << "TESKARO\n" << c.teskaro.out;
    return false;
  }
  c.dolvask = d.run("DOLVASK", "SCF\nCONVERGENZA 1.0E-10 EOSCISTOP 300 ITMAX 300 DIIS " + scf_options + "\n\n" +
                                  std::to_string(nocc) + "\n");
  if (c.dolvask.status != 0) {
    ADD_FAILURE() << "DOLVASK\n" << c.dolvask.out;
    return false;
  }
  const std::string tag = ". ENERGIA TOTALE .....................";
  const std::size_t p = c.dolvask.out.find(tag);
  if (p != std::string::npos) c.escf = std::stod(c.dolvask.out.substr(p + tag.size(), 24));
  c.pormeld = d.run("PORMELD", pormeld);
  if (c.pormeld.status != 0) {
    ADD_FAILURE() << "PORMELD\n" << c.pormeld.out;
    return false;
  }
  return true;
}

inline std::string quilmer_deck(const std::string& keywords, const std::string& names = "") {
  return "RISPOSTA MAGNETICA\n" + (keywords.empty() ? "" : keywords + "\n") + "\n" + (names.empty() ? "" : names + "\n") +
         "\n";
}

// The whole chain; QUILMER with its tight default of the tests.
inline bool chain(const Dir& d, Chain& c, const std::string& teskaro, int nocc,
                  const std::string& keywords = "CONVERGENZA 1.0E-9 ITMAX 200", const std::string& scf_options = "") {
  if (!prepare(d, c, teskaro, nocc, kPormeldDeck, scf_options)) return false;
  c.quilmer = d.run("QUILMER", quilmer_deck(keywords));
  if (c.quilmer.status != 0) {
    ADD_FAILURE() << "QUILMER\n" << c.quilmer.out;
    return false;
  }
  return true;
}

// T[3u + j]: row u (operator component), column j (perturbation).
using Tensor = std::array<double, 9>;

// The rows X, Y, Z under the first title line that begins with `title`
// (after its blank) and carries `label`, from position `from` on; `at`
// receives the position of that title line.
inline bool tensor(const std::string& out, const std::string& title, const std::string& label, Tensor& t,
                   std::size_t from = 0, std::size_t* at = nullptr) {
  std::size_t p = from;
  for (;;) {
    p = out.find("\n " + title, p);
    if (p == std::string::npos) return false;
    const std::size_t eol = out.find('\n', p + 1);
    if (out.substr(p, eol - p).find(label) != std::string::npos) break;
    p = eol;
  }
  if (at) *at = p;
  std::istringstream in(out.substr(p + 1));
  std::string line;
  std::getline(in, line);  // title
  std::getline(in, line);  // column line
  for (int u = 0; u < 3; ++u) {
    std::getline(in, line);
    std::istringstream row(line.substr(3));
    for (int j = 0; j < 3; ++j)
      if (!(row >> t[std::size_t(3 * u + j)])) return false;
  }
  return true;
}

inline Tensor must_tensor(const std::string& out, const std::string& title, const std::string& label = "") {
  Tensor t{};
  EXPECT_TRUE(tensor(out, title, label, t)) << "no tensor " << title << label;
  return t;
}

inline double average(const Tensor& t) { return (t[0] + t[4] + t[8]) / 3.0; }

// Element-wise agreement to a relative tolerance of the tensor's largest
// element (the printed values keep eight digits).
inline void expect_tensor_near(const Tensor& a, const Tensor& b, double rel, const std::string& what) {
  double scale = 0.0;
  for (double v : b) scale = std::max(scale, std::abs(v));
  for (int e = 0; e < 9; ++e)
    EXPECT_NEAR(a[std::size_t(e)], b[std::size_t(e)], rel * scale + 1e-12) << what << " element " << e;
}

}  // namespace quilmer_test

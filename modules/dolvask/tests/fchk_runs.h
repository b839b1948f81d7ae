// Whole runs for the checkpoint guess: the fixture molecule and basis given
// to TESKARO in DOLVASK's axes, then DOLVASK, each program in a fresh
// directory.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "modules/dolvask/tests/dolvask_test_util.h"
#include "modules/dolvask/tests/fchk_fixture.h"
#include "testsupport/scratch_dir.h"

namespace karvo::dolvask::fchk_test {

namespace fs = std::filesystem;

using Result = karvo::test::ProgramRun;

class RunDir : public karvo::test::ScratchDir {
 public:
  RunDir() : ScratchDir("fchkrun") {}
  // prog from the build's bin directory, input on standard input.
  Result run(const std::string& prog, const std::string& input, const std::string& args = "") const {
    return run_program(prog, input, args);
  }
};

inline std::string fmt(const char* f, double x) {
  char b[64];
  std::snprintf(b, sizeof b, f, x);
  return b;
}

// TESKARO's input for the fixture's molecule and basis in DOLVASK's axes
// (DOLVASK axis i is the fchk axis |axes[i]|, reversed when negative), in
// group C1, explicit shells; an SP shell is given as an s and a p shell.
inline std::string teskaro_deck(const Text& t, std::array<int, 3> axes) {
  auto to_dolvask = [&](const double* r, double* out) {
    for (int i = 0; i < 3; ++i)
      out[i] = (axes[std::size_t(i)] < 0 ? -1.0 : 1.0) * r[std::abs(axes[std::size_t(i)]) - 1];
  };
  const std::vector<int> z = t.ints("Atomic numbers"), type = t.ints("Shell types"),
                         np = t.ints("Number of primitives per shell"), atom = t.ints("Shell to atom map");
  const std::vector<double> xyz = t.values("Current cartesian coordinates"), ex = t.values("Primitive exponents"),
                            co = t.values("Contraction coefficients");
  std::vector<double> sp;
  if (t.text.find("\nP(S=P) Contraction coefficients") != std::string::npos)
    sp = t.values("P(S=P) Contraction coefficients");
  std::vector<std::size_t> first(type.size(), 0);
  for (std::size_t s = 1; s < type.size(); ++s) first[s] = first[s - 1] + std::size_t(np[s - 1]);

  std::string deck = "FCHK\n\nC1\n";
  for (std::size_t a = 0; a < z.size(); ++a) {
    const char* sym = z[a] == 1 ? "H" : z[a] == 6 ? "C" : z[a] == 7 ? "N" : z[a] == 8 ? "O" : "?";
    double r[3];
    to_dolvask(&xyz[3 * a], r);
    deck += sym + std::to_string(a + 1);
    for (double x : r) deck += " " + fmt("%.12f", x);
    deck += "\n";
    for (std::size_t s = 0; s < type.size(); ++s) {
      if (atom[s] != int(a) + 1) continue;
      auto shell = [&](char letter, const std::vector<double>& c) {
        deck += std::string(1, letter) + " " + std::to_string(np[s]) + "\n";
        for (int k = 0; k < np[s]; ++k)
          deck += fmt("%.10e", ex[first[s] + std::size_t(k)]) + " " + fmt("%.10e", c[first[s] + std::size_t(k)]) + "\n";
      };
      switch (type[s]) {
        case -1: shell('S', co); shell('P', sp); break;
        case 0: shell('S', co); break;
        case 1: shell('P', co); break;
        case 2: shell('D', co); break;
        case 3: shell('F', co); break;
        default: ADD_FAILURE() << "shell type " << type[s];
      }
    }
  }
  return deck + "\n";
}

// A run directory with TESKARO's files for the fixture in those axes.
inline void integrals(const RunDir& d, const Text& t, std::array<int, 3> axes) {
  const Result r = d.run("TESKARO", teskaro_deck(t, axes));
  ASSERT_EQ(r.status, 0) << r.out;
  ASSERT_TRUE(d.exists("fort.4"));
}

using dolvask_test::iteration_energies;
using dolvask_test::total_energy;

// fort.11 read back: orbital records, then rows of lower triangles.
struct MoFile {
  std::vector<double> e;
  std::vector<std::string> label;
  std::vector<std::vector<double>> c, dens, fock;
};

inline MoFile read_fort11(const RunDir& d, int nmo, int n) {
  MoFile m;
  rt::UnitFile f = rt::UnitFile::open(11, d.file("fort.11"), rt::OpenStatus::Old);
  rt::RecordReader r;
  for (int k = 0; f.try_read(r); ++k) {
    if (k < nmo) {
      m.e.push_back(r.r8());
      m.label.push_back(r.chars(8));
      std::vector<double> c(static_cast<std::size_t>(n));
      r.r8(std::span<double>(c));
      m.c.push_back(c);
    } else {
      std::vector<double> row(r.remaining() / 8);
      r.r8(std::span<double>(row));
      (k < nmo + n ? m.dens : m.fock).push_back(row);
    }
  }
  return m;
}

// The names of the files that differ between two listings of a directory
// (RunDir::files): changed, made or gone.  Empty when nothing moved.
inline std::string changed_files(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
  std::string names;
  for (const auto& [name, bytes] : before) {
    const auto it = after.find(name);
    if (it == after.end()) names += " -" + name;
    else if (it->second != bytes) names += " " + name;
  }
  for (const auto& [name, bytes] : after)
    if (!before.count(name)) names += " +" + name;
  return names;
}

}  // namespace karvo::dolvask::fchk_test

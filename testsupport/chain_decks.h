// The decks of the module chain that the thread-count tests run: the water
// (C2v) and benzene (D6h, 6-31G**) examples, and one small molecule in each
// of C1, C3v (also with its integrals over three files), D2h and D6h.  The
// listings and files they gave before the programs ran on several threads
// are stored by name in the modules' test data.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace karvo::test {

struct ChainDeck {
  std::string name;
  std::string teskaro, dolvask, pormeld;
  int bifiles = 1;
};

inline std::string read_text(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// examples: the examples/ folder of the source tree.
inline std::vector<ChainDeck> chain_decks(const std::filesystem::path& examples) {
  const std::string pormeld = read_text(examples / "water/pormeld.in");
  auto small = [&](const std::string& name, const std::string& group, const std::string& centres, int nocc,
                   int bifiles = 1) {
    const std::string split = bifiles > 1 ? "BIFILES " + std::to_string(bifiles) : "";
    return ChainDeck{name,
                     "PROVA " + name + "\n" + (bifiles > 1 ? split + "\n" : "") + "\n" + group + "\n" + centres + "\n",
                     "TITOLO\nCONVERGENZA 1.0E-9 EOSCISTOP 300 ITMAX 300 DIIS " + split + "\n\n" +
                         std::to_string(nocc) + "\n",
                     pormeld, bifiles};
  };
  const std::string nh3 = "N1 0 0 0.2\nPOPLE 6-31G*\nH1 1.77 0 -0.52\nPOPLE 6-31G\n";
  std::vector<ChainDeck> decks{
      small("c1", "C1",
            "O1 0 -0.143225816552 0\nPOPLE 6-31G*\nH1 1.638036840407 1.136548822547 0\nPOPLE 6-31G\n"
            "H2 -1.638036840407 1.136548822547 0\nPOPLE 6-31G\n",
            5),
      small("c3v", "C3V", nh3, 5),
      small("c3v_bifiles", "C3V", nh3, 5, 3),
      small("d2h", "D2H", "N1 0 0 1.035\nPOPLE 6-31G*\n", 7),
      small("d6h", "D6H", "C1 2.6296 0 0 2\nPOPLE STO-3G\nH1 4.6705 0 0\nPOPLE STO-3G\n", 21),
  };
  for (const char* example : {"water", "benzene"})
    decks.push_back(ChainDeck{example, read_text(examples / example / "teskaro.in"),
                              read_text(examples / example / "dolvask.in"),
                              read_text(examples / example / "pormeld.in"), 1});
  return decks;
}

// The listing without its time line, the one line that changes from run to
// run.
inline std::string without_time(const std::string& listing) {
  std::istringstream in(listing);
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind(" TEMPO =", 0) != 0) out += line + "\n";
  return out;
}

// 64-bit FNV-1a of the bytes.
inline std::uint64_t fnv1a(const std::string& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// The shell prefix of run_program that sets the thread count.
inline std::string threads(int n) { return "export OMP_NUM_THREADS=" + std::to_string(n) + "; "; }

}  // namespace karvo::test

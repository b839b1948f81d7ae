// ZORVIK's command line and the answers to its questions, over a small
// directory: two carbons a bond apart (fort.3 and fort.11), a -GCE grid, a
// -CA centre list and a -qf orbital list.  Each plane ends once its grid is
// sized and checked, and a stagnation-graph search once its start points
// are counted, so that an input takes milliseconds.
// Input: the arguments, each ended by a newline, up to an empty line; the
// rest is standard input.  An argument holding '/' ends the input unrun: the
// program writes and reads files by the names it is given.
#include <sstream>
#include <string>
#include <vector>

#include "analysis/data/tests/fixtures.h"
#include "analysis/data/vespilo.h"
#include "analysis/graph/fai_gs.h"
#include "analysis/graph/gs_arrays.h"
#include "analysis/graphics/prim3d.h"
#include "analysis/graphics/textunit.h"
#include "fuzz/fuzz_support.h"
#include "programs/zorvik/crosssection.h"
#include "programs/zorvik/zorvik.h"
#include "runtime/protect.h"
#include "runtime/stop.h"

using namespace karvo;
namespace fx = data::fixtures;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::setup("zorvik_options");
  return 0;
}

namespace {

void make_directory() {
  fx::Molecule m;
  m.centres = {{"C1", 0.0, 0.0, 0.0, 6.0}, {"C2", 2.6, 0.0, 0.0, 6.0}};
  m.prims = {{0.0, 0.0, 0.0, 0.5, 1.0}, {2.6, 0.0, 0.0, 0.75, 1.0}};
  m.basis = {{1, 1, 1, 1}, {2, 1, 2, 2}};
  m.nmotot = m.nocc = 2;
  m.mos = {{-2.0, "OCCUPATO", {1.0, 0.125}}, {-3.0, "OCCUPATO", {0.125, 1.0}}};
  m.d0 = {1.0, 0.0625, 1.0};
  fx::write_fort3(m);
  fx::write_fort11(m);
  fuzz::put_file("grid.txt", "C1 0 0 0\nC2 2.6 0 0\n1.3 0 0 1 0 0\n1.3 0.1 0 0 1 0\n");
  fuzz::put_file("ca.txt", "X 1.3 1 0\n");
  fuzz::put_file("mo.txt", "1\n2\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::Input in(data, size);
  static bool made = false;
  if (!made) {
    make_directory();
    made = true;
  }
  std::string_view text = in.part(true);
  std::vector<std::string> args{"ZORVIK"};
  std::size_t at = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos || nl == at) {
      at = nl == std::string_view::npos ? text.size() : nl + 1;
      break;
    }
    args.emplace_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  for (const std::string& a : args)
    if (a.find('/') != std::string::npos || a.find('\0') != std::string::npos) return 0;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::istringstream input{std::string(text.substr(at))};

  zorvik::PLANE_SIZING_ONLY = true;
  graph::GS_COUNT_ONLY = true;
  static std::shared_ptr<zorvik::PlaneWork> work = std::make_shared<zorvik::PlaneWork>();
  zorvik::ZorvikRun run;
  run.work = work;
  data::SCARICA();
  data::VESPILO = data::Vespilo{};
  graphics::discard_text_units();
  graphics::GRAPHIC_UNIT = 7;
  graph::GS_ARRAYS = graph::GsArrays{};
  try {
    zorvik::ZORVIK_MAIN(int(args.size()), argv.data(), input, run);
  } catch (const rt::Stop&) {
    rt::abort_protected();
  }
  graphics::discard_text_units();
  data::SCARICA();
  return 0;
}

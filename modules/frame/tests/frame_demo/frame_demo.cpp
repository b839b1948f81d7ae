// FRAMEDEMO: a module program that does nothing but drive the module frame,
// so that its command line, stages, units and stops can be run for real.
//
// Units: fort.3 input (must exist, kept), fort.12 (deleted at the end),
// fort.13 scratch; a fatal stop leaves every file as the run found it.  Standard input, one command a line, up
// to an empty line or the end of input:
//   REAL n INT m        staged request (MEMCHK, stage "DEMO")
//   PAROLE n m          request without stage (MEMCHK_PAROLE)
//   AREAS               size of every area and whether it came zeroed
//   OPEN u OLD|NEW KEEP|DELETE|SCRATCH    the driver opens unit u itself
//   CLOSE u             closes unit u with its disposition
//   KEEP u              unit u is kept at the normal end
//   STOP                fatal stop
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "modules/frame/frame.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace fr = karvo::frame;
namespace rt = karvo::rt;

namespace {

const fr::MODULE_FRAME DEMO_FRAME{
    .name = "FRAMEDEMO",
    .version = "01 GEN 2024 - 12:00",
    .memr_k = 100,
    .memi_k = 10,
    .units = {{.unit = 3, .must_exist = true},
              {.unit = 12, .at_end = fr::AtEnd::Delete},
              {.unit = 13, .scratch = true}},
};

void put(const std::string& s) { std::fwrite(s.data(), 1, s.size(), stdout); }

[[noreturn]] void bad_line(const std::string& line) {
  put("\n LA LINEA:\n " + line + "\n");
  fr::ARRESTO();
}

template <class T>
bool all_zero(std::span<T> a) {
  for (T x : a)
    if (x != 0) return false;
  return true;
}

void DEMO_DRV(fr::Frame& f) {
  rt::UnitFile& in = f.unit(3);
  int64_t nrec = 0;
  while (!in.at_end()) {
    in.skip();
    ++nrec;
  }
  put(" RECORD IN fort.3:" + rt::fmt_i(nrec, 5) + "\n");
  f.unit(12).write(rt::RecordWriter().i4(12));
  f.unit(13).write(rt::RecordWriter().i4(13));

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream is(line);
    std::string cmd, w1, w2;
    if (!(is >> cmd)) break;
    if (cmd == "REAL") {
      int64_t n = 0, m = 0;
      if (!(is >> n >> w1 >> m) || w1 != "INT") bad_line(line);
      fr::MEMCHK("DEMO", n, m);
      put(" STAGE DEMO OK\n");
    } else if (cmd == "PAROLE") {
      int64_t n = 0, m = 0;
      if (!(is >> n >> m)) bad_line(line);
      fr::MEMCHK_PAROLE(n, m);
      put(" PAROLE OK\n");
    } else if (cmd == "AREAS") {
      for (int k = 0; k < f.real_areas(); ++k) {
        std::span<double> a = f.real(k);
        put(" AREA REALE " + std::to_string(k) + ":" + rt::fmt_i(int64_t(a.size()), 12) +
            " ZERO " + rt::fmt_l(all_zero(a), 1) + "\n");
        if (!a.empty()) a.back() = 1.0;  // the whole area is usable
      }
      std::span<int32_t> ia = f.integer();
      put(" AREA INTERA  :" + rt::fmt_i(int64_t(ia.size()), 12) + " ZERO " +
          rt::fmt_l(all_zero(ia), 1) + "\n");
      if (!ia.empty()) ia.back() = 1;
    } else if (cmd == "OPEN") {
      int u = 0;
      if (!(is >> u >> w1 >> w2) || (w1 != "OLD" && w1 != "NEW")) bad_line(line);
      fr::UnitSpec s{.unit = u, .must_exist = w1 == "OLD"};
      if (w2 == "DELETE") s.at_end = fr::AtEnd::Delete;
      else if (w2 == "SCRATCH") s.scratch = true;
      else if (w2 != "KEEP") bad_line(line);
      f.open_unit(s).write(rt::RecordWriter().i4(u));
    } else if (cmd == "CLOSE" || cmd == "KEEP") {
      int u = 0;
      if (!(is >> u)) bad_line(line);
      if (cmd == "CLOSE") f.close_unit(u);
      else f.set_at_end(u, fr::AtEnd::Keep);
    } else if (cmd == "STOP") {
      put("\n DEMO: ARRESTO RICHIESTO\n");
      fr::ARRESTO();
    } else {
      bad_line(line);
    }
  }
}

int body(int argc, char** argv) { return fr::run(DEMO_FRAME, argc, argv, DEMO_DRV); }

}  // namespace

int main(int argc, char** argv) { return rt::run_main(body, argc, argv); }

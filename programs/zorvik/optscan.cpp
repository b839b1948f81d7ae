/*
 * Matches command-line words against a table of actions, prints wrapped number lists, and checks
 * and names a choice among four property families. The walk and its actions share the scan's
 * position: an action may move it, and the walk carries on from wherever it was left. The family
 * check belongs before the name lookup, which takes the first family it finds set.
 */
#include "programs/zorvik/optscan.h"

#include <cstdio>

#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::zorvik {

namespace {

void put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

std::string pad(const std::string& s, std::size_t w) {
  return s.size() >= w ? s : s + std::string(w - s.size(), ' ');
}

void incompatible(const char* what) {
  put(what);
  put(" non possono stare assieme");
  rt::stop(1);
}

}  // namespace

int walk_options(const std::vector<ScanOption>& table, data::OptScan& scan) {
  int errors = 0;
  while (scan.pos <= scan.count()) {
    bool matched = false;
    // There is no break after a match. The rows below still run and read scan.current() afresh, so
    // row order decides which words can meet the value an action stopped on.
    for (const ScanOption& o : table)
      if (scan.current() == o.word && o.act(scan)) matched = true;
    if (!matched) {
      // If an action moved on before returning false, the position is on its value, so the value
      // is printed here and not the option word.
      rt::lprint("parametro sconosciuto: ", pad(std::string(scan.current()), 50));
      ++errors;
    }
    ++scan.pos;
  }
  return errors;
}

void orbital_lines(const char* label, int count, const std::vector<int>& list) {
  std::string line = label + rt::fmt_i(count, 5);
  for (std::size_t k = 0; k < list.size(); ++k) {
    // The break comes before a number, not after the eleventh: 11 entries fill one line, 25 give
    // lines of 11, 11 and 3, and an empty list still prints the label and count.
    if (k > 0 && k % 11 == 0) {
      put(line);
      line = std::string(32, ' ');
    }
    line += rt::fmt_i(list[k], 4);
  }
  put(line);
}

void check_families(const TensorFamilies& f) {
  // These tests cover the six pairs that four flags can form, so a set that passes has at most one
  // family on.
  if (f.CDT_VAR && f.VT_VAR) incompatible(" VARianze del CDT e VARianze del VT");
  if (f.CDT_VAR && f.CDT_SCAL) incompatible(" VARianze del CDT e scalari del CDT");
  else if (f.CDT_VAR && f.VT_SCAL) incompatible(" VARianze del CDT e scalari del VT");
  if (f.VT_VAR && f.CDT_SCAL) incompatible(" VARianze del VT e scalari del CDT");
  if (f.VT_VAR && f.VT_SCAL) incompatible(" VARianze del VT e scalari del VT");
  if (f.CDT_SCAL && f.VT_SCAL) incompatible(" scalari del CDT e scalari del VT");
}

const char* property_line(const TensorFamilies& f) {
  struct Name {
    int kvar;
    const char* text;
  };
  static const Name cdt_var[] = {{0, " Property ACID"},     {1, " Property var(t)"},   {-1, " Property sigma(t)"},
                                 {2, " Property tau(T)"},   {3, " Property var(Ts)"},  {-3, " Property sigma(Ts)"},
                                 {4, " Property var(Ta)"},  {-4, " Property sigma(Ta)"}, {5, " Property M12T"},
                                 {6, " Property M30T"}};
  static const Name cdt_scal[] = {{1, " Property TrT"}, {2, " Property DetT"}, {3, " Property <T^2>"}};
  static const Name vt_var[] = {{0, " Property AVT"},     {1, " Property var(v)"},   {-1, " Property sigma(v)"},
                                {2, " Property tau(V)"},  {3, " Property var(Vs)"},  {-3, " Property sigma(Vs)"},
                                {4, " Property var(Va)"}, {-4, " Property sigma(Va)"}, {5, " Property M12V"},
                                {6, " Property M30V"}};
  static const Name vt_scal[] = {{1, " Property TrV"}, {2, " Property DetV"}, {3, " Property <V^2>"}};
  auto find = [&f](const auto& table) -> const char* {
    // A KVAR without a row gives nullptr, for example -2 in a variance family or the default 0 in
    // a scalar one.
    for (const Name& n : table)
      if (n.kvar == f.KVAR) return n.text;
    return nullptr;
  };
  if (f.CDT_VAR) return find(cdt_var);
  if (f.CDT_SCAL) return find(cdt_scal);
  if (f.VT_VAR) return find(vt_var);
  if (f.VT_SCAL) return find(vt_scal);
  return nullptr;
}

}  // namespace karvo::zorvik

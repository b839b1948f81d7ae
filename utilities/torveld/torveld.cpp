/*
 * Writes a regular three-dimensional grid of points as text, one point per line, with its shape
 * taken from the command line. TORVELD_MAIN has TORVELD_ARGS fill a Settings from the defaults and
 * options, echoes the ranges, and counts the points of each axis before it opens the output. Three
 * nested loops then write to the temporary path of a ProtectedPath, which is committed only after
 * the stream has closed without error. Bad input ends the run through rt::stop, so the checks must
 * stay ahead of the commit.
 */
#include "utilities/torveld/torveld.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "runtime/clock.h"
#include "runtime/format.h"
#include "runtime/protect.h"
#include "runtime/stop.h"

namespace karvo::torveld {

namespace {

constexpr int kMaxArgs = 50;

struct Axis {
  double min = -1, max = 1, step = 0.5;
};

// A delta above 0 turns splitting on; units picks a heading and converts nothing.
struct Settings {
  Axis axis[3];
  double delta = 0;
  bool bq = false;
  std::string file = "grid.xyz";
  std::string units = "Atomic-Units";
};

void put(const std::string& s) {
  std::fwrite(s.data(), 1, s.size(), stdout);
  std::fputc('\n', stdout);
}

// Names and words are printed in 50 columns, a longer one whole.
std::string col50(const std::string& s) { return s.size() >= 50 ? s : s + std::string(50 - s.size(), ' '); }

[[noreturn]] void fail(const std::string& what) {
  put(" TORVELD: " + what);
  rt::stop(1);
}

// A number in free form, as a list-directed read takes it: the first item
// of the argument (it ends at a blank, comma or slash), [sign] digits with
// at most one point, an exponent after E, D or Q.  Anything else, or a value
// that is not finite, is refused.
bool parse_number(std::string_view a, double& v) {
  std::size_t b = 0;
  while (b < a.size() && (a[b] == ' ' || a[b] == '\t')) ++b;
  std::size_t e = b;
  while (e < a.size() && a[e] != ' ' && a[e] != '\t' && a[e] != ',' && a[e] != '/') ++e;
  std::string t(a.substr(b, e - b));
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  // Counts digits on both sides of the point, so "5." and ".5" pass while "." and "nan" do not.
  std::size_t digits = 0;
  while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size()) {
    const char c = t[i];
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D' || c == 'q' || c == 'Q') {
      // strtod knows no D or Q exponent: "1.5D-3" becomes "1.5e-3".
      t[i] = 'e';
      ++i;
    } else if (c != '+' && c != '-') {
      return false;
    } else {
      // A bare sign also starts an exponent: "1+3" becomes "1e+3", that is 1000.
      t.insert(i, 1, 'e');
      ++i;
    }
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t ed = 0;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i, ++ed;
    if (ed == 0 || i != t.size()) return false;
  }
  v = std::strtod(t.c_str(), nullptr);
  // A well-formed but too large number such as "1e999" turns into infinity and is refused here; v
  // is already overwritten, so use it only on true.
  return std::isfinite(v);
}

void usage(const char* prog) {
  put("usage: " + std::string(prog) + " [arguments]");
  put("-units Atomic-Units (default) or Angstroms");
  put("-x xmin xmax STEPX (in -units)");
  put("-y ymin ymax STEPY (in -units)");
  put("-z zmin zmax STEPZ (in -units)");
  put("-split delta raddoppia i punti +-delta/2 (in -units)");
  put("-bq generate a Bq GRID of points");
  put("-o GRID FILE NAME");
  put("-h this help");
}

// The command line.  The tests of one step run in a fixed order, each on the
// argument the index points at when it is reached, so a value equal to a
// later option word acts as that option too.
void TORVELD_ARGS(int argc, char** argv, Settings& s) {
  const int n = argc - 1 < kMaxArgs ? argc - 1 : kMaxArgs;
  auto arg = [&](int i) { return std::string(argv[i]); };
  // Moves the caller's index onto the value, so the option tests that follow see the value word,
  // not the option.
  auto value = [&](int& i, const char* opt) {
    if (i + 1 > n) fail(std::string("option ") + opt + ": a value is missing at the end of the line");
    return arg(++i);
  };
  auto number = [&](int& i, const char* opt) {
    const std::string a = value(i, opt);
    double v = 0;
    if (!parse_number(a, v)) fail(std::string("option ") + opt + ": not a finite number: " + a);
    return v;
  };
  int unknown = 0;
  for (int i = 1; i <= n; ++i) {
    bool matched = false;
    // With "-units -split 0.5" the units become "-split", the index now stands on that word, and
    // the next test reads 0.5 as delta. Reordering these tests changes how such lines are read.
    if (arg(i) == "-units") {
      s.units = value(i, "-units");
      matched = true;
    }
    if (arg(i) == "-split") {
      s.delta = number(i, "-split");
      matched = true;
    }
    static const char* const axes[] = {"-x", "-y", "-z"};
    for (int k = 0; k < 3; ++k)
      if (arg(i) == axes[k]) {
        Axis& a = s.axis[k];
        a.min = number(i, axes[k]);
        a.max = number(i, axes[k]);
        a.step = number(i, axes[k]);
        matched = true;
      }
    if (arg(i) == "-bq") {
      s.bq = true;
      matched = true;
    }
    if (arg(i) == "-o") {
      s.file = value(i, "-o");
      matched = true;
    }
    if (arg(i) == "-h") {
      usage(argv[0]);
      rt::stop(0);
    }
    if (!matched) {
      put("unknown parameter: " + col50(arg(i)));
      ++unknown;
    }
  }
  if (unknown > 0) {
    usage(argv[0]);
    rt::stop(1);
  }
}

// Points along an axis, with a tolerance so that a step that divides the
// range exactly keeps its last point.
int64_t point_count(const Axis& a, const char* name) {
  // A zero step gives one point at min, whatever max is, and avoids the division.
  if (a.step == 0) return 1;
  // For 0 to 0.3 by 0.1 the quotient comes out just under 3; without the 1e-9, truncation would
  // give 3 points instead of 4. A range not divided exactly stops short: 0 to 1 by 0.3 ends at
  // 0.9.
  const double q = std::trunc((a.max - a.min) / a.step + 1 + 1e-9);
  if (!(q <= double(INT32_MAX))) fail(std::string("the grid has too many points along ") + name);
  // A negative step over a rising range gives no points: 0 to 1 by -0.5 yields -1, so the file
  // comes out empty.
  return q < 0 ? 0 : int64_t(q);
}

}  // namespace

int TORVELD_MAIN(int argc, char** argv) {
  const double cpu0 = rt::cpu_seconds(), wall0 = rt::wall_seconds();
  put("******************************");
  put("*        3D  GRID            *");
  put("******************************");
  put(" VERSION: 19/June/2023 - 11:03");
  Settings s;
  TORVELD_ARGS(argc, argv, s);

  if (s.units == "Angstroms")
    put(" 3D GRID UNITS=Angstroms");
  else if (s.units == "Atomic-Units")
    put(" 3D GRID Atomic Units");
  else {
    put(" UNKNOWN UNITS (?\?\?)");
    rt::stop(1);
  }
  put("");
  static const char* const label[] = {"  X = ", "  Y = ", "  Z = "};
  static const char* const step[] = {" STEPX =", " STEPY =", " STEPZ ="};
  static const char* const axis_name[] = {"x", "y", "z"};
  for (int k = 0; k < 3; ++k) {
    const Axis& a = s.axis[k];
    put(label[k] + rt::fmt_f(a.min, 10, 3) + rt::fmt_f(a.max, 10, 3) + "  " + step[k] + rt::fmt_f(a.step, 10, 3));
    if (a.min > a.max) {
      std::fputs(rt::ld("MIN GREATER THAN MAX NOT ALLOWED", a.min, a.max).c_str(), stdout);
      rt::stop(1);
    }
  }
  const bool split = s.delta > 0;
  if (split) {
    put("");
    std::fputs(rt::ld("points splitted by +-", s.delta).c_str(), stdout);
    put("");
  }
  int64_t n[3];
  for (int k = 0; k < 3; ++k) n[k] = point_count(s.axis[k], axis_name[k]);
  // Multiplied as doubles because three counts near INT32_MAX would overflow int64_t; the limit
  // also keeps the int32_t line counter in range.
  const double total = double(n[0]) * double(n[1]) * double(n[2]) * (split ? 6 : 1);
  if (total > double(INT32_MAX)) fail("the grid has too many lines for one file");

  rt::ProtectedPath out(s.file);
  std::ofstream f(out.temp_path());
  if (!f) fail("cannot write " + s.file);
  int32_t lines = 0;
  std::string line;
  auto write = [&](double x, double y, double z) {
    line.clear();
    if (s.bq) line = "BQ";
    line += rt::fmt_f(x, 16, 8);
    line += rt::fmt_f(y, 16, 8);
    line += rt::fmt_f(z, 16, 8);
    line += '\n';
    f << line;
    ++lines;
  };
  const Axis &ax = s.axis[0], &ay = s.axis[1], &az = s.axis[2];
  const double d = s.delta;
  // Running sums, as the grid has always been laid out.
  double x = ax.min - ax.step;
  // Each sum starts one step below min and is advanced before use, so the first value is min; z
  // turns fastest.
  for (int64_t i = 0; i < n[0]; ++i) {
    x += ax.step;
    double y = ay.min - ay.step;
    for (int64_t j = 0; j < n[1]; ++j) {
      y += ay.step;
      double z = az.min - az.step;
      for (int64_t k = 0; k < n[2]; ++k) {
        z += az.step;
        if (!split) {
          write(x, y, z);
        } else {
          // Only the six displaced points are written: with d = 0.1, (-1, -1, -1) gives (-1.1, -1,
          // -1) first and (-1, -1, -0.9) last.
          write(x - d, y, z);
          write(x + d, y, z);
          write(x, y - d, z);
          write(x, y + d, z);
          write(x, y, z - d);
          write(x, y, z + d);
        }
      }
    }
  }
  // Closing flushes what is still buffered, so a late write failure shows in the state tested
  // before commit.
  f.close();
  if (!f) fail("cannot write " + s.file);
  out.commit();

  put("");
  // Counts lines, so the default grid with splitting reports 750, not 125.
  put("  Number of Points =" + rt::fmt_i(lines, 10));
  put("");
  put("  Points written on file " + col50(s.file));
  put("");
  put("  cpu time =" + rt::fmt_f(rt::cpu_seconds() - cpu0, 9, 2) + " sec, elapsed time =" +
      rt::fmt_f(rt::wall_seconds() - wall0, 9, 2) + " sec");
  return 0;
}

}  // namespace karvo::torveld

/*
 * Runs a line-command dialogue that edits a list of streamline starts and seven drawing
 * parameters, held in the globals TRT_START_LIST and TRT_PARAMS. EDIT_TRT resets the parameters
 * but keeps the list, then loops: it shows both, reads one record through the free-format reader
 * and acts on the first field. R replaces both globals from the start file once the whole file has
 * been read, and W writes them back through a text unit. A field that does not read as a number
 * stops the run, while a record that matches no command changes nothing.
 */
#include "analysis/graphics/trt_editor.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "analysis/data/freeinp.h"
#include "analysis/graphics/textunit.h"
#include "analysis/graphics/trtparams.h"
#include "runtime/format.h"
#include "runtime/stop.h"

namespace karvo::graphics {

namespace {

// One formatted record without its newline.
template <class... T>
std::string rec(std::string_view fmt, const T&... items) {
  std::string s = rt::ff(fmt, items...);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The order H, D, E, L, B, S, N is shared with the v arrays of write_file and show and with par in
// read_file, so a change here must be made in all of them. The leading blank of each label ends
// the number before it, which is what lets read_file take the value and pass over the text.
constexpr const char* LABELS[7] = {" passo di integrazione",
                                   " distanza tra punti traiettoria",
                                   " criterio chiusura traiettorie",
                                   " lunghezza frecce direzione",
                                   " larghezza frecce direzione",
                                   " spessore traiettorie",
                                   " criterio connessione traiettorie"};

constexpr const char* HELP[12] = {"H:cambia passo di integrazione in v",
                                  "D:cambia distanza tra punti traiettoria in v",
                                  "E:cambia criterio chiusura traiettorie in v",
                                  "N:cambia criterio connessione traiettorie in v",
                                  "L:cambia lunghezza frecce direzione in v",
                                  "B:cambia larghezza frecce direzione in v",
                                  "S:cambia spessore traiettorie in v",
                                  "I:inserisce | inizio x y z; n=1|2|3=piano frec-dir",
                                  "    linea   | k=ritardo freccia; m=max punti linea",
                                  "C:cancella linee da i a j",
                                  "G:genera | rot 360/j gradi asse n=1|2|3=x|y|z",
                                  "  linee  | punto di partenza della linea i"};

constexpr double INT32_TOP = double(std::numeric_limits<int32_t>::max());

// A plain real constant (E or D exponent); nothing else.
std::optional<double> parse_real(std::string_view s) {
  if (s.empty() || s.size() > 64) return std::nullopt;
  std::string t(s);
  for (char& c : t) {
    // strtod does not know the D exponent, so 1.5D-3 is handed to it as 1.5e-3. The character test
    // that follows also keeps out the words and hexadecimal forms strtod would accept, such as
    // inf, nan and 0x10.
    if (c == 'd' || c == 'D') c = 'e';
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' || c == 'e' ||
          c == 'E'))
      return std::nullopt;
  }
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  // The end test refuses text that is only partly a number: 1-2 passes the character test, but
  // strtod ends after the 1.
  if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::optional<int32_t> parse_int(std::string_view s) {
  // Steps over one sign; an empty string or a lone sign then has no digits left and is refused.
  std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  for (std::size_t k = i; k < s.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(s[k]))) return std::nullopt;
  // Twelve characters cannot overflow long long, so the 32-bit range test below sees the true
  // value. A longer string is refused even if it is mostly leading zeros.
  if (s.size() > 12) return std::nullopt;
  const long long v = std::strtoll(std::string(s).c_str(), nullptr, 10);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return int32_t(v);
}

// k counts fields from 1 with the command itself as field 1, so the first argument is reported as
// field 2.
[[noreturn]] void refuse_field(int k, const char* what) {
  rt::lprint("EDIT_TRT: field", k, "(" + std::string(what) + ") is not a number:",
             std::string(data::freeinp().field(k)));
  rt::stop(1);
}

double real_field(int k, const char* what) {
  const auto v = parse_real(data::freeinp().field(k));
  if (!v) refuse_field(k, what);
  return *v;
}

int32_t int_field(int k, const char* what) {
  const auto v = parse_int(data::freeinp().field(k));
  if (!v) refuse_field(k, what);
  return *v;
}

// H = v with every line's MPT and KDEL rescaled to the new step; refused,
// with nothing changed, for v = 0 or a count that would pass 32 bits.
void set_step(double v) {
  const double h = std::fabs(v);
  if (h == 0.0) {
    rt::lprint("EDIT_TRT: integration step 0 refused");
    return;
  }
  TrtStartList& t = TRT_START_LIST;
  for (int i = 0; i < t.NTRT; ++i)
    if (std::fabs(t.MPT[i] * 0.01 / h) > INT32_TOP || std::fabs(t.KDEL[i] * 0.01 / h) > INT32_TOP) {
      rt::lprint("EDIT_TRT: integration step", h, "refused: the point counts of line", i + 1,
                 "would pass the 32-bit range");
      return;
    }
  TRT_PARAMS.H = h;
  for (int i = 0; i < t.NTRT; ++i) {
    // The factor is 0.01 / h and the result is cut toward zero: with h = 0.005 a count of 100
    // becomes 200, with h = 0.02 a count of 15 becomes 7.
    t.MPT[i] = int32_t(t.MPT[i] * 0.01 / h);
    t.KDEL[i] = int32_t(t.KDEL[i] * 0.01 / h);
  }
}

void delete_lines(int i, int j) {
  TrtStartList& t = TRT_START_LIST;
  for (int k = std::max(i, 1); k <= std::min(j, t.NTRT); ++k) t.MPT[k - 1] = 0;
  int n = 0;
  for (int k = 0; k < t.NTRT; ++k) {
    if (t.MPT[k] == 0) continue;
    t.X0[n] = t.X0[k], t.Y0[n] = t.Y0[k], t.Z0[n] = t.Z0[k];
    t.NPL[n] = t.NPL[k], t.KDEL[n] = t.KDEL[k], t.MPT[n] = t.MPT[k];
    ++n;
  }
  t.NTRT = n;
}

// Line i itself counts as the first of the j positions, so j - 1 lines are appended: j = 6 adds
// the turns by 60, 120, 180, 240 and 300 degrees.
void generate(int j, int n, int i) {
  TrtStartList& t = TRT_START_LIST;
  // The sum is taken in 64 bits so that a huge j cannot wrap past the test. Since j - 1 lines are
  // added, the list ends at 4999 at most: from NTRT = 4990, j = 10 is accepted and j = 11 is
  // ignored.
  if (n < 1 || n > 3 || i < 1 || i > t.NTRT || j < 2 || t.NTRT + int64_t(j) > TrtStartList::CAPACITY) return;
  const double a = 6.2831853072 / j, c = std::cos(a), s = std::sin(a);
  double p[3] = {t.X0[i - 1], t.Y0[i - 1], t.Z0[i - 1]};
  for (int r = 1; r < j; ++r) {
    // q starts as a copy so that the coordinate along the axis stays as it is. Each turn starts
    // from the previous point: about axis 3 with j = 4, (1,0,0) goes to (0,1,0), (-1,0,0) and
    // (0,-1,0), up to rounding.
    double q[3] = {p[0], p[1], p[2]};
    if (n == 3) {
      q[0] = p[0] * c - p[1] * s, q[1] = p[0] * s + p[1] * c;
    } else if (n == 2) {
      q[0] = p[0] * c + p[2] * s, q[2] = -p[0] * s + p[2] * c;
    } else {
      q[1] = p[1] * c - p[2] * s, q[2] = p[1] * s + p[2] * c;
    }
    const int k = t.NTRT;
    t.X0[k] = q[0], t.Y0[k] = q[1], t.Z0[k] = q[2];
    t.NPL[k] = t.NPL[i - 1], t.KDEL[k] = t.KDEL[i - 1], t.MPT[k] = t.MPT[i - 1];
    ++t.NTRT;
    p[0] = q[0], p[1] = q[1], p[2] = q[2];
  }
}

[[noreturn]] void bad_file(int line, const std::string& what) {
  rt::lprint("EDIT_TRT: file " + std::string(TRT_START_FILE) + ", line", line, ": " + what);
  rt::stop(1);
}

// The blank- and comma-separated items of one record.
void split_items(const std::string& rec, std::vector<std::string>& out) {
  out.clear();
  std::size_t a = 0;
  while ((a = rec.find_first_not_of(" ,\t\r", a)) != std::string::npos) {
    // The last item has no separator after it; min turns npos into the record's length. A run of
    // separators counts as one, so 1,,2 gives two items and no empty one.
    const std::size_t b = std::min(rec.find_first_of(" ,\t\r", a), rec.size());
    out.push_back(rec.substr(a, b - a));
    a = b;
  }
}

// The connection criterion is single precision: a value past its range is a
// read error, not an infinite criterion.
bool fits_single(double v) { return std::fabs(v) <= double(std::numeric_limits<float>::max()); }

void read_file() {
  std::ifstream in(TRT_START_FILE);
  if (!in) {
    rt::lprint("EDIT_TRT: cannot open " + std::string(TRT_START_FILE) + "; nothing read");
    return;
  }
  std::string rec;
  // The parameters and the starts are gathered in locals, so a refusal part way leaves the current
  // list and parameters as they were.
  double par[7];
  for (int k = 0; k < 7; ++k) {
    if (!std::getline(in, rec)) bad_file(k + 1, "end of file before the seven parameter lines");
    const std::size_t a = rec.find_first_not_of(" ,\t\r");
    // Only the first item of a parameter line is read. When nothing follows it b is npos, and
    // substr then cuts the overlong count at the end of the record.
    const std::size_t b = a == std::string::npos ? a : rec.find_first_of(" ,\t\r", a);
    const auto v = a == std::string::npos ? std::nullopt : parse_real(std::string_view(rec).substr(a, b - a));
    if (!v) bad_file(k + 1, "the parameter does not read as a number");
    par[k] = *v;
  }
  if (par[0] == 0.0) {
    rt::lprint("EDIT_TRT: integration step 0 in " + std::string(TRT_START_FILE) + " refused; nothing read");
    return;
  }
  if (!fits_single(par[6])) bad_file(7, "the connection criterion passes single precision");
  // Each start is one read statement: it begins on a fresh record, goes on
  // to the next ones until six items are in, and drops the rest of the last.
  TrtStartList t;
  int nstart = 0, line = 7;
  std::vector<std::string> items, f;
  // The record each item came from, kept in step with f, so that an error names the right line
  // when a start is spread over several.
  std::vector<int> at;
  for (;;) {
    f.clear(), at.clear();
    while (f.size() < 6 && std::getline(in, rec)) {
      ++line;
      split_items(rec, items);
      // A record 0 0 0 1 followed by 15 1000 9 gives one start with n = 1, k = 15, m = 1000; the 9
      // is dropped. Blank records add no items and are passed over.
      for (std::size_t q = 0; q < items.size() && f.size() < 6; ++q) f.push_back(items[q]), at.push_back(line);
    }
    // Running out of file with no item in hand is the normal end; with one to five items it is an
    // error.
    if (f.empty()) break;
    if (f.size() < 6) bad_file(line, "end of file inside a start line");
    if (nstart == TrtStartList::MAX_LINES) {
      rt::lprint(" Raggiunto numero massimo di traiettorie", TrtStartList::MAX_LINES);
      rt::stop(1);
    }
    double x[3];
    int32_t m[3];
    for (int c = 0; c < 3; ++c) {
      const auto v = parse_real(f[c]);
      if (!v) bad_file(at[c], "a start coordinate does not read: " + f[c]);
      x[c] = *v;
    }
    for (int c = 0; c < 3; ++c) {
      const auto v = parse_int(f[3 + c]);
      if (!v) bad_file(at[3 + c], "a start count does not read: " + f[3 + c]);
      m[c] = *v;
    }
    t.X0[nstart] = x[0], t.Y0[nstart] = x[1], t.Z0[nstart] = x[2];
    t.NPL[nstart] = m[0], t.KDEL[nstart] = m[1], t.MPT[nstart] = m[2];
    ++nstart;
  }
  t.NTRT = nstart;
  // First change to the shared state, reached only when every record has been accepted.
  TRT_START_LIST = t;
  TrtParams& p = TRT_PARAMS;
  p.H = par[0], p.D = par[1], p.E = par[2], p.L = par[3], p.B = par[4], p.S = par[5], p.N = float(par[6]);
  rt::lprint("lette", TRT_START_LIST.NTRT, " traiettorie da ", TRT_START_FILE);
}

void write_file() {
  const TrtStartList& t = TRT_START_LIST;
  // An empty list writes nothing, so an existing start file is not replaced by one with parameters
  // alone.
  if (t.NTRT == 0) return;
  const TrtParams& p = TRT_PARAMS;
  open_text_unit(TRT_START_UNIT, TRT_START_FILE);
  const double v[7] = {p.H, p.D, p.E, p.L, p.B, p.S, double(p.N)};
  for (int k = 0; k < 7; ++k) write_text_line(TRT_START_UNIT, trt_param_line(v[k], LABELS[k]));
  // Cuts off the I5 index, which read_file would otherwise take as the x coordinate. The index is
  // at most 4999 and so fits its five columns.
  for (int i = 1; i <= t.NTRT; ++i) write_text_line(TRT_START_UNIT, trt_start_line(i).substr(5));
  close_text_unit(TRT_START_UNIT);
  rt::lprint("scritte", t.NTRT, " traiettorie su ", TRT_START_FILE);
}

void show() {
  const TrtParams& p = TRT_PARAMS;
  const double v[7] = {p.H, p.D, p.E, p.L, p.B, p.S, double(p.N)};
  std::string out;
  for (int k = 0; k < 7; ++k) out += trt_param_line(v[k], LABELS[k]) + "\n";
  for (int i = 1; i <= TRT_START_LIST.NTRT; ++i) out += trt_start_line(i) + "\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

std::string trt_param_line(double v, const char* label) { return rt::fmt_e(v, 13, 5) + label; }

// Index in I5, then the start as the file holds it.
std::string trt_start_line(int i) {
  const TrtStartList& t = TRT_START_LIST;
  const int k = i - 1;
  return rec("(I5,3F12.6,I3,I6,I10)", i, t.X0[k], t.Y0[k], t.Z0[k], t.NPL[k], t.KDEL[k], t.MPT[k]);
}

bool add_trt_start(double x, double y, double z, int32_t n, int32_t k, int32_t m) {
  TrtStartList& t = TRT_START_LIST;
  // MAX_LINES is one below CAPACITY, so the last index used here is 4998.
  if (t.NTRT >= TrtStartList::MAX_LINES) return false;
  const int i = t.NTRT++;
  t.X0[i] = x, t.Y0[i] = y, t.Z0[i] = z;
  t.NPL[i] = n, t.KDEL[i] = k, t.MPT[i] = m;
  return true;
}

void EDIT_TRT() {
  reset_trt_params();
  data::FreeInp& in = data::freeinp();
  for (;;) {
    show();
    rt::lprint("H v|D v|E v|L v|B v|S v|I xyz nkm|C ij|G jni|R|W|?");
    int ieof = 0;
    const int nf = in.RDLINE(0, ieof, 0);
    if (ieof != 0 || nf <= 0) return;
    const std::string_view cmd = in.field(1);
    TrtParams& p = TRT_PARAMS;
    // A command needs its exact number of fields, itself included; H with no value fits no branch
    // and the loop just shows the state again.
    if (cmd == "?" && nf == 1) {
      for (const char* h : HELP) rt::lprint(h);
      rt::lprint("R:legge da file ", TRT_START_FILE);
      rt::lprint("W:salva su file ", TRT_START_FILE);
    } else if (cmd == "H" && nf == 2) {
      set_step(real_field(2, "v"));
    } else if (cmd == "D" && nf == 2) {
      p.D = std::fabs(real_field(2, "v"));
    } else if (cmd == "E" && nf == 2) {
      p.E = std::fabs(real_field(2, "v"));
    } else if (cmd == "L" && nf == 2) {
      p.L = std::fabs(real_field(2, "v"));
    } else if (cmd == "B" && nf == 2) {
      p.B = std::fabs(real_field(2, "v"));
    } else if (cmd == "S" && nf == 2) {
      p.S = std::fabs(real_field(2, "v"));
    } else if (cmd == "N" && nf == 2) {
      const double v = real_field(2, "v");
      // Tested before the cast, because a double beyond the range of float has no defined
      // conversion.
      if (!fits_single(v)) {
        rt::lprint("EDIT_TRT: field 2 (v) passes the range of single precision:", std::string(in.field(2)));
        rt::stop(1);
      }
      p.N = float(v);
    } else if (cmd == "I" && nf == 7) {
      const double x = real_field(2, "x"), y = real_field(3, "y"), z = real_field(4, "z");
      int32_t n = int_field(5, "n"), k = int_field(6, "k");
      const int32_t m = int_field(7, "m");
      if (n <= 0) n = 1;
      if (k < 0) k = 15;
      add_trt_start(x, y, z, n, k, m);
    } else if (cmd == "C" && nf == 3) {
      const int32_t i = int_field(2, "i"), j = int_field(3, "j");
      delete_lines(i, j);
    } else if (cmd == "G" && nf == 4) {
      const int32_t j = int_field(2, "j"), n = int_field(3, "n"), i = int_field(4, "i");
      generate(j, n, i);
    } else if (cmd == "R" && nf == 1) {
      read_file();
    } else if (cmd == "W" && nf == 1) {
      write_file();
    }
  }
}

}  // namespace karvo::graphics

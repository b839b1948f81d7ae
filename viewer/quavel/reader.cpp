// The frequency output: atoms of the last orientation block before the
// frequency section, the four mode lists and the normal coordinates; then
// centring, bonds and the window range.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "viewer/quavel/quavel.h"

namespace karvo::quavel {

namespace {

// Both tables are indexed by atomic number minus one. The short radii give the lower limit of a
// bond length in find_bonds, the long ones the upper limit and the size of the drawn disks.
constexpr float kShort[18] = {0.32f, 0.28f, 1.24f, 0.85f, 0.73f, 0.60f, 0.54f, 0.53f, 0.53f,
                              0.58f, 1.55f, 1.27f, 1.11f, 1.02f, 0.94f, 0.95f, 0.93f, 1.06f};
constexpr float kLong[18] = {0.32f, 0.28f, 1.33f, 1.02f, 0.85f, 0.75f, 0.71f, 0.63f, 0.64f,
                             0.58f, 1.60f, 1.39f, 1.26f, 1.16f, 1.11f, 1.03f, 0.99f, 1.06f};

// Searched for as a substring, so any longer run of dashes also closes the orientation block.
const char* const kDashes = "------------------------------------";

// A stop of the reader: the message is printed, LOAD_FREQ returns code.
struct Refused {
  int code;
};

// sscanf-like scanning of one line: blanks skipped, each item converted from
// where the previous one ended; the first that fails ends the scan.
struct Scan {
  const char* p;
  bool word() {
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    if (*p == '\0') return false;
    while (*p != '\0' && !std::isspace(static_cast<unsigned char>(*p))) ++p;
    return true;
  }
  // Conversion stops at the first character that is not a digit, so "12.5" yields 12 and leaves
  // ".5" for the next item. v keeps its old value on failure.
  bool integer(int& v) {
    char* end = nullptr;
    errno = 0;
    const long l = std::strtol(p, &end, 10);
    if (end == p || errno == ERANGE || l < INT_MIN || l > INT_MAX) return false;
    v = static_cast<int>(l);
    p = end;
    return true;
  }
  // strtof also accepts "nan" and "inf" and returns infinity on overflow, so the callers test the
  // values with isfinite. On failure v is left as it was.
  bool number(float& v) {
    char* end = nullptr;
    const float f = std::strtof(p, &end);
    if (end == p) return false;
    v = f;
    p = end;
    return true;
  }
};

bool has(const std::string& line, const char* what) { return line.find(what) != std::string::npos; }

class Reader {
 public:
  Reader(Viewer& v, std::ifstream& in) : v_(v), in_(in) {}

  // Each orientation block overwrites the one before, so the last one ahead of the frequency
  // section gives the geometry. frequencies() then consumes the rest of the file, which is why the
  // loop ends after it.
  void run() {
    std::string line;
    while (next(line)) {
      if (has(line, "Input orientation") || has(line, "Standard orientation")) {
        if (!orientation()) return;
      }
      if (has(line, "Harmonic frequencies")) {
        frequencies();
        return;
      }
    }
  }

 private:
  bool next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    ++lineno_;
    return true;
  }

  // Prints the reason with the current line and leaves by exception; LOAD_FREQ turns it into exit
  // status 1.
  [[noreturn]] void refuse(const std::string& what, const std::string& line) {
    std::fprintf(v_.out, "quavel: %s line %ld: %s: %s\n", v_.file.c_str(), lineno_, what.c_str(), line.c_str());
    throw Refused{1};
  }

  // False when the file ends inside the block: the reading ends there.
  bool orientation() {
    std::string line;
    // The four heading lines are passed over before the search for dashes starts, so a rule among
    // them does not end the block.
    for (int k = 0; k < 4; ++k)
      if (!next(line)) return false;
    v_.ncent = 0;
    std::array<bool, kMaxCentres> given{};
    const long first = lineno_ + 1;
    bool closed = false;
    while (next(line)) {
      if (has(line, kDashes)) {
        closed = true;
        break;
      }
      Scan s{line.c_str()};
      int c = 0, z = 0, type = 0;
      Vec3 p;
      if (!(s.integer(c) && s.integer(z) && s.integer(type) && s.number(p.x) && s.number(p.y) && s.number(p.z)))
        refuse("an atom line holds three integers and three numbers", line);
      // The range checks come before the stores below, because c is used as an array index.
      if (c > kMaxCentres) {
        std::fprintf(v_.out, "Too much atomic centers\n");
        throw Refused{2};
      }
      if (c < 1) refuse("centre number below 1", line);
      if (z < 1 || z > 18) refuse("atomic number outside 1 to 18", line);
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) refuse("coordinate not finite", line);
      // ncent is the number on the last atom line, not a count of lines. Lines numbered 1, 2 and 4
      // leave it at 4, and the check after the loop then stops on centre 3.
      v_.ncent = c;
      v_.x[c - 1] = p;
      v_.atnum[c - 1] = z;
      given[c - 1] = true;
    }
    for (int c = 0; c < v_.ncent; ++c)
      if (!given[c]) {
        std::fprintf(v_.out, "quavel: %s: centre %d missing from the orientation block that starts at line %ld\n",
                     v_.file.c_str(), c + 1, first);
        throw Refused{1};
      }
    // The check for missing centres has run even when the file ended early; only then does the
    // caller learn whether the closing dashes were seen.
    return closed;
  }

  // A marker line: words skipped, then up to three numbers into the shared
  // slots; three entries appended whatever the line held.
  void marker(const std::string& line, int words, std::vector<float>& list) {
    Scan s{line.c_str()};
    bool ok = true;
    // The label is skipped word by word, with its "--" counted as a word: "Frequencies --" is two,
    // "Dip. str.   --" three.
    for (int k = 0; k < words && ok; ++k) ok = s.word();
    for (int k = 0; k < 3 && ok; ++k) ok = s.number(slot_[k]);
    // Entries arrive in threes, so a list can reach 1494; the next line would make 1497 and is
    // refused.
    if (list.size() + 3 > static_cast<std::size_t>(kMaxEntries)) refuse("more than 1495 entries", line);
    for (int k = 0; k < 3; ++k)
      if (!std::isfinite(slot_[k])) refuse("value not finite", line);
    list.insert(list.end(), slot_, slot_ + 3);
  }

  void normal_coordinates(const std::string& heading) {
    if (v_.nmode + 3 > kMaxEntries) refuse("more than 1495 modes", heading);
    const int n = v_.ncent;
    // Modes are stored one after another, each with n centres, so growing the array leaves the
    // earlier modes in place.
    v_.disp.resize(static_cast<std::size_t>(v_.nmode + 3) * n);
    std::string line;
    for (int k = 0; k < n; ++k) {
      if (!next(line)) {
        std::fprintf(v_.out, "quavel: %s ends inside the normal coordinates: %d of %d centres read\n",
                     v_.file.c_str(), k, n);
        throw Refused{1};
      }
      Scan s{line.c_str()};
      int an = 0;
      if (s.integer(centre_) && s.integer(an))
        for (int j = 0; j < 9; ++j)
          if (!s.number(slot_[j])) break;
      if (centre_ < 1 || centre_ > n) refuse("centre number outside 1 to " + std::to_string(n), line);
      for (int j = 0; j < 9; ++j)
        if (!std::isfinite(slot_[j])) refuse("displacement not finite", line);
      // With n = 3, nmode = 3 and centre 2, the middle mode (m = 1) goes to index (3 + 1) * 3 + 1
      // = 13 and takes slots 3 to 5.
      for (int m = 0; m < 3; ++m)
        v_.disp[static_cast<std::size_t>(v_.nmode + m) * n + (centre_ - 1)] = {slot_[3 * m], slot_[3 * m + 1],
                                                                             slot_[3 * m + 2]};
    }
    // Raised only after the whole block is read, since the indices above count from the old value.
    v_.nmode += 3;
  }

  // Runs to the end of the file. The four lists and nmode grow independently and may differ in
  // length; the status line shows 0 for a mode beyond the end of a list.
  void frequencies() {
    v_.freq.clear();
    v_.dip.clear();
    v_.rot.clear();
    v_.ema.clear();
    v_.nmode = 0;
    v_.disp.clear();
    std::string line;
    while (next(line)) {
      if (has(line, "Frequencies --")) marker(line, 2, v_.freq);
      if (has(line, "Dip. str.   --")) marker(line, 3, v_.dip);
      if (has(line, "Rot. str.   --")) marker(line, 3, v_.rot);
      if (has(line, "E-M angle   --")) marker(line, 3, v_.ema);
      if (has(line, "Atom  AN      X") || has(line, "Atom AN      X")) normal_coordinates(line);
    }
  }

  Viewer& v_;
  std::ifstream& in_;
  long lineno_ = 0;
  // The values of the last scan: a marker line's three, a normal-coordinate
  // line's nine (the first three shared), and its centre.
  float slot_[9] = {};
  int centre_ = 0;
};

// Moves the middle of the bounding box to the origin; masses play no part. An x range from 1 to 5
// has its centre at 3 and becomes -2 to 2. lo and hi are shifted with the atoms, so window_range
// sees centred limits.
void centre_molecule(Viewer& v, Vec3& lo, Vec3& hi) {
  // With no atoms these start values survive with lo above hi, which window_range recognises as an
  // empty range.
  lo = {1000000.0f, 1000000.0f, 1000000.0f};
  hi = {-1000000.0f, -1000000.0f, -1000000.0f};
  for (int i = 0; i < v.ncent; ++i) {
    const Vec3& p = v.x[i];
    if (p.x < lo.x) lo.x = p.x;
    if (p.y < lo.y) lo.y = p.y;
    if (p.z < lo.z) lo.z = p.z;
    if (p.x > hi.x) hi.x = p.x;
    if (p.y > hi.y) hi.y = p.y;
    if (p.z > hi.z) hi.z = p.z;
  }
  const Vec3 c{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
  for (int i = 0; i < v.ncent; ++i) {
    v.x[i].x -= c.x;
    v.x[i].y -= c.y;
    v.x[i].z -= c.z;
  }
  lo = {lo.x - c.x, lo.y - c.y, lo.z - c.z};
  hi = {hi.x - c.x, hi.y - c.y, hi.z - c.z};
}

// Works on centred coordinates, because the stored midpoints must match them. Each pair is visited
// once with a below b.
void find_bonds(Viewer& v) {
  v.bonds.clear();
  if (v.ncent <= 1) return;
  for (int a = 0; a < v.ncent; ++a)
    for (int b = a + 1; b < v.ncent; ++b) {
      const Vec3& p = v.x[a];
      const Vec3& q = v.x[b];
      const int za = v.atnum[a], zb = v.atnum[b];
      const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
      const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      // Two carbons bond from 0.9 * 1.20 = 1.08 to 1.1 * 1.50 = 1.65, carbon and hydrogen from
      // about 0.83 to 1.18.
      const float lo = 0.9f * (short_radius(za) + short_radius(zb));
      const float hi = 1.1f * (long_radius(za) + long_radius(zb));
      if (d >= lo && d <= hi) {
        // Tested before the append, so 500 bonds are accepted and the next one stops the run with
        // status 3.
        if (static_cast<int>(v.bonds.size()) == kMaxBonds) {
          std::fprintf(v.out, "Too much bonds");
          throw Refused{3};
        }
        v.bonds.push_back({a, b, {(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2}});
      }
    }
}

// Takes the limits of the longest axis for both directions of the square window. On a tie the
// later axis wins: extents 4, 2, 4 choose z.
void window_range(Viewer& v, const Vec3& lo, const Vec3& hi) {
  const float ex = hi.x - lo.x, ey = hi.y - lo.y, ez = hi.z - lo.z;
  int axis;
  if (ey < ex)
    axis = ez < ex ? 0 : 2;
  else
    axis = ez < ey ? 1 : 2;
  const float l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
  v.wmin = l[axis];
  v.wmax = h[axis];
  // One atom, or none: nothing to span, and the projection and the page
  // scale would divide by zero.
  if (!(v.wmin < v.wmax)) {
    v.wmin = -1.0f;
    v.wmax = 1.0f;
  }
}

}  // namespace

// An atomic number outside the table gives radius 0 instead of reading past its end.
float short_radius(int z) { return z >= 1 && z <= 18 ? kShort[z - 1] : 0.0f; }
float long_radius(int z) { return z >= 1 && z <= 18 ? kLong[z - 1] : 0.0f; }

Rgb colour(int z) {
  if (z == 1) return {0.75f, 0.75f, 0.75f};
  if (z == 6) return {0.5f, 0.5f, 0.5f};
  if (z == 7) return {0.0f, 0.0f, 1.0f};
  if (z == 8) return {1.0f, 0.0f, 0.0f};
  return {1.0f, 1.0f, 1.0f};
}

void init_view(Viewer& v) {
  for (int k = 0; k < kDiskPoints; ++k) {
    // The steps are 14.4 degrees and the last point lies at 345.6, so the first point is not
    // repeated.
    const double t = k * kTwoPi / kDiskPoints;
    v.cosk[k] = static_cast<float>(std::cos(t));
    v.sink[k] = static_cast<float>(std::sin(t));
  }
  v.phi = v.theta = v.psi = 0.01f;
  // Must follow the angles, from which the rotation matrix is made.
  EULER_ROT(v);
  v.mode = 1;
  v.nphase = 20;
  v.phase = 0;
}

// Reads first, then centres, then finds bonds, then sets the window; each step uses the result of
// the one before. The status it returns becomes the exit status of the program.
int LOAD_FREQ(Viewer& v, const std::string& file) {
  init_view(v);
  v.file = file;
  // Binary mode leaves a carriage return at the end of a line; the scans treat it as a blank and
  // the markers are found as substrings, so neither is disturbed.
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(v.out, "open failed for File %s\n", file.c_str());
    std::fflush(v.out);
    return 1;
  }
  try {
    Reader(v, in).run();
    in.close();
    std::fprintf(v.out, "Number of atomic centers=%i\n", v.ncent);
    std::fprintf(v.out, "Number of harm.frequenc.=%i\n", static_cast<int>(v.freq.size()));
    std::fprintf(v.out, "Number of dip. strengths=%i\n", static_cast<int>(v.dip.size()));
    std::fprintf(v.out, "Number of rot. strengths=%i\n", static_cast<int>(v.rot.size()));
    std::fprintf(v.out, "Number of E-M   angles  =%i\n", static_cast<int>(v.ema.size()));
    std::fprintf(v.out, "Number of norm. coordin.=%i\n", v.nmode);
    Vec3 lo, hi;
    centre_molecule(v, lo, hi);
    // Finite coordinates whose sums overflow would give a centre, a range
    // and a picture that are not finite.
    if (!std::isfinite(hi.x - lo.x) || !std::isfinite(hi.y - lo.y) || !std::isfinite(hi.z - lo.z)) {
      std::fprintf(v.out, "quavel: %s: coordinates too large to centre the molecule\n", file.c_str());
      throw Refused{1};
    }
    find_bonds(v);
    std::fprintf(v.out, "Number of chemical bonds=%i\n", static_cast<int>(v.bonds.size()));
    window_range(v, lo, hi);
    std::fprintf(v.out, "wmin=%f wmax=%f\n", v.wmin, v.wmax);
  } catch (const Refused& r) {
    std::fflush(v.out);
    return r.code;
  }
  std::fflush(v.out);
  return 0;
}

}  // namespace karvo::quavel

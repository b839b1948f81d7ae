// The EPS picture of the last redraw, on an A4 page.
#include <cerrno>
#include <cmath>
#include <cstring>

#include "runtime/protect.h"
#include "runtime/stop.h"
#include "viewer/quavel/quavel.h"

namespace karvo::quavel {

namespace {

// One inch is 72 points and 2.54 cm, and 72 / 2.54 gives this factor. The sizes below are written
// in centimetres of the A4 page and multiplied by it.
constexpr float kPointsPerCm = 28.346457f;

// These lines are printed through "%s\n", so a doubled percent sign here reaches the file as two.
// In the format strings of write_eps a doubled sign comes out as one.
const char* const kProlog[] = {"%%BeginProlog",
                               "/arrowhead{",
                               "  gsave",
                               "    currentpoint",
                               "    4 2 roll exch",
                               "    4 -1 roll exch",
                               "    sub 3 1 roll",
                               "    sub exch",
                               "    atan rotate",
                               "    dup scale",
                               "    -7 2 rlineto 1 -2 rlineto -1 -2 rlineto",
                               "    closepath fill ",
                               "  grestore newpath",
                               "} def",
                               "%%EndProlog",
                               " %! PostScript"};

// Maps the projection's window units to points on the page: scale first, then a shift that puts
// the window's origin at (cx, cy).
struct Page {
  float scale, cx, cy;
  // False on the eye's plane, or off any page, where the point is not drawn.
  bool point(const Viewer& v, const Vec3& p, float& x, float& y) const {
    float u, w;
    if (!project(v, p, u, w)) return false;
    x = scale * u + cx;
    y = scale * w + cy;
    return std::isfinite(x) && std::isfinite(y);
  }
};

void colour_line(std::FILE* f, const Rgb& c) { std::fprintf(f, " %8.2f %8.2f %8.2f setrgbcolor\n", c.r, c.g, c.b); }

// Ends the current path, since PostScript's stroke clears it. The colour must therefore be set
// before the call, and callers start each line with newpath.
void stroke(std::FILE* f, float x1, float y1, float x2, float y2, float width) {
  std::fprintf(f, " %8.2f %8.2f moveto\n", x1, y1);
  std::fprintf(f, " %8.2f %8.2f lineto\n", x2, y2);
  std::fprintf(f, " %8.2f setlinewidth stroke\n", width);
}

}  // namespace

// Walks the list in the order BUILD_SCENE left it, because PostScript paint is opaque and later
// items cover earlier ones. The positions are those of the last scene, while size and the show
// flags are read as they stand now.
void write_eps(Viewer& v, std::FILE* f) {
  if (!v.scene_built) BUILD_SCENE(v);
  // The longest extent of the molecule takes 12.5 cm, about 354 points, centred on the 21 by 29.7
  // cm page. A window from -2 to 2 gives about 88.6 points per unit. The division relies on
  // window_range leaving wmin below wmax.
  const Page pg{12.5f * kPointsPerCm / (v.wmax - v.wmin), 10.5f * kPointsPerCm, 14.85f * kPointsPerCm};
  std::fprintf(f, "%%!PS-Adobe-3.0 EPSF-3.0\n");
  std::fprintf(f, "%%%%BoundingBox: 1 1 %i %i\n", static_cast<int>(21 * kPointsPerCm),
               static_cast<int>(29.7f * kPointsPerCm));
  for (const char* l : kProlog) std::fprintf(f, "%s\n", l);
  for (const Item& it : v.list) {
    if (it.kind == kBond && v.show_bonds) {
      const Bond& b = v.bonds[it.index];
      float xa, ya, xb, yb;
      // A bond needs both ends on the page; with one end missing the whole bond is left out.
      if (!pg.point(v, v.P[b.a], xa, ya) || !pg.point(v, v.P[b.b], xb, yb)) continue;
      // The bond is drawn as two halves that meet at the midpoint on the page, each in the colour
      // of its own atom.
      const float xm = (xa + xb) / 2, ym = (ya + yb) / 2;
      std::fprintf(f, " newpath\n");
      colour_line(f, colour(v.atnum[b.a]));
      stroke(f, xa, ya, xm, ym, v.size * 10);
      std::fprintf(f, " newpath\n");
      colour_line(f, colour(v.atnum[b.b]));
      stroke(f, xb, yb, xm, ym, v.size * 10);
    } else if (it.kind == kAtom && v.show_atoms) {
      const int i = it.index;
      float x, y;
      if (!pg.point(v, v.P[i], x, y)) continue;
      // Carbon at the starting size 0.2 gives 0.75 * 0.2 * 30 = 4.5 points. The white disk beneath
      // has radius 4.9, which leaves a thin rim that separates overlapping atoms.
      const float r = long_radius(v.atnum[i]) * v.size * 30;
      std::fprintf(f, " newpath\n 1 1 1 setrgbcolor\n");
      std::fprintf(f, " %8.2f %8.2f %8.2f 0 360 arc\n fill\n", x, y, r + 0.4f);
      std::fprintf(f, " newpath\n");
      colour_line(f, colour(v.atnum[i]));
      std::fprintf(f, " %8.2f %8.2f %8.2f 0 360 arc\n fill\n", x, y, r);
      float x1, y1, x2, y2;
      // The vector belongs to the atom's item, so it is drawn only while atoms are shown, and
      // right after its own disk so that it lies on top of it.
      if (v.show_vectors && pg.point(v, v.F[i], x1, y1) && pg.point(v, v.B[i], x2, y2)) {
        std::fprintf(f, " newpath\n 1 1 1 setrgbcolor\n");
        // The white line is 0.4 points wider than the red one, so 0.2 points show on either side.
        stroke(f, x1, y1, x2, y2, v.size * 10 / 2 + 0.4f);
        std::fprintf(f, " newpath\n 1 0 0 setrgbcolor\n");
        stroke(f, x1, y1, x2, y2, v.size * 10 / 2);
      }
    }
  }
  std::fprintf(f, "%% newpath\n");
  std::fprintf(f, "%% %8.2f %8.2f %8.2f setrgbcolor\n", 0.0, 0.0, 0.0);
  std::fprintf(f, "%% %8.2f %8.2f moveto\n", 0.0, 0.0);
  std::fprintf(f, "%% 1 %6.2f %8.2f arrowhead\n", 0.0, 0.0);
  std::fprintf(f, " showpage\n%%%%EOF\n");
}

void WRITE_EPS(Viewer& v) {
  const auto failed = [&] {
    std::fprintf(v.out, "open failed for file %s\n", v.eps_name.c_str());
    std::fflush(v.out);
  };
  std::fflush(v.out);
  try {
    // Declared inside the try block, so every early way out destroys it before commit has been
    // reached.
    rt::ProtectedPath out(v.eps_name);
    std::FILE* f = std::fopen(out.temp_path().c_str(), "w");
    if (!f) {
      std::fprintf(v.out, " I/O error: file %s: cannot open %s: %s\n", v.eps_name.c_str(),
                   out.temp_path().c_str(), std::strerror(errno));
      failed();
      return;
    }
    std::fprintf(v.out, "Start writing file %s ", v.eps_name.c_str());
    std::fflush(v.out);
    write_eps(v, f);
    // The error flag has to be read before fclose, after which the stream may not be touched.
    // fclose is checked as well, because it writes out the last buffered data and can fail there.
    const bool ok = !std::ferror(f);
    if (std::fclose(f) != 0 || !ok) {
      // Ends the "Start writing file" line, which was printed without a newline, so that the
      // failure message starts on its own line.
      std::fprintf(v.out, "\n");
      failed();
      return;  // the temporary goes with out
    }
    // Only after a successful close is the content complete, so the picture takes its final name
    // here and not earlier.
    out.commit();
  } catch (const rt::Stop&) {
    // The runtime has printed its I/O line; the earlier picture stays.
    failed();
    return;
  }
  std::fprintf(v.out, " done!\n");
  std::fflush(v.out);
}

}  // namespace karvo::quavel

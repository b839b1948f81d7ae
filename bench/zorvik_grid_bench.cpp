// The plane-grid toolkit of ZORVIK on the default 201 x 201 plane (step
// 0.05 bohr, +-5 bohr) of a sum of three Gaussians, two maxima and a
// negative minimum: curliv at one level, as the domain stage calls it at
// every bisection step, and crcmm with GRAD2D, the two zero-line traces and
// insella, as one saddle search.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "analysis/graphics/textunit.h"
#include "programs/zorvik/contours.h"
#include "programs/zorvik/extrema.h"
#include "programs/zorvik/saddle.h"

using namespace karvo::zorvik;

// The first call is not timed; it warms the caches and leaves f's results in the captured
// variables. Of three timed batches the fastest counts, which damps disturbance from other
// processes: 200 calls in a best time of 0.5 s give 400 calls/s.
template <class F>
double rate(F&& f, int reps) {
  f();
  double best = 1e300;
  for (int r = 0; r < 3; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < reps; ++k) f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return reps / best;
}

int main() {
  const int n = 201;
  // Node numbers count from 1, so x0 lies one step outside the plane: i = 1 is -5.05 + 0.05 = -5,
  // i = 101 is 0 and i = 201 is 5.
  const double h = 0.05, x0 = -101 * h;
  std::vector<double> F(n * n), GX(n * n), GY(n * n);
  // Nodes with i = 1 or j = 1 are not visited and keep the zero the vector starts with.
  for (int j = 2; j < n; ++j)
    for (int i = 2; i < n; ++i) {
      const double x = x0 + i * h, y = x0 + j * h;
      // Between the maxima near (-1, 0) and (1, 0) F has a saddle close to the origin, of value
      // about 2/e = 0.736 less 0.001 from the negative term.
      F[(i - 1) + n * (j - 1)] = std::exp(-((x - 1) * (x - 1) + y * y)) +
                                 std::exp(-((x + 1) * (x + 1) + y * y)) -
                                 0.5 * std::exp(-(x * x + (y - 2.5) * (y - 2.5)));
    }
  std::vector<int> mark(n * n);
  auto level = std::make_unique<ContourSet>(), sx = std::make_unique<ContourSet>(),
       sy = std::make_unique<ContourSet>();
  int* fx = sx->FL;
  int* fy = sy->FL;
  // 0.3 is below the saddle value of about 0.735, so the contour surrounds both maxima together.
  const double lev = 0.3, zero = DERIVATIVE_ZERO_LEVEL;

  auto one_level = [&] {
    curliv(F.data(), mark.data(), n, n, &lev, 1, h, level->NCL, level->NPT, level->IX, level->IY,
           CONTOUR_MAXPNT, CONTOUR_MCL, 0);
  };
  const double r1 = rate(one_level, 200);
  int cells = 0;
  // level still holds the result of the last timed call; NPT is summed over its NCL lines.
  for (int c = 0; c < level->NCL; ++c) cells += level->NPT[c];
  std::printf("curliv, one level, %d line(s) of %d cells: %.0f calls/s\n", level->NCL, cells, r1);

  // Saddle search: the markers and crcmm's listing go to /dev/null, the
  // figures to standard error.
  karvo::graphics::open_text_unit(7, "/dev/null");
  const double I3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double XM[EXTREMA_MAXMM], YM[EXTREMA_MAXMM], RM[EXTREMA_MAXMM], VM[EXTREMA_MAXMM];
  int FL[EXTREMA_MAXMM], keep[EXTREMA_MAXMM], nred = 0, nmm = 0;
  double P[3] = {0, 0, 0}, Q[3], S[3], CP[3] = {0, 0, 0}, pm[3] = {0, 0, 0}, C[3], D[3];
  std::fflush(stdout);
  if (!std::freopen("/dev/null", "w", stdout)) return 1;
  // The steps depend on one another: crcmm supplies the extrema and their number nmm, GRAD2D the
  // two derivative grids, and curliv their zero lines. Stationary points of F lie where a zero
  // line of GX crosses one of GY, and insella receives both sets with the extrema and the contour
  // of F. mark is shared by the curliv calls, so they must run one after another.
  auto search = [&] {
    crcmm(F.data(), n, n, h, I3, I3, P, Q, S, x0, x0, CP, XM, YM, RM, VM, FL, nred, nmm, pm, 1, 1,
          EXTREMA_MAXMM, 0.001, 0);
    GRAD2D(F.data(), GX.data(), GY.data(), n, n, h);
    curliv(GX.data(), mark.data(), n, n, &zero, 1, h, sx->NCL, sx->NPT, sx->IX, sx->IY,
           CONTOUR_MAXPNT, CONTOUR_MCL, 0);
    curliv(GY.data(), mark.data(), n, n, &zero, 1, h, sy->NCL, sy->NPT, sy->IX, sy->IY,
           CONTOUR_MAXPNT, CONTOUR_MCL, 0);
    for (int k = 0; k < nmm; ++k) keep[k] = 1;
    // Flags are stored like the points, CONTOUR_MAXPNT entries to a line, and are set for the
    // points just traced.
    for (ContourSet* c : {sx.get(), sy.get()})
      for (int l = 0; l < c->NCL; ++l)
        for (int p = 0; p < c->NPT[l]; ++p) c->FL[p + CONTOUR_MAXPNT * l] = 1;
    curliv(F.data(), mark.data(), n, n, &lev, 1, h, level->NCL, level->NPT, level->IX, level->IY,
           CONTOUR_MAXPNT, CONTOUR_MCL, 0);
    insella(F.data(), GX.data(), GY.data(), n, n, CONTOUR_MAXPNT, sx->NCL, sx->NPT, sx->IX, sx->IY,
            fx, sy->NCL, sy->NPT, sy->IX, sy->IY, fy, nmm, keep, XM, YM, VM, x0, x0, h,
            1, S, I3, I3, C, D, 1, level->NPT, level->IX, level->IY);
  };
  auto crcmm_only = [&] {
    crcmm(F.data(), n, n, h, I3, I3, P, Q, S, x0, x0, CP, XM, YM, RM, VM, FL, nred, nmm, pm, 1, 1,
          EXTREMA_MAXMM, 0.001, 0);
  };
  auto insella_only = [&] {
    // The line counts are saved because they are put back after the call; the gradients, lines and
    // extrema are those left by earlier calls.
    const int ncx = sx->NCL, ncy = sy->NCL;
    insella(F.data(), GX.data(), GY.data(), n, n, CONTOUR_MAXPNT, sx->NCL, sx->NPT, sx->IX, sx->IY,
            fx, sy->NCL, sy->NPT, sy->IX, sy->IY, fy, nmm, keep, XM, YM, VM, x0, x0, h,
            1, S, I3, I3, C, D, 1, level->NPT, level->IX, level->IY);
    sx->NCL = ncx, sy->NCL = ncy;  // the same sets every call
  };
  // search must be timed first, as it fills what insella_only reads. crcmm_only then recomputes
  // the extrema from the same F before insella_only uses them.
  const double r2 = rate(search, 20);
  const double r3 = rate(crcmm_only, 200);
  const double r4 = rate(insella_only, 200);
  std::fprintf(stderr,
               "crcmm: %d extrema, %.0f calls/s\ninsella (crossings, fit, branches): %.0f calls/s, "
               "saddle (%.4f, %.4f)\nwhole saddle search (crcmm, GRAD2D, 3 curliv, insella): %.0f "
               "calls/s\n",
               nmm, r3, r4, D[0], D[1], r2);
  return 0;
}

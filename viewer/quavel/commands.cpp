// Keys, mouse and the animation step.
#include <algorithm>
#include <cmath>

#include "viewer/quavel/quavel.h"

namespace karvo::quavel {

namespace {

float entry(const std::vector<float>& list, int m) {
  return m >= 1 && m <= static_cast<int>(list.size()) ? list[m - 1] : 0.0f;
}

void phase_reset(Viewer& v) {
  v.phase = -1;
  ANIM_STEP(v);
}

// Turns rows r and s of R by the angle t (degrees): r <- c r - s' s,
// s <- s' r + c s, old rows on the right.
void turn(Viewer& v, int r, int s, float degrees) {
  const float t = degrees * kDegree;
  const float c = std::cos(t), sn = std::sin(t);
  for (int k = 0; k < 3; ++k) {
    const float a = v.R[r][k], b = v.R[s][k];
    v.R[r][k] = c * a - sn * b;
    v.R[s][k] = sn * a + c * b;
  }
}

}  // namespace

void ANIM_STEP(Viewer& v) {
  v.phase = (v.phase + 1) % v.nphase;
  // The N x 50000 evaluations are the delay that sets the animation's
  // speed; the volatile argument and result keep every one of them.
  volatile double arg = kTwoPi * v.phase / v.nphase;
  volatile float a = 0;
  const long n = static_cast<long>(v.nphase) * 50000;
  for (long k = 0; k < n; ++k) a = static_cast<float>(std::sin(arg));
  v.amp = a;
}

void print_status(const Viewer& v) {
  std::fprintf(v.out, "nrc%4i fre%8.2f dip%8.2f rot%8.2f ema%8.2f: +-gspmalviIP<esc>\n", v.mode,
               entry(v.freq, v.mode), entry(v.dip, v.mode), entry(v.rot, v.mode), entry(v.ema, v.mode));
  std::fflush(v.out);
}

KeyEffect KEYBOARD_CB(Viewer& v, unsigned char key) {
  KeyEffect e;
  switch (key) {
    case 27:
      e.exit = true;
      return e;
    case '+':
      // With no modes read, the mode stays 1.
      v.mode = std::max(std::min(v.mode + 1, v.nmode), 1);
      phase_reset(v);
      e.redisplay = true;
      break;
    case '-':
      v.mode = std::max(v.mode - 1, 1);
      phase_reset(v);
      e.redisplay = true;
      break;
    case 'g':
      e.idle_start = true;
      break;
    case 's':
      e.idle_stop = true;
      phase_reset(v);
      e.redisplay = true;
      break;
    case 'p':
      v.nphase = std::min(v.nphase + 1, 100);
      break;
    case 'm':
      v.nphase = std::max(v.nphase - 1, 4);
      break;
    case 'a':
      v.show_atoms = !v.show_atoms;
      phase_reset(v);
      e.redisplay = true;
      break;
    case 'l':
      v.show_bonds = !v.show_bonds;
      phase_reset(v);
      e.redisplay = true;
      break;
    case 'v':
      v.show_vectors = !v.show_vectors;
      phase_reset(v);
      e.redisplay = true;
      break;
    case 'i':
      // Never below 0.01: a zero or negative radius breaks the disks.
      v.size = std::max(v.size - 0.01f, 0.01f);
      phase_reset(v);
      e.redisplay = true;
      break;
    case 'I':
      v.size = v.size + 0.01f;
      phase_reset(v);
      e.redisplay = true;
      break;
    case 'P':
      WRITE_EPS(v);
      break;
    default:
      break;
  }
  print_status(v);
  return e;
}

void MOUSE_CB(Viewer& v, int button, int, int x, int y) {
  v.last_x = x;
  v.last_y = y;
  v.last_button = button;
}

bool MOTION_CB(Viewer& v, int x, int y) {
  if (v.last_button != 0) return false;
  const float alpha = static_cast<float>(0.1 * (x - v.last_x));
  v.last_x = x;
  turn(v, 0, 1, alpha);
  const float beta = static_cast<float>(0.1 * (y - v.last_y));
  v.last_y = y;
  turn(v, 1, 2, -beta);
  return true;
}

}  // namespace karvo::quavel

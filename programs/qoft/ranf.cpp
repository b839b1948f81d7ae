// Multiplicative congruential generator, multiplier 13^13, modulus 2^60,
// in 15-bit digits, served 63 numbers at a time.
#include "programs/qoft/integrators.h"

namespace karvo::qoft {
namespace {

// Hands out a fixed sequence of uniform doubles below 1, one per RANF call, from a batch of 63.
// The first call loads the seed into lane 0 and builds lanes 1 to 63 by single steps; later
// refills move those lanes on by one jump factor. Callers share one static State, hence one
// sequence.
struct Lane {
  std::int32_t d[4];
};

constexpr std::int32_t kSeed[4] = {6698, 7535, 26792, 30140};
constexpr std::int32_t kMult[4] = {17917, 13895, 19930, 8};
// Has to be kMult to the 63rd power mod 2^60, or a refill would not continue the sequence.
constexpr std::int32_t kJump[4] = {85, 3703, 6070, 6822};
constexpr double kEps = 1.11022302462516e-16;

struct State {
  Lane lane[64];
  double batch[63];
  int next = 0;
  double cap = 0.0;
  bool seed_unset = true;
  bool first_draw = true;
  bool first_refill = true;
};

State& state() {
  static State s;
  return s;
}

// x * m mod 2^60, low digit first; the carry out of the fourth digit drops.
Lane times(const Lane& x, const std::int32_t m[4]) {
  Lane r;
  // The int32_t sums fit: a multiplier's digits add up to at most 51750, and 51750 * 32767 is
  // about 1.70e9, below 2^31.
  std::int32_t t = x.d[0] * m[0];
  r.d[0] = t & 32767;
  std::int32_t c = t >> 15;
  t = x.d[1] * m[0] + x.d[0] * m[1] + c;
  r.d[1] = t & 32767;
  c = t >> 15;
  t = x.d[2] * m[0] + x.d[1] * m[1] + x.d[0] * m[2] + c;
  r.d[2] = t & 32767;
  c = t >> 15;
  t = x.d[3] * m[0] + x.d[2] * m[1] + x.d[1] * m[2] + x.d[0] * m[3] + c;
  r.d[3] = t & 32767;
  return r;
}

}  // namespace

void RANBATCH(bool init) {
  State& s = state();
  if (s.first_refill || init) {
    s.cap = 1.0 - kEps;
    s.first_refill = false;
    for (int k = 1; k <= 63; ++k) s.lane[k] = times(s.lane[k - 1], kMult);
  } else {
    for (int k = 1; k <= 63; ++k) s.lane[k] = times(s.lane[k], kJump);
  }
  for (int k = 1; k <= 63; ++k) {
    const std::int32_t* d = s.lane[k].d;
    const double u = (d[3] * 32768.0 + d[2]) * 0x1p-30 + (d[1] * 32768.0 + d[0]) * 0x1p-60;
    // Rounding to double can reach 1.0 exactly; cap keeps u below it.
    s.batch[k - 1] = u < s.cap ? u : s.cap;
  }
  s.next = 0;
}

double RANF() {
  State& s = state();
  if (s.first_draw) {
    if (s.seed_unset) {
      for (int i = 0; i < 4; ++i) s.lane[0].d[i] = kSeed[i];
      s.seed_unset = false;
      RANBATCH(true);
    }
    s.first_draw = false;
  }
  if (s.next >= 63) RANBATCH(false);
  return s.batch[s.next++];
}

}  // namespace karvo::qoft

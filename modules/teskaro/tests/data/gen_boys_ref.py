#!/usr/bin/python3
# Reference values of the Boys function F_m(T) = int_0^1 t^(2m) exp(-T t^2) dt
# for the Boys tests, with mpmath at 40 digits:
#   F_m(T) = gamma_lower(m + 1/2, T) / (2 T^(m + 1/2)),  F_m(0) = 1/(2m + 1).
# Run from this directory:
#
#   /usr/bin/python3 gen_boys_ref.py
#
# Writes boys_ref.txt: lines "m T F_m(T)", T the exact double that is printed
# (17 significant digits), orders 0..16 (every order the integrals use).
import random

from mpmath import mp, mpf, gammainc

mp.dps = 40


def boys(m, t):
    t = mpf(t)
    if t == 0:
        return mpf(1) / (2 * m + 1)
    return gammainc(m + mpf(1) / 2, 0, t) / (2 * t ** (m + mpf(1) / 2))


# Arguments of the direct evaluation: both series, their meeting point at
# 20, the ends of the grids (23.9, 27.9) and far beyond them.
direct = [0.0, 1e-10, 0.05, 0.1, 0.5, 1.0, 2.5, 5.0, 7.5, 10.0, 12.3, 15.0, 17.7, 19.999, 20.0,
          20.001, 22.0, 23.9, 25.0, 27.9, 30.0, 35.0, 40.0, 50.0, 75.0, 100.0, 200.0, 300.0,
          499.5, 500.5, 700.0]
# Arguments of the interpolation: the grid points themselves, points between
# them, and the two switches to the asymptotic form.
rng = random.Random(1205)
inner = [0.1 * r for r in range(0, 280, 14)]
inner += [rng.uniform(0.0, 28.5) for _ in range(80)]
inner += [0.04999, 0.05001, 23.849, 23.85, 23.8999, 23.9, 23.95, 24.5, 27.849, 27.85, 27.8999,
          27.9, 27.95, 28.5]

with open('boys_ref.txt', 'w') as f:
    f.write('# m T F_m(T) (mpmath, 40 digits; see gen_boys_ref.py)\n')
    f.write('# direct\n')
    for t in direct:
        for m in range(17):
            f.write('%d %.17g %s\n' % (m, t, mp.nstr(boys(m, t), 22, min_fixed=1, max_fixed=0)))
    f.write('# grid\n')
    for t in sorted(inner):
        for m in range(17):
            f.write('%d %.17g %s\n' % (m, t, mp.nstr(boys(m, t), 22, min_fixed=1, max_fixed=0)))

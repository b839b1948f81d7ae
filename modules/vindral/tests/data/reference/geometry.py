#!/usr/bin/python3
# Geometries of the reference runs, in Angstrom, and their bohr values with
# the suite's factor (coordinates divided by BOHR_ANGSTROM).
import math

BOHR_ANGSTROM = 0.529177249

# H2O2: O-O 1.45, O-H 0.97 Angstrom, O-O-H 100 degrees, dihedral H-O-O-H
# 110 degrees.  O-O along y with its midpoint at the origin, the C2 axis
# along z (C2: x -> -x, y -> -y), each H in the half-space z > 0.
R_OO, R_OH, ANGLE, DIHEDRAL = 1.45, 0.97, 100.0, 110.0


def h2o2(mirror=False):
    a = math.radians(ANGLE)
    half = math.radians(90.0 - DIHEDRAL / 2.0)   # azimuth of O1->H1 about the O-O axis, from x
    yo = R_OO / 2.0
    perp = R_OH * math.sin(a)
    x = perp * math.cos(half)
    y = yo - R_OH * math.cos(a)                  # cos(100) < 0: H1 beyond O1
    z = perp * math.sin(half)
    s = -1.0 if mirror else 1.0
    return [('O', 0.0, yo, 0.0), ('O', 0.0, -yo, 0.0),
            ('H', s * x, y, z), ('H', -s * x, -y, z)]


# water: the water example deck (examples/water/teskaro.in)
WATER = [('O', 0.0, 0.0, 0.1173), ('H', 0.0, 0.7572, -0.4692), ('H', 0.0, -0.7572, -0.4692)]
# HF: 0.917 Angstrom along z, F at the origin
HF = [('F', 0.0, 0.0, 0.0), ('H', 0.0, 0.0, 0.917)]


def bohr(atoms):
    return [(s, x / BOHR_ANGSTROM, y / BOHR_ANGSTROM, z / BOHR_ANGSTROM) for s, x, y, z in atoms]


def dihedral(p0, p1, p2, p3):
    # signed H-O-O-H dihedral (IUPAC: positive clockwise looking along p1->p2)
    def sub(a, b): return [a[i] - b[i] for i in range(3)]
    def cross(a, b): return [a[1]*b[2]-a[2]*b[1], a[2]*b[0]-a[0]*b[2], a[0]*b[1]-a[1]*b[0]]
    def dot(a, b): return sum(a[i]*b[i] for i in range(3))
    b0, b1, b2 = sub(p0, p1), sub(p2, p1), sub(p3, p2)
    n = math.sqrt(dot(b1, b1))
    b1 = [c / n for c in b1]
    v = sub(b0, [dot(b0, b1) * c for c in b1])
    w = sub(b2, [dot(b2, b1) * c for c in b1])
    return math.degrees(math.atan2(dot(cross(b1, v), w), dot(v, w)))


def describe(atoms):
    p = [a[1:] for a in atoms]
    d = lambda i, j: math.dist(p[i], p[j])
    def ang(i, j, k):
        u = [p[i][m]-p[j][m] for m in range(3)]; v = [p[k][m]-p[j][m] for m in range(3)]
        return math.degrees(math.acos(sum(u[m]*v[m] for m in range(3)) / math.hypot(*u) / math.hypot(*v)))
    return 'O-O %.6f O1-H1 %.6f O2-H2 %.6f O2-O1-H1 %.6f O1-O2-H2 %.6f H1-O1-O2-H2 %.6f' % (
        d(0, 1), d(0, 2), d(1, 3), ang(1, 0, 2), ang(0, 1, 3), dihedral(p[2], p[0], p[1], p[3]))


if __name__ == '__main__':
    for name, atoms in (('h2o2', h2o2()), ('h2o2_mirror', h2o2(True)), ('water', WATER), ('hf', HF)):
        print('#', name, describe(atoms) if name.startswith('h2o2') else '')
        for (s, x, y, z), (_, xb, yb, zb) in zip(atoms, bohr(atoms)):
            print('%-2s angstrom %18.12f %18.12f %18.12f   bohr %18.12f %18.12f %18.12f' % (s, x, y, z, xb, yb, zb))

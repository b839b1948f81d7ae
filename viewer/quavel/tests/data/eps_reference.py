#!/usr/bin/env python3
# An independent picture of a frequency output at the start view: the
# projection of the scene and the page placement of the EPS picture written
# out again in Python, every operation rounded to a 32-bit float as the
# viewer computes it.  Made the stored reference with
#
#   python3 eps_reference.py water.log > water_start.eps
#
# The test compares the viewer's picture of water.log with it: lines without
# numbers identical, every number within one unit of its last digit.
import math
import struct
import sys


def f(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


def add(a, b): return f(a + b)
def sub(a, b): return f(a - b)
def mul(a, b): return f(a * b)
def div(a, b): return f(a / b)


LONG = [0.32, 0.28, 1.33, 1.02, 0.85, 0.75, 0.71, 0.63, 0.64, 0.58, 1.60, 1.39, 1.26, 1.16, 1.11, 1.03, 0.99, 1.06]
SHORT = [0.32, 0.28, 1.24, 0.85, 0.73, 0.60, 0.54, 0.53, 0.53, 0.58, 1.55, 1.27, 1.11, 1.02, 0.94, 0.95, 0.93, 1.06]


def colour(z):
    return {1: (0.75, 0.75, 0.75), 6: (0.5, 0.5, 0.5), 7: (0.0, 0.0, 1.0), 8: (1.0, 0.0, 0.0)}.get(z, (1.0, 1.0, 1.0))


def atoms_of(path):
    lines = open(path).read().split('\n')
    atoms = []
    i = 0
    while i < len(lines):
        if 'Harmonic frequencies' in lines[i]:
            break
        if 'orientation' in lines[i]:
            atoms = []
            i += 5
            while '-' * 36 not in lines[i]:
                w = lines[i].split()
                atoms.append((int(w[1]), [f(float(w[3])), f(float(w[4])), f(float(w[5]))]))
                i += 1
        i += 1
    return atoms


def main():
    atoms = atoms_of(sys.argv[1])
    n = len(atoms)
    lo = [min(p[k] for _, p in atoms) for k in range(3)]
    hi = [max(p[k] for _, p in atoms) for k in range(3)]
    mid = [div(add(lo[k], hi[k]), 2.0) for k in range(3)]
    xs = [[sub(p[k], mid[k]) for k in range(3)] for _, p in atoms]
    zs = [z for z, _ in atoms]
    lo = [sub(lo[k], mid[k]) for k in range(3)]
    hi = [sub(hi[k], mid[k]) for k in range(3)]

    bonds = []
    for a in range(n):
        for b in range(a + 1, n):
            d2 = 0.0
            for k in range(3):
                t = sub(xs[a][k], xs[b][k])
                d2 = add(d2, mul(t, t))
            d = f(math.sqrt(d2))
            if d >= mul(f(0.9), add(f(SHORT[zs[a] - 1]), f(SHORT[zs[b] - 1]))) and \
               d <= mul(f(1.1), add(f(LONG[zs[a] - 1]), f(LONG[zs[b] - 1]))):
                bonds.append((a, b, [div(add(xs[a][k], xs[b][k]), 2.0) for k in range(3)]))

    e = [sub(hi[k], lo[k]) for k in range(3)]
    axis = (0 if e[2] < e[0] else 2) if e[1] < e[0] else (1 if e[2] < e[1] else 2)
    wmin, wmax = lo[axis], hi[axis]

    # Euler angles of 0.01 degree each.
    t = mul(f(0.01), f(0.01745329))
    c, s = f(math.cos(t)), f(math.sin(t))
    R = [[sub(mul(c, c), mul(mul(s, c), s)), sub(mul(mul(-s, c), c), mul(c, s)), mul(s, s)],
         [add(mul(mul(c, c), s), mul(s, c)), sub(mul(mul(c, c), c), mul(s, s)), mul(-c, s)],
         [mul(s, s), mul(s, c), c]]
    S, E = f(0.7), f(30.0)

    def T(p):
        d = [add(add(mul(R[r][0], p[0]), mul(R[r][1], p[1])), mul(R[r][2], p[2])) for r in range(3)]
        return [mul(S, d[0]), sub(mul(S, d[1]), E), mul(S, d[2])]

    def norm2(p):
        return add(add(mul(p[0], p[0]), mul(p[1], p[1])), mul(p[2], p[2]))

    k = f(28.346457)
    scale = div(mul(f(12.5), k), sub(wmax, wmin))
    cx, cy = mul(f(10.5), k), mul(f(14.85), k)

    def page(p):
        r = f(math.sqrt(norm2(p)))
        ff = div(mul(-E, r), p[1])
        u, v = div(mul(-p[0], ff), r), div(mul(p[2], ff), r)
        return add(mul(scale, u), cx), add(mul(scale, v), cy)

    P = [T(x) for x in xs]
    items = [(norm2(P[i]), 1, i) for i in range(n)] + [(norm2(T(m)), 2, j) for j, (_, _, m) in enumerate(bonds)]
    for p in range(len(items) - 1):
        best = p
        for q in range(p + 1, len(items)):
            if items[q][0] > items[best][0]:
                best = q
        items[p], items[best] = items[best], items[p]

    size = f(0.2)
    out = ['%!PS-Adobe-3.0 EPSF-3.0', '%%%%BoundingBox: 1 1 %i %i' % (int(21 * k), int(29.7 * k)), '%%BeginProlog',
           '/arrowhead{', '  gsave', '    currentpoint', '    4 2 roll exch', '    4 -1 roll exch',
           '    sub 3 1 roll', '    sub exch', '    atan rotate', '    dup scale',
           '    -7 2 rlineto 1 -2 rlineto -1 -2 rlineto', '    closepath fill ', '  grestore newpath', '} def',
           '%%EndProlog', ' %! PostScript']
    for _, kind, i in items:
        if kind == 2:
            a, b, _ = bonds[i]
            pa, pb = page(P[a]), page(P[b])
            pm = (div(add(pa[0], pb[0]), 2.0), div(add(pa[1], pb[1]), 2.0))
            for end, z in ((pa, zs[a]), (pb, zs[b])):
                out += [' newpath', ' %8.2f %8.2f %8.2f setrgbcolor' % colour(z), ' %8.2f %8.2f moveto' % end,
                        ' %8.2f %8.2f lineto' % pm, ' %8.2f setlinewidth stroke' % mul(size, 10.0)]
        else:
            p = page(P[i])
            r = mul(mul(f(LONG[zs[i] - 1]), size), 30.0)
            out += [' newpath', ' 1 1 1 setrgbcolor', ' %8.2f %8.2f %8.2f 0 360 arc' % (p[0], p[1], add(r, f(0.4))),
                    ' fill', ' newpath', ' %8.2f %8.2f %8.2f setrgbcolor' % colour(zs[i]),
                    ' %8.2f %8.2f %8.2f 0 360 arc' % (p[0], p[1], r), ' fill']
    out += ['% newpath', '%% %8.2f %8.2f %8.2f setrgbcolor' % (0, 0, 0), '%% %8.2f %8.2f moveto' % (0, 0),
            '%% 1 %6.2f %8.2f arrowhead' % (0, 0), ' showpage', '%%EOF']
    sys.stdout.write('\n'.join(out) + '\n')


main()

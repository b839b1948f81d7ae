#!/usr/bin/env python3
"""Writes the .wfx fixtures of the skarvelin tests into this directory, and
water.bcp, a critical-point report of the closed-shell molecule in the
layout of its point lines (2A, I2, 3F9.4, A, I2, A, I2, A, 3E12.4).

The orbitals are orthonormal over the primitives (overlaps by the
McMurchie-Davidson recursion), so the density integrates to the electron
count; the perturbed coefficients are arbitrary.  Primitive types use the
.wfx convention (16 = yyz, 17 = xyy).  Run: python3 make_wfx.py
"""
import math
import os
import random

# Powers of the .wfx type codes 1..20.
WFX_POWERS = [
    (0, 0, 0),
    (1, 0, 0), (0, 1, 0), (0, 0, 1),
    (2, 0, 0), (0, 2, 0), (0, 0, 2), (1, 1, 0), (1, 0, 1), (0, 1, 1),
    (3, 0, 0), (0, 3, 0), (0, 0, 3), (2, 1, 0), (2, 0, 1),
    (0, 2, 1), (1, 2, 0), (1, 0, 2), (0, 1, 2), (1, 1, 1),
]
SHELL_TYPES = {"s": [1], "p": [2, 3, 4], "d": list(range(5, 11)), "f": list(range(11, 21))}
PERT = ["Lx", "Ly", "Lz", "Dx", "Dy", "Dz"]


def hermite_e(i, j, t, q, a, b):
    p = a + b
    mu = a * b / p
    if t < 0 or t > i + j:
        return 0.0
    if i == 0 and j == 0 and t == 0:
        return math.exp(-mu * q * q)
    if j == 0:
        return (hermite_e(i - 1, j, t - 1, q, a, b) / (2 * p)
                - mu * q / a * hermite_e(i - 1, j, t, q, a, b)
                + (t + 1) * hermite_e(i - 1, j, t + 1, q, a, b))
    return (hermite_e(i, j - 1, t - 1, q, a, b) / (2 * p)
            + mu * q / b * hermite_e(i, j - 1, t, q, a, b)
            + (t + 1) * hermite_e(i, j - 1, t + 1, q, a, b))


def overlap(pa, pb):
    (ca, ta, a), (cb, tb, b) = pa, pb
    la, lb = WFX_POWERS[ta - 1], WFX_POWERS[tb - 1]
    s = (math.pi / (a + b)) ** 1.5
    for k in range(3):
        s *= hermite_e(la[k], lb[k], 0, ca[k] - cb[k], a, b)
    return s


def orthonormal(prims, nmo, rng):
    n = len(prims)
    S = [[overlap(prims[i], prims[j]) for j in range(n)] for i in range(n)]
    def dot(u, v):
        return sum(u[i] * S[i][j] * v[j] for i in range(n) for j in range(n))
    mos = []
    while len(mos) < nmo:
        v = [rng.uniform(-1.0, 1.0) for _ in range(n)]
        for _ in range(2):  # twice, for orthogonality to rounding
            for m in mos:
                d = dot(m, v)
                v = [v[i] - d * m[i] for i in range(n)]
        nv = math.sqrt(dot(v, v))
        mos.append([x / nv for x in v])
    return mos


def real(v):
    return "%24.16E" % v


def block(out, tag, values, per_line, fmt):
    out.append(tag)
    for i in range(0, len(values), per_line):
        out.append("".join(fmt(v) for v in values[i:i + per_line]))
    out.append(tag.replace("<", "</", 1))


def coeff_block(out, tag, mos):
    out.append(tag)
    for k, c in enumerate(mos, 1):
        out += ["<MO Number>", "%5d" % (k), "</MO Number>"]
        for i in range(0, len(c), 4):
            out.append("".join(real(v) for v in c[i:i + 4]))
    out.append(tag.replace("<", "</", 1))


def wfx(title, nuclei, shells, occ, spins, na, nb, npert, seed):
    """nuclei: (name, charge, xyz); shells: (nucleus index, kind, exponent)."""
    rng = random.Random(seed)
    prims = []
    centres = []
    for c, kind, alpha in shells:
        for t in SHELL_TYPES[kind]:
            prims.append((nuclei[c][2], t, alpha))
            centres.append(c + 1)
    nmo = len(occ)
    mos = orthonormal(prims, nmo, rng)
    nel = int(round(sum(occ)))
    o = []
    block(o, "<Title>", [title], 1, lambda s: " " + s)
    block(o, "<Keywords>", ["GTO"], 1, lambda s: " " + s)
    block(o, "<Number of Nuclei>", [len(nuclei)], 1, lambda v: "%5d" % v)
    block(o, "<Number of Occupied Molecular Orbitals>", [nmo], 1, lambda v: "%5d" % v)
    block(o, "<Number of Perturbations>", [npert], 1, lambda v: "%5d" % v)
    block(o, "<Net Charge>", [sum(n[1] for n in nuclei) - nel], 1, lambda v: "%5d" % v)
    block(o, "<Number of Electrons>", [nel], 1, lambda v: "%5d" % v)
    block(o, "<Number of Alpha Electrons>", [na], 1, lambda v: "%5d" % v)
    block(o, "<Number of Beta Electrons>", [nb], 1, lambda v: "%5d" % v)
    block(o, "<Electronic Spin Multiplicity>", [na - nb + 1], 1, lambda v: "%5d" % v)
    block(o, "<Number of Core Electrons>", [0], 1, lambda v: "%5d" % v)
    block(o, "<Nuclear Names>", [n[0] for n in nuclei], 1, lambda s: "     " + s)
    block(o, "<Atomic Numbers>", [n[1] for n in nuclei], 1, lambda v: "%5d" % v)
    block(o, "<Nuclear Charges>", [float(n[1]) for n in nuclei], 1, real)
    o.append("<Nuclear Cartesian Coordinates>")
    for n in nuclei:
        o.append("".join(real(x) for x in n[2]))
    o.append("</Nuclear Cartesian Coordinates>")
    block(o, "<Number of Primitives>", [len(prims)], 1, lambda v: "%5d" % v)
    block(o, "<Primitive Centers>", centres, 10, lambda v: "%5d" % v)
    block(o, "<Primitive Types>", [p[1] for p in prims], 10, lambda v: "%5d" % v)
    block(o, "<Primitive Exponents>", [p[2] for p in prims], 4, real)
    block(o, "<Molecular Orbital Occupation Numbers>", occ, 1, real)
    block(o, "<Molecular Orbital Energies>", [-1.5 + 0.25 * k for k in range(nmo)], 1, real)
    block(o, "<Molecular Orbital Spin Types>", spins, 1, lambda s: " " + s)
    coeff_block(o, "<Molecular Orbital Primitive Coefficients>", mos)
    block(o, "<Energy>", [-76.0], 1, real)
    block(o, "<Virial Ratio>", [2.0], 1, real)
    if npert:
        for p in PERT:
            c1 = [[rng.uniform(-0.5, 0.5) for _ in prims] for _ in range(nmo)]
            coeff_block(o, "<Molecular Orbital Primitive Coefficients, %s Perturbed, CSGT, First-Order>" % p, c1)
    return "\n".join(o) + "\n"


def fortran_e(v):
    """E12.4 as Fortran writes it: 0.dddd mantissa."""
    if v == 0.0:
        return "%12s" % "0.0000E+00"
    e = math.floor(math.log10(abs(v))) + 1
    m = round(abs(v) / 10 ** e, 4)
    if m >= 1.0:
        m, e = m / 10, e + 1
    return "%12s" % (("-" if v < 0 else "") + "0.%04dE%+03d" % (round(m * 1e4), e))


def point_line(label, xyz, r, s, w):
    return (label + "RR" + "%2d" % 0 + "".join("%9.4f" % x for x in xyz) + " (" + "%2d" % r + ","
            + "%2d" % s + ")" + "".join(fortran_e(x) for x in w))


def report(nuclei):
    o, h2, h3 = (n[2] for n in nuclei)
    # Bond points 0.6 of the way from O to each H.
    b1 = tuple(o[i] + 0.6 * (h2[i] - o[i]) for i in range(3))
    b2 = tuple(o[i] + 0.6 * (h3[i] - o[i]) for i in range(3))
    lines = [
        "+--------- MODULO GRASTA: 19 Feb 2023 - 19:26 ---------",
        "| Punti Critici di grad rho ",
        "| Max numero punti critici..........  100",
        "| Stampa............................ coord+autovalori    ",
        "| P Au E     X        Y        Z    ( r, s)   lambda_1    lambda_2    lambda_3",
        point_line("| M ", o, 3, -3, (-0.5e3, -0.49e3, -0.48e3)),
        point_line("| S ", b1, 3, -1, (-1.234, -1.2, 0.4567)),
        point_line("| S ", b2, 3, -1, (-1.234, -1.2, 0.4567)),
        point_line("| S ", (0.0, 0.0, -0.3), 3, 1, (-0.2, 0.3, 0.45)),
        "| Numero punti critici trovati.......     4",
        "+------------------------------------------------------",
    ]
    return "\n".join(lines) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    water = [("O1", 8, (0.0, 0.0, 0.2217)), ("H2", 1, (0.0, 1.4309, -0.8867)),
             ("H3", 1, (0.0, -1.4309, -0.8867))]
    water_shells = [(0, "s", 3.0), (0, "s", 0.9), (0, "s", 0.3), (0, "p", 1.1), (0, "d", 0.9),
                    (0, "f", 0.8), (1, "s", 1.5), (1, "s", 0.3), (2, "s", 1.5), (2, "s", 0.3)]
    closed = dict(title="closed shell, s p d f", nuclei=water, shells=water_shells,
                  occ=[2.0] * 3, spins=["Alpha and Beta"] * 3, na=3, nb=3, seed=11)
    hydroxyl = [("O1", 8, (0.0, 0.0, 0.0)), ("H2", 1, (0.0, 0.0, 1.83))]
    hydroxyl_shells = [(0, "s", 2.0), (0, "s", 0.5), (0, "p", 0.8), (0, "d", 0.7), (0, "f", 0.9),
                       (1, "s", 1.0), (1, "s", 0.25)]
    files = {
        "closed_pert.wfx": wfx(npert=6, **closed),
        "closed.wfx": wfx(npert=0, **closed),
        "unrestricted.wfx": wfx("unrestricted", hydroxyl, hydroxyl_shells, [1.0] * 3,
                                ["Alpha", "Alpha", "Beta"], 2, 1, 6, seed=23),
        "open_shell.wfx": wfx("restricted open shell", hydroxyl, hydroxyl_shells[:3],
                              [2.0, 1.0], ["Alpha and Beta", "Alpha"], 2, 1, 0, seed=5),
    }
    files["water.bcp"] = report(water)
    for name, text in files.items():
        with open(os.path.join(here, name), "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()

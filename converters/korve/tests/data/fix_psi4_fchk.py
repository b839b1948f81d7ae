# Offline: turns psi4's .fchk files into what KORVE reads (never run by the
# tests; the outputs are stored):
#   python3 fix_psi4_fchk.py
# psi4 writes no "SCF Energy" (its "Total Energy" is that value here, an RHF
# run), no "ETran state values" block, and puts "Number of primitive shells"
# before "Number of contracted shells", which the reader takes in the other
# order.  The three excited states of the block are chosen values; their
# energies are E0 + 0.3, 0.35 and 0.4 hartree.
import re

ETRAN = [  # R (3), V (3), L (3), velocity quadrupole (6) of each state
    [0.0, 0.0, 0.35, 0.0, 0.0, -0.105, 0.0, 0.0, 0.0, 0.1, -0.2, 0.1, 0.0, 0.0, 0.0],
    [0.25, 0.0, 0.0, -0.0875, 0.0, 0.0, 0.0, 0.5, 0.0, 0.0, 0.0, 0.0, 0.0, 0.3, 0.0],
    [0.0, -0.15, 0.0, 0.0, 0.06, 0.0, 0.2, 0.0, 0.0, 0.0, 0.0, 0.0, 0.05, 0.0, 0.0],
]
DE = [0.3, 0.35, 0.4]


def fix(src, dst):
    lines = open(src).read().split("\n")
    i_prim = next(i for i, l in enumerate(lines) if l.startswith("Number of primitive shells"))
    i_cont = next(i for i, l in enumerate(lines) if l.startswith("Number of contracted shells"))
    lines[i_prim], lines[i_cont] = lines[i_cont], lines[i_prim]
    i_tot = next(i for i, l in enumerate(lines) if l.startswith("Total Energy"))
    e0 = float(lines[i_tot].split()[-1])
    lines.insert(i_tot, "%-40s   R     %22.15e" % ("SCF Energy", e0))
    vals = []
    for de, rest in zip(DE, ETRAN):
        vals += [e0 + de] + rest
    while lines and lines[-1] == "":
        lines.pop()
    lines.append("%-40s   R   N=%12d" % ("ETran state values", len(vals)))
    for k in range(0, len(vals), 5):
        lines.append("".join("%24.16e" % v for v in vals[k:k + 5]))
    open(dst, "w").write("\n".join(lines) + "\n")


for tag in ("631gs", "ccpvtz"):
    fix("h2o_%s.psi4.fchk" % tag, "h2o_%s.fchk" % tag)

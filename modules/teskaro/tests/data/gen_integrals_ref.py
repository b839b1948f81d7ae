#!/usr/bin/python3
# Reference one- and two-electron integrals for the integral tests, computed
# by psi4 (Debian package psi4 1.3.2, Cartesian functions: puream false) over
# the basis of integrals_basis.txt.  Run from this directory:
#
#   PYTHONPATH=/usr/lib/x86_64-linux-gnu /usr/bin/python3 gen_integrals_ref.py
#
# It writes integrals_onee_ref.txt (i j S T V for i >= j) and
# integrals_twoe_ref.txt (i j k l (ij|kl) for a selection of quartets in
# the loop order of the two-electron stage).  Functions are numbered as
# TESKARO numbers a type-sorted basis: by type code, then in input order.
# The tests only read the stored numbers; psi4 is not needed to run them.
import random

import numpy as np
import psi4

TYPES = [None, (0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 0, 1), (2, 0, 0), (0, 2, 0), (0, 0, 2),
         (1, 1, 0), (1, 0, 1), (0, 1, 1), (3, 0, 0), (0, 3, 0), (0, 0, 3), (2, 1, 0), (2, 0, 1),
         (1, 2, 0), (0, 2, 1), (1, 0, 2), (0, 1, 2), (1, 1, 1)]
KIND_L = {'s': 0, 'p': 1, 'd': 2, 'f': 3}
SYMBOL = {1: 'H', 6: 'C', 8: 'O'}


def read_basis(path):
    centres, shells = [], []
    lines = [l.split() for l in open(path) if l.strip() and not l.startswith('#')]
    k = 0
    while k < len(lines):
        w = lines[k]
        if w[0] == 'C':
            centres.append((int(w[1]), int(w[2]), float(w[3]), float(w[4]), float(w[5])))
            k += 1
        else:
            n = int(w[3])
            prims = [(float(a), float(c)) for a, c in lines[k + 1:k + 1 + n]]
            shells.append((int(w[1]), w[2], prims))
            k += 1 + n
    return centres, shells


def psi4_components(l):
    out = []
    for i in range(l + 1):
        for j in range(i + 1):
            out.append((l - i, i - j, j))
    return out


centres, shells = read_basis('integrals_basis.txt')
geom = ['units bohr', 'symmetry c1', 'no_reorient', 'no_com']
for num, z, x, y, zz in centres:
    geom.append('%s%d %.10f %.10f %.10f' % (SYMBOL[z], num, x, y, zz))
psi4.core.be_quiet()
mol = psi4.geometry('\n'.join(geom))

block = []
for num, z, *_ in centres:
    block.append('assign %s%d b%d' % (SYMBOL[z], num, num))
for num, z, *_ in centres:
    block.append('[b%d]' % num)
    block.append('cartesian')
    block.append('****')
    block.append('%s 0' % SYMBOL[z])
    for c, kind, prims in shells:
        if c != num:
            continue
        block.append('%s %d 1.00' % (kind.upper(), len(prims)))
        for a, cf in prims:
            block.append('  %.10f %.10f' % (a, cf))
    block.append('****')
psi4.basis_helper('\n'.join(block), name='teskarotest')
psi4.set_options({'puream': False, 'ints_tolerance': 0.0})

wfn = psi4.core.Wavefunction.build(mol, psi4.core.get_global_option('basis'))
mints = psi4.core.MintsHelper(wfn.basisset())

# psi4 order: centres in order, their shells in input order, components in
# psi4's Cartesian order.  TESKARO order: by type code, then in input order.
funcs = []
for num, *_ in centres:
    for s, (c, kind, prims) in enumerate(shells):
        if c != num:
            continue
        for pw in psi4_components(KIND_L[kind]):
            funcs.append((TYPES.index(pw), s, len(funcs)))
order = [f[2] for f in sorted(funcs, key=lambda f: (f[0], f[1]))]
types = [f[0] for f in sorted(funcs, key=lambda f: (f[0], f[1]))]
shell_centre = [c for c, _, _ in shells]
centre_t = [shell_centre[f[1]] for f in sorted(funcs, key=lambda f: (f[0], f[1]))]
n = len(order)

S = np.asarray(mints.ao_overlap())
T = np.asarray(mints.ao_kinetic())
V = np.asarray(mints.ao_potential())
with open('integrals_onee_ref.txt', 'w') as f:
    f.write('# i j overlap kinetic potential (psi4 1.3.2, see gen_integrals_ref.py)\n')
    for i in range(1, n + 1):
        for j in range(1, i + 1):
            a, b = order[i - 1], order[j - 1]
            f.write('%d %d %.17e %.17e %.17e\n' % (i, j, S[a, b], T[a, b], V[a, b]))

E = np.asarray(mints.ao_eri())


def kind_of(t):
    return 0 if t <= 4 else 1 if t <= 10 else 2


quartets = []
for i in range(1, n + 1):
    for j in range(1, i + 1):
        for k in range(1, i + 1):
            for l in range(1, (k if k < i else j) + 1):
                quartets.append((i, j, k, l))
rng = random.Random(20221205)
chosen = set()
by_kind = {0: [], 1: [], 2: []}
for q in quartets:
    by_kind[kind_of(types[q[0] - 1])].append(q)
    one = len({centre_t[x - 1] for x in q}) == 1
    # every (ij|ij) of two centres: product centres that coincide
    if q[0] == q[2] and q[1] == q[3] and centre_t[q[0] - 1] != centre_t[q[1] - 1]:
        chosen.add(q)
    if one and rng.random() < 0.04:
        chosen.add(q)
for kind, count in ((0, 1400), (1, 1200), (2, 1200)):
    chosen.update(rng.sample(by_kind[kind], count))
with open('integrals_twoe_ref.txt', 'w') as f:
    f.write('# i j k l (ij|kl) (psi4 1.3.2, see gen_integrals_ref.py)\n')
    for q in sorted(chosen):
        i, j, k, l = (order[x - 1] for x in q)
        f.write('%d %d %d %d %.17e\n' % (q + (E[i, j, k, l],)))
print('functions', n, 'quartets', len(chosen))

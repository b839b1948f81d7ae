#!/usr/bin/python3
# Reference values for the property tests of PORMELD, made with psi4 1.3.2:
#   cd <scratch dir> && PYTHONPATH=/usr/lib/x86_64-linux-gnu /usr/bin/python3 \
#       psi4_reference.py > psi4_water_ccpvtz.txt
#   ... psi4_reference.py chain > psi4_water_631gs.txt
# Default: RHF of a water molecule placed off every axis, cc-pVTZ with
# Cartesian functions, converged tightly.  "chain": the water molecule and
# basis (6-31G* on O, 6-31G on H, Cartesian) of the TESKARO -> DOLVASK ->
# PORMELD test, reference values only.  Written out: the atoms, the basis functions
# in psi4's order (type code of the molecule file, exponents and the
# contraction coefficients psi4 uses, primitive normalisation included), the
# occupied orbitals, then the reference values, all in atomic units about
# the coordinate origin:
#   multipoles from oeprop (MULTIPOLE(6)): raw second and third moments, and
#     the traceless forms (3 M_ab - d_ab M_cc)/2 and
#     (5 M_abc - M_a rr d_bc - ...)/2 formed from them; "MOMENT nn NAME":
#     component NAME of PORMELD's operator nn (11 to 15, 30), its polynomial
#     expanded into psi4's raw moments of degree 2 to 6;
#   potential at the nuclei (oeprop ESP_AT_NUCLEI), field at the nuclei
#     (oeprop GRID_FIELD on the nuclear positions);
#   field gradient at the nuclei: the electronic part from psi4's multipole
#     potential integrals (the field derivative dE_b/dC_a, whose trace is
#     -4 pi rho(C)), made traceless, plus the other nuclei's part; the trace
#     itself is written as "TRACE" for the density check.
import sys

import numpy as np
import psi4

CHAIN = len(sys.argv) > 1 and sys.argv[1] == 'chain'
psi4.set_output_file('psi4_reference.log')
if CHAIN:
    mol = psi4.geometry('''
units bohr
no_com
no_reorient
symmetry c1
O   0.0  0.0  0.2
H1  0.0  1.4 -0.9
H2  0.0 -1.4 -0.9
''')
    psi4.basis_helper('''
assign O 6-31G*
assign H1 6-31G
assign H2 6-31G
''', name='chain')
    psi4.set_options({'puream': False, 'scf_type': 'pk',
                      'e_convergence': 1e-12, 'd_convergence': 1e-11})
else:
    mol = psi4.geometry('''
units bohr
no_com
no_reorient
symmetry c1
O   0.10  -0.05   0.12
H   1.50   0.95   0.20
H  -1.35   1.10  -0.30
''')
    psi4.set_options({'basis': 'cc-pvtz', 'puream': False, 'scf_type': 'pk',
                      'e_convergence': 1e-12, 'd_convergence': 1e-11})
energy, wfn = psi4.energy('scf', return_wfn=True)
bs = wfn.basisset()
nbf = bs.nbf()
nat = mol.natom()
geom = np.asarray(mol.geometry())
Z = [mol.Z(i) for i in range(nat)]
names = ['O', 'H1', 'H2']

# Type codes of the molecule file, by exponents.
CODES = [(0,0,0),(1,0,0),(0,1,0),(0,0,1),(2,0,0),(0,2,0),(0,0,2),(1,1,0),(1,0,1),(0,1,1),
         (3,0,0),(0,3,0),(0,0,3),(2,1,0),(2,0,1),(1,2,0),(0,2,1),(1,0,2),(0,1,2),(1,1,1)]

def dfact(n):  # (2n-1)!!
    r = 1.0
    for k in range(2 * n - 1, 1, -2):
        r *= k
    return r

S = np.asarray(psi4.core.MintsHelper(bs).ao_overlap())
funcs = []
for s in range(bs.nshell()):
    sh = bs.shell(s)
    l = sh.am
    prims = [(sh.exp(k), sh.coef(k)) for k in range(sh.nprimitive)]
    for i in range(l + 1):        # psi4's Cartesian order
        lx = l - i
        for j in range(i + 1):
            ly, lz = i - j, j
            funcs.append((sh.ncenter, CODES.index((lx, ly, lz)) + 1, prims, (lx, ly, lz)))
assert len(funcs) == nbf
# The coefficients reproduce psi4's own overlap diagonal.
for mu, (_, _, prims, (lx, ly, lz)) in enumerate(funcs):
    s = 0.0
    for a, ca in prims:
        for b, cb in prims:
            p = a + b
            s += ca * cb * (np.pi / p) ** 1.5 * dfact(lx) * dfact(ly) * dfact(lz) / (2 * p) ** (lx + ly + lz)
    assert abs(s - S[mu, mu]) < 1e-10 * max(1.0, S[mu, mu]), (mu, s, S[mu, mu])

nocc = wfn.nalpha()
C = np.asarray(wfn.Ca())
eps = np.asarray(wfn.epsilon_a())

with open('grid.dat', 'w') as f:
    for i in range(nat):
        f.write('%.16f %.16f %.16f\n' % tuple(geom[i]))
psi4.oeprop(wfn, 'MULTIPOLE(6)', 'ESP_AT_NUCLEI', title='REF')
oe = psi4.core.OEProp(wfn)
oe.add('GRID_FIELD')
oe.compute()
field = np.array([oe.Exvals(), oe.Eyvals(), oe.Ezvals()]).T
var = psi4.core.variables()

mints = psi4.core.MintsHelper(bs)
D = 2.0 * np.asarray(wfn.Da())
AB = [(0,0),(1,1),(2,2),(0,1),(0,2),(1,2)]

def print_basis():
    print('atoms %d' % nat)
    for i in range(nat):
        print('%s %.16e %.16e %.16e %.1f' % (names[i], geom[i][0], geom[i][1], geom[i][2], Z[i]))
    print('functions %d' % nbf)
    for (c, code, prims, _) in funcs:
        print('%d %d %d' % (c + 1, code, len(prims)))
        for a, ca in prims:
            print('  %.16e %.16e' % (a, ca))
    print('occupied %d' % nocc)
    for k in range(nocc):
        print('%.16e' % eps[k])
        print(' '.join('%.16e' % C[mu, k] for mu in range(nbf)))


if CHAIN:
    print('# psi4 %s RHF, 6-31G* on O, 6-31G on H (Cartesian), energy %.12f' % (psi4.__version__, energy))
    print('energy %.12f' % energy)
else:
    print('# psi4 %s RHF/cc-pVTZ (Cartesian), energy %.12f' % (psi4.__version__, energy))
    print_basis()

def M2(a, b):
    n = 'XYZ'
    key = 'QUADRUPOLE ' + ''.join(sorted(n[a] + n[b]))
    return var[key]

def M3(a, b, c):
    n = 'XYZ'
    return var['OCTUPOLE ' + ''.join(sorted(n[a] + n[b] + n[c]))]

print('reference')
for k, n in enumerate('XYZ'):
    print('DIPOLE %s %.12e' % (n, var['DIPOLE ' + n]))
lab2 = ['XX', 'YY', 'ZZ', 'XY', 'XZ', 'YZ']
tr = M2(0, 0) + M2(1, 1) + M2(2, 2)
for (a, b), n in zip(AB, lab2):
    print('SECOND %s %.12e' % (n, M2(a, b)))
print('SECOND RR %.12e' % tr)
for (a, b), n in zip(AB, lab2):
    print('QUADRUPOLE %s %.12e' % (n, (3 * M2(a, b) - (tr if a == b else 0.0)) / 2))
# components of the listing: XXX XYY XZZ XXY YYY YZZ XXZ YYZ ZZZ XYZ
lab3 = ['XXX', 'XYY', 'XZZ', 'XXY', 'YYY', 'YZZ', 'XXZ', 'YYZ', 'ZZZ', 'XYZ']
ix = {'X': 0, 'Y': 1, 'Z': 2}
def vrr(a):  # M_a rr
    return M3(a, 0, 0) + M3(a, 1, 1) + M3(a, 2, 2)
for n in lab3:
    a, b, c = (ix[ch] for ch in n)
    print('THIRD %s %.12e' % (n, M3(a, b, c)))
for n in lab3:
    a, b, c = (ix[ch] for ch in n)
    if n == 'XYZ':
        v = 5 * M3(0, 1, 2) / 2
    elif a == b == c:
        v = (5 * M3(a, a, a) - 3 * vrr(a)) / 2
    elif b == c:          # X YY: (5 x y y - x rr)/2
        v = (5 * M3(a, b, b) - vrr(a)) / 2
    else:                 # XX Y: (5 x x y - y rr)/2
        v = (5 * M3(a, a, c) - vrr(c)) / 2
    print('OCTUPOLE %s %.12e' % (n, v))
# Polynomials as {(i, j, k): coefficient}.
def pmul(p, q):
    r = {}
    for (a, b, c), u in p.items():
        for (d, e, f), v in q.items():
            key = (a + d, b + e, c + f)
            r[key] = r.get(key, 0.0) + u * v
    return r
def padd(*terms):  # (coefficient, polynomial) pairs
    r = {}
    for s_, p in terms:
        for key, v in p.items():
            r[key] = r.get(key, 0.0) + s_ * v
    return r
PX, PY, PZ = {(1,0,0): 1.0}, {(0,1,0): 1.0}, {(0,0,1): 1.0}
R2 = padd((1, pmul(PX, PX)), (1, pmul(PY, PY)), (1, pmul(PZ, PZ)))
R4 = pmul(R2, R2)
def mono(n):
    p = {(0,0,0): 1.0}
    for ch in n:
        p = pmul(p, {'X': PX, 'Y': PY, 'Z': PZ}[ch])
    return p
POLE = {1: 'DIPOLE', 2: 'QUADRUPOLE', 3: 'OCTUPOLE', 4: 'HEXADECAPOLE', 5: '32-POLE', 6: '64-POLE'}
def moment(p):
    v = 0.0
    for (a, b, c), u in p.items():
        if u != 0.0:
            v += u * var[POLE[a + b + c] + ' ' + 'X' * a + 'Y' * b + 'Z' * c]
    return v
Z2 = mono('ZZ'); Z4 = pmul(Z2, Z2)
OPS = {
    11: [(n, pmul(mono(n[0]), R2)) for n in ('XRR', 'YRR', 'ZRR')],
    12: [(a * 4, padd((35 / 8, mono(a * 4)), (-30 / 8, pmul(mono(a * 2), R2)), (3 / 8, R4))) for a in 'XYZ'] +
        [(n, pmul(mono(n[:2]), R2)) for n in ('XXRR', 'YYRR', 'ZZRR')] + [('RRRR', R4)] +
        [(n, pmul(mono(n[:2]), R2)) for n in ('XYRR', 'XZRR', 'YZRR')],
    13: [(n, mono(n)) for n in ('XXXX', 'YYYY', 'ZZZZ', 'XXYY', 'XXZZ', 'YYZZ')] +
        [(n, pmul(mono(n[:2]), R2)) for n in ('XXRR', 'YYRR', 'ZZRR')] + [('RRRR', R4)],
    14: [(n, mono(n)) for n in ('XYXX', 'XYYY', 'XYZZ', 'XZXX', 'XZYY', 'XZZZ', 'YZXX', 'YZYY', 'YZZZ')],
    15: [('ZZZZZZ', padd((231 / 16, pmul(Z4, Z2)), (-315 / 16, pmul(Z4, R2)), (105 / 16, pmul(Z2, R4)),
                         (-5 / 16, pmul(R4, R2))))],
    30: [(n, padd((0.5, mono(n)))) for n in ('XX', 'YY', 'ZZ', 'XY', 'XZ', 'YZ')],
}
for op_, comps in sorted(OPS.items()):
    for n, p in comps:
        print('MOMENT %02d %s %.12e' % (op_, n, moment(p)))
for i in range(nat):
    C0 = geom[i]
    print('POTENTIAL %s %.12e' % (names[i], var['ESP AT CENTER %d' % (i + 1)]))
    for k, n in enumerate('XYZ'):
        print('FIELD %s %s %.12e' % (names[i], n, field[i][k]))
    v = [np.sum(D * np.asarray(M)) for M in mints.ao_efp_multipole_potential(list(C0), 0)]
    g = {(0,0): v[4], (1,1): v[5], (2,2): v[6], (0,1): v[7], (0,2): v[8], (1,2): v[9]}
    trace = g[(0,0)] + g[(1,1)] + g[(2,2)]
    for (a, b), n in zip(AB, lab2):
        nuc = 0.0
        for j in range(nat):
            if j == i:
                continue
            R = geom[j] - C0
            r = np.linalg.norm(R)
            nuc -= Z[j] * (3 * R[a] * R[b] - (r * r if a == b else 0.0)) / r ** 5
        print('GRADIENT %s %s %.12e' % (names[i], n, g[(a, b)] - (trace / 3 if a == b else 0.0) + nuc))
    print('TRACE %s %.12e' % (names[i], trace))

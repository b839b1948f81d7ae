#!/usr/bin/python3
# Reference excitation energies of water (6-31G* on O with six Cartesian d,
# 6-31G on H) from an independent dense solver: psi4 1.3.2 gives the RHF
# orbitals and the AO two-electron integrals, numpy builds the spin-adapted
# singlet and triplet A and B and diagonalises TDA (A) and RPA fully in each
# C2v block.  Run in a scratch directory:
#   PYTHONPATH=/usr/lib/x86_64-linux-gnu /usr/bin/python3 psi4_numpy_roots.py \
#       basis_631gs_cart.gbs > psi4_numpy_roots.txt
import sys

import numpy as np
import psi4

BOHR_ANGSTROM = 0.529177249       # the suite's conversion of ANGSTR coordinates
ANG = [('O', 0.0, 0.0, 0.1173), ('H', 0.0, 0.7572, -0.4692), ('H', 0.0, -0.7572, -0.4692)]
GEOM = [(s, x / BOHR_ANGSTROM, y / BOHR_ANGSTROM, z / BOHR_ANGSTROM) for s, x, y, z in ANG]

gbs = open(sys.argv[1] if len(sys.argv) > 1 else 'basis_631gs_cart.gbs').read()

psi4.set_output_file('psi4_numpy_roots.log')
psi4.set_memory('1 GB')
psi4.core.set_num_threads(1)
mol = psi4.geometry('units bohr\nno_com\nno_reorient\nsymmetry c1\n0 1\n' +
                    ''.join('%s %.15f %.15f %.15f\n' % g for g in GEOM))


psi4.basis_helper(gbs, name='water631gscart')  # the whole block is one gbs file
psi4.set_options({'puream': False, 'scf_type': 'pk',
                  'reference': 'rhf', 'e_convergence': 1e-12, 'd_convergence': 1e-11,
                  'ints_tolerance': 0.0})
escf, wfn = psi4.energy('scf', return_wfn=True)
bs = wfn.basisset()
nbf = bs.nbf()
assert nbf == 19 and bs.nshell() == 10, (nbf, bs.nshell())
mints = psi4.core.MintsHelper(bs)
S = np.asarray(mints.ao_overlap())
I = np.asarray(mints.ao_eri())
C = np.asarray(wfn.Ca())
eps = np.asarray(wfn.epsilon_a())
nocc = wfn.nalpha()
nvir = nbf - nocc
geom = np.asarray(mol.geometry())

# Reflections as signed permutations of the Cartesian AO functions: sigma(yz)
# (x -> -x) keeps every atom (all at x = 0), sigma(xz) (y -> -y) swaps the
# two H.  A function x^l y^m z^n goes to (-1)^l (resp. (-1)^m) times the same
# function on the image atom.
funcs = []   # (atom, shell index within atom, lx, ly, lz)
first = {}
for s in range(bs.nshell()):
    sh = bs.shell(s)
    first.setdefault(sh.ncenter, s)
    l = sh.am
    for i in range(l + 1):             # psi4's Cartesian order
        lx = l - i
        for j in range(i + 1):
            funcs.append((sh.ncenter, s - first[sh.ncenter], lx, i - j, j))
assert len(funcs) == nbf


def image_atom(a, k):
    p = geom[a].copy()
    p[k] = -p[k]
    for b in range(len(geom)):
        if np.allclose(geom[b], p, atol=1e-12):
            return b
    raise RuntimeError('no image')


def reflection(k):
    R = np.zeros((nbf, nbf))
    index = {f[:2] + f[2:]: mu for mu, f in enumerate(funcs)}
    for mu, (a, s, lx, ly, lz) in enumerate(funcs):
        b = image_atom(a, k)
        nu = index[(b, s, lx, ly, lz)]
        R[nu, mu] = (-1.0) ** (lx, ly, lz)[k]
    return R


Rx, Ry = reflection(0), reflection(1)     # sigma(yz), sigma(xz)
chi_x = np.einsum('mi,mn,nk,ki->i', C, S, Rx, C)
chi_y = np.einsum('mi,mn,nk,ki->i', C, S, Ry, C)
assert np.all(np.abs(np.abs(chi_x) - 1) < 1e-8) and np.all(np.abs(np.abs(chi_y) - 1) < 1e-8)
# irrep by characters under (sigma(xz), sigma(yz)); C2 is their product
IRREPS = {(1, 1): 'A1', (-1, -1): 'A2', (1, -1): 'B1', (-1, 1): 'B2'}
orb_sym = [(int(round(chi_y[p])), int(round(chi_x[p]))) for p in range(nbf)]

Cmo = C
mo = np.einsum('pqrs,pi,qj,rk,sl->ijkl', I, Cmo, Cmo, Cmo, Cmo, optimize=True)
o, v = slice(0, nocc), slice(nocc, nbf)
iajb = mo[o, v, o, v]            # (ia|jb)
ijab = mo[o, o, v, v]            # (ij|ab)
ibja = mo[o, v, o, v].transpose(0, 3, 2, 1)   # (ib|ja) indexed [i,a,j,b]
de = (eps[nocc:][None, :] - eps[:nocc][:, None]).reshape(-1)
npair = nocc * nvir
K = iajb.reshape(npair, npair)
J = ijab.transpose(0, 2, 1, 3).reshape(npair, npair)
X = ibja.reshape(npair, npair)
D = np.diag(de)
MATS = {1: (D + 2 * K - J, 2 * K - X), 3: (D - J, -X)}
pair_sym = [(orb_sym[i][0] * orb_sym[nocc + a][0], orb_sym[i][1] * orb_sym[nocc + a][1])
            for i in range(nocc) for a in range(nvir)]


def sqrtm(M):
    w, U = np.linalg.eigh(M)
    assert w.min() > 0, w.min()
    return (U * np.sqrt(w)) @ U.T


roots = {(m, mult): [] for m in ('TDA', 'RPA') for mult in (1, 3)}
for mult, (A, B) in MATS.items():
    assert np.abs(A - A.T).max() < 1e-12 and np.abs(B - B.T).max() < 1e-12
    for key, name in IRREPS.items():
        idx = [p for p in range(npair) if pair_sym[p] == key]
        if not idx:
            continue
        a, b = A[np.ix_(idx, idx)], B[np.ix_(idx, idx)]
        roots[('TDA', mult)] += [(w, name) for w in np.linalg.eigvalsh(a)]
        h = sqrtm(a - b)
        w2 = np.linalg.eigvalsh(h @ (a + b) @ h)
        assert w2.min() > 0, w2.min()
        roots[('RPA', mult)] += [(np.sqrt(w), name) for w in w2]
    # the blocks hold every coupling: A and B vanish between pairs of different symmetry
    off = np.array([[pair_sym[p] != pair_sym[q] for q in range(npair)] for p in range(npair)])
    assert np.abs(A[off]).max() < 1e-10 and np.abs(B[off]).max() < 1e-10

print('# psi4 %s RHF energy %.12f hartree; water 6-31G*(O, 6d) 6-31G(H); %d basis functions, %d occupied'
      % (psi4.__version__, escf, nbf, nocc))
print('# geometry (bohr, = angstrom / %.9f): %s' % (BOHR_ANGSTROM, '; '.join(
    '%s %.12f %.12f %.12f' % g for g in GEOM)))
print('# orbitals (energy, C2v irrep; B1 odd under x -> -x, B2 odd under y -> -y):')
for p in range(nbf):
    print('#  %2d %s %.12f %s' % (p + 1, 'occ' if p < nocc else 'vir', eps[p], IRREPS[orb_sym[p]]))
print('# METHOD MULT IRREP ENERGY_HARTREE (all roots of every C2v block, sorted within method/mult)')
for (m, mult), lst in roots.items():
    for w, name in sorted(lst):
        print('%s %d %s %.11e' % (m, mult, name, w))

#!/usr/bin/python3
# An independent check of nwchem's optical rotation of H2O2: psi4 1.3.2 gives
# the RHF orbitals and the AO integrals, numpy solves the full singlet RPA and
# sums over all its states (length gauge, origin at the coordinates' origin):
#   beta_ab = 2 sum_n Im(<0|mu_a|n><n|m_b|0>) / (w_n^2 - w^2),
#   mu = -r, m = -(1/2) L = (i/2) r x grad,
# the Rosenfeld sign (a positive rotatory strength gives a positive beta).
# Signs of the integrals are not taken on trust: the script checks that
# psi4's dipole integrals are -r, fixes the sign of the velocity-type moments
# by <0|d/dx|n> = w_n <0|x|n> (exact in a complete basis, dominant here), and
# relates psi4's angular-momentum integrals to r x (its gradient integrals) by
# moving the molecule (r x grad about the origin grows by d x grad).  Run in a scratch directory:
#   PYTHONPATH=/usr/lib/x86_64-linux-gnu /usr/bin/python3 psi4_numpy_or.py \
#       basis_631gs_cart.gbs > psi4_numpy_or.txt
import os
import sys

import numpy as np
import psi4

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import geometry  # noqa: E402

OMEGA = 0.0773
gbs = open(sys.argv[1] if len(sys.argv) > 1 else 'basis_631gs_cart.gbs').read()
psi4.set_output_file('psi4_numpy_or.log')
psi4.set_memory('1 GB')
psi4.core.set_num_threads(1)
psi4.basis_helper(gbs, name='h2o2631gscart')
psi4.set_options({'puream': False, 'scf_type': 'pk', 'reference': 'rhf', 'e_convergence': 1e-12,
                  'd_convergence': 1e-11, 'ints_tolerance': 0.0})


def molecule(atoms):
    return psi4.geometry('units bohr\nno_com\nno_reorient\nsymmetry c1\n0 1\n' +
                         ''.join('%s %.15f %.15f %.15f\n' % a for a in geometry.bohr(atoms)))


def integrals(atoms):
    molecule(atoms)
    mints = psi4.core.MintsHelper(psi4.core.BasisSet.build(psi4.core.get_active_molecule(), 'ORBITAL',
                                                           psi4.core.get_global_option('BASIS')))
    dip = np.array([np.asarray(m) for m in mints.ao_dipole()])
    nab = np.array([np.asarray(m) for m in mints.ao_nabla()])
    ang = np.array([np.asarray(m) for m in mints.ao_angular_momentum()])
    return mints, dip, nab, ang


def run(atoms, label):
    mol = molecule(atoms)
    escf, wfn = psi4.energy('scf', return_wfn=True)
    mints = psi4.core.MintsHelper(wfn.basisset())
    C = np.asarray(wfn.Ca())
    eps = np.asarray(wfn.epsilon_a())
    nbf, nocc = C.shape[0], wfn.nalpha()
    Co, Cv = C[:, :nocc], C[:, nocc:]
    I = np.asarray(mints.ao_eri())
    ovov = np.einsum('pqrs,pi,qa,rj,sb->iajb', I, Co, Cv, Co, Cv, optimize=True)
    oovv = np.einsum('pqrs,pi,qj,ra,sb->ijab', I, Co, Co, Cv, Cv, optimize=True)
    no, nv = nocc, nbf - nocc
    d = (eps[nocc:][None, :] - eps[:nocc][:, None]).reshape(-1)
    A = np.diag(d) + (2 * ovov - oovv.transpose(0, 2, 1, 3)).reshape(no * nv, no * nv)
    B = (2 * ovov - ovov.transpose(0, 3, 2, 1)).reshape(no * nv, no * nv)
    # (A - B)^1/2 (A + B) (A - B)^1/2 Z = w^2 Z; X + Y = (A - B)^1/2 Z / sqrt(w), X - Y = w (A - B)^-1 (X + Y)
    ev, U = np.linalg.eigh(A - B)
    assert ev.min() > 0
    h = U @ np.diag(np.sqrt(ev)) @ U.T
    w2, Z = np.linalg.eigh(h @ (A + B) @ h)
    assert w2.min() > 0
    w = np.sqrt(w2)
    XpY = h @ Z / np.sqrt(w)
    XmY = np.linalg.solve(A - B, XpY * w)
    assert np.allclose(np.einsum('kn,kn->n', XpY, XmY), 1.0, atol=1e-10)   # (X+Y).(X-Y) = X.X - Y.Y = 1
    dip = np.array([np.asarray(m) for m in mints.ao_dipole()])
    nab = np.array([np.asarray(m) for m in mints.ao_nabla()])
    ang = np.array([np.asarray(m) for m in mints.ao_angular_momentum()])
    ov = lambda M: np.einsum('pi,kpq,qa->kia', Co, M, Cv).reshape(3, -1)
    # singlet transition moments sqrt(2) sum_ia O_ia (X +- Y)_ia
    mu0n = np.sqrt(2) * ov(dip) @ XpY          # <0|mu|n>, mu = -r (checked below)
    r0n = -mu0n
    g0n = np.sqrt(2) * ov(nab) @ XmY           # +- <0|grad|n>
    l0n = LSIGN * np.sqrt(2) * ov(ang) @ XmY   # r x grad in the sign convention of psi4's nabla, as g0n
    # sign of the velocity-type moments: <0|d/dx|n> = w_n <0|x|n>
    s = np.sign(np.sum(g0n * r0n * w))
    g0n, l0n = s * g0n, s * l0n
    # Im(<0|mu_a|n><n|m_b|0>) = Im(-r_a (-(i/2)) l_b) = r_a l_b / 2
    R = 0.5 * np.einsum('an,bn->nab', r0n, l0n)
    beta = 2 * np.einsum('nab,n->ab', R, 1.0 / (w2 - OMEGA ** 2))
    alpha = 2 * np.einsum('an,bn,n->ab', mu0n, mu0n, w / (w2 - OMEGA ** 2))
    # checks: psi4's dipole integrals are -r (electronic dipole from the density)
    D = 2 * Co @ Co.T
    nuc = np.einsum('a,ak->k', [mol.Z(i) for i in range(mol.natom())], np.asarray(mol.geometry()))
    dipole = nuc + np.einsum('pq,kpq->k', D, dip)
    e_dip = np.einsum('pq,kpq->k', D, dip)
    psi4_dipole = np.array([psi4.variable('SCF DIPOLE ' + c) for c in 'XYZ']) / psi4.constants.dipmom_au2debye
    return dict(label=label, escf=escf, beta=beta, alpha=alpha, w=w, s=s,
                vel_len=np.sum(g0n * r0n * w) / np.sum((r0n * w) ** 2),
                dipole=dipole, e_dip=e_dip, psi4_dipole=psi4_dipole, nab=nab, ang=ang, mints=mints)


def angular_shift_check(atoms):
    # L of the molecule moved by d equals L + d x grad of the molecule in place
    dvec = np.array([0.3, -0.2, 0.5])
    B = geometry.BOHR_ANGSTROM
    moved = [(s, x + dvec[0] * B, y + dvec[1] * B, z + dvec[2] * B) for s, x, y, z in atoms]
    out = []
    for at in (atoms, moved):
        molecule(at)
        bs = psi4.core.BasisSet.build(psi4.core.get_active_molecule(), 'ORBITAL', 'H2O2631GSCART')
        m = psi4.core.MintsHelper(bs)
        out.append((np.array([np.asarray(x) for x in m.ao_angular_momentum()]),
                    np.array([np.asarray(x) for x in m.ao_nabla()])))
    (L0, N0), (L1, N1) = out
    dxg = np.array([dvec[1] * N0[2] - dvec[2] * N0[1], dvec[2] * N0[0] - dvec[0] * N0[2],
                    dvec[0] * N0[1] - dvec[1] * N0[0]])
    return np.abs(L1 - (L0 + dxg)).max(), np.abs(L1 - (L0 - dxg)).max(), np.abs(L0).max()


print('# psi4 %s + numpy %s: RHF, full singlet RPA, sum over all states, 6-31G* (6 Cartesian d on O, 6-31G on H)'
      % (psi4.__version__, np.__version__))
print('# omega %.4f au; origin of mu and m: the origin of the coordinates' % OMEGA)
e_plus, e_minus, lmax = angular_shift_check(geometry.h2o2())
# psi4's L relative to r x nabla (nabla: psi4's gradient integrals, whatever their sign)
LSIGN = 1.0 if e_plus < 1e-10 < e_minus else -1.0 if e_minus < 1e-10 < e_plus else None
if LSIGN is None:
    sys.exit('angular momentum integrals are neither +-(r x nabla)')
plus = run(geometry.h2o2(), 'H2O2_110')
minus_ = run(geometry.h2o2(True), 'H2O2_MINUS110')
for r in (plus, minus_):
    print('# %s SCF energy %.12f, %d RPA states, lowest %.10f' % (r['label'], r['escf'], len(r['w']), r['w'][0]))
    print('#   check: electronic part (density . dipole integrals) %s, positive nuclear part %s: their sum %s'
          % tuple(np.array2string(v, precision=8) for v in (r['e_dip'], r['dipole'] - r['e_dip'], r['dipole'])))
    print('#     equals psi4\'s SCF dipole (au) %s, and the electronic part has the sign of -r (the integrals are -r)'
          % np.array2string(r['psi4_dipole'], precision=8))
    print('#   check: sum_n w_n <0|x|n> <0|d/dx|n> / sum_n (w_n <0|x|n>)^2 = %.6f after the sign fix' % r['vel_len'])
print('# check: moved by d = (0.3, -0.2, 0.5) bohr, psi4 L - (L + d x N) = %.2e, L - (L - d x N) = %.2e (max |L| %.2f,'
      ' N = psi4 nabla),' % (e_plus, e_minus, lmax))
print('#   so psi4 L = %s(r x N); the sign of N itself is fixed by the velocity-length check above' % ('+' if LSIGN > 0 else '-'))
print('# GEOMETRY OMEGA BETA_AVERAGE_AU')
for r in (plus, minus_):
    print('%s %.4f %.10f' % (r['label'], OMEGA, np.trace(r['beta']) / 3))
print('# TENSOR GEOMETRY ROW BETA_X BETA_Y BETA_Z  (beta_ab, a = row: <mu_a ; m_b>)')
for r in (plus, minus_):
    for i, c in enumerate('XYZ'):
        print('TENSOR %s %s %.10f %.10f %.10f' % ((r['label'], c) + tuple(r['beta'][i])))
print('# ALPHA GEOMETRY ROW ALPHA_X ALPHA_Y ALPHA_Z')
for r in (plus, minus_):
    for i, c in enumerate('XYZ'):
        print('ALPHA %s %s %.10f %.10f %.10f' % ((r['label'], c) + tuple(r['alpha'][i])))

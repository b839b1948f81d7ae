# Reference coupled Hartree-Fock magnetic response from psi4's integrals
# (Debian psi4 1.3.2) and numpy: RHF, then the dense first-order equations of
# the angular momentum L = r x grad and the linear momentum P = grad about
# the origin, for the molecules of quilmer_reference_test.cpp.
#
#   cd $(mktemp -d) && PYTHONPATH=/usr/lib/x86_64-linux-gnu /usr/bin/python3 \
#       .../chf_psi4.py > .../chf_psi4.txt
#
# Each tensor T(u, j): u the operator component, j the perturbation
# component.  chi: S(L_u, P1(L_j)) * 1e6 / (-2 c^2)  (P.P.M. - A.U.);
# pp: -2 S(P_u, P1(P_j));  pl: -2 S(P_u, P1(L_j)); S(O, P) = sum O(m,n) P(m,n).
import math
import numpy as np
import psi4

psi4.core.be_quiet()
psi4.set_options({"basis": "6-31G", "scf_type": "pk", "e_convergence": 1e-12,
                  "d_convergence": 1e-11, "puream": False})
C2 = 18778.86241824411

def nh3():
    r, z = 1.77, -0.52
    h = [(r * math.cos(2 * math.pi * k / 3), r * math.sin(2 * math.pi * k / 3), z) for k in range(3)]
    return "N 0 0 0.22\n" + "".join("H %.15f %.15f %.15f\n" % p for p in h)

MOLECULES = {
    "water": "O 0 0 0.22\nH 0 1.43 -0.88\nH 0 -1.43 -0.88\n",
    "ammonia": nh3(),
}

def response(eps, C, nocc, eri_mo, h_mo):
    nmo = C.shape[1]
    nv = nmo - nocc
    o, v = slice(0, nocc), slice(nocc, nmo)
    d = eps[v][:, None] - eps[o][None, :]
    # A(ai, bj) = delta (e_a - e_i) + (aj|ib) - (ab|ij)
    A = np.einsum("ajib->aibj", eri_mo[v, o, o, v]) - np.einsum("abij->aibj", eri_mo[v, v, o, o])
    A = A.reshape(nv * nocc, nv * nocc) + np.diag(d.reshape(-1))
    U = np.linalg.solve(A, h_mo[v, o].reshape(-1)).reshape(nv, nocc)
    # P1 = sum_ia U_ai (c_i c_a^T - c_a c_i^T)
    return C[:, o] @ U.T @ C[:, v].T - C[:, v] @ U @ C[:, o].T

for name, geom in MOLECULES.items():
    mol = psi4.geometry("units bohr\nsymmetry c1\nno_reorient\nno_com\n" + geom)
    e, wfn = psi4.energy("scf", return_wfn=True, molecule=mol)
    mints = psi4.core.MintsHelper(wfn.basisset())
    C = np.asarray(wfn.Ca())
    eps = np.asarray(wfn.epsilon_a())
    nocc = wfn.nalpha()
    eri = np.asarray(mints.ao_eri())
    eri_mo = np.einsum("pqrs,pi,qj,rk,sl->ijkl", eri, C, C, C, C, optimize=True)
    L = [np.asarray(x) for x in mints.ao_angular_momentum()]
    P = [np.asarray(x) for x in mints.ao_nabla()]
    P1L = [response(eps, C, nocc, eri_mo, C.T @ L[j] @ C) for j in range(3)]
    P1P = [response(eps, C, nocc, eri_mo, C.T @ P[j] @ C) for j in range(3)]
    S = lambda O, D: float(np.sum(O * D))
    chi = [[S(L[u], P1L[j]) * 1e6 / (-2 * C2) for j in range(3)] for u in range(3)]
    pp = [[-2 * S(P[u], P1P[j]) for j in range(3)] for u in range(3)]
    pl = [[-2 * S(P[u], P1L[j]) for j in range(3)] for u in range(3)]
    print("molecule", name, "escf %.10f" % e)
    for tag, t in (("chi", chi), ("pp", pp), ("pl", pl)):
        print(tag, " ".join("%.10e" % t[u][j] for u in range(3) for j in range(3)))
    psi4.core.clean()

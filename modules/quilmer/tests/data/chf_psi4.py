# Reference coupled Hartree-Fock magnetic response from psi4's integrals
# (Debian psi4 1.3.2) and numpy: RHF, then the dense first-order equations of
# the angular momentum L = r x grad and the linear momentum P = grad about
# the origin, for the molecules of quilmer_chain_test.cpp.
#
#   cd $(mktemp -d) && PYTHONPATH=/usr/lib/x86_64-linux-gnu /usr/bin/python3 \
#       .../chf_psi4.py > .../chf_psi4.txt
#
# Each tensor T(u, j): u the operator component, j the perturbation
# component.  chi: S(L_u, P1(L_j)) * 1e6 / (-2 c^2)  (P.P.M. - A.U.);
# pp: -2 S(P_u, P1(P_j));  pl: -2 S(P_u, P1(L_j)); S(O, P) = sum O(m,n) P(m,n).
#
# sigma k: the paramagnetic shielding of centre k (in the order of the
# geometry) in ppm, from the energy term (1/c^2) m_a B_b <0|L_k,a/r^3|psi1_b>
# of the vector potentials (1/2) B x r and m x r_k/r_k^3.  Its operator
# (r_k x grad)/r_k^3 is integrated on psi4's molecular grid; the same
# quadrature of r x grad reproduces psi4's angular momentum (which is
# -(r x grad)) and gives the L of the response.  P1 as in response() is
# minus the density of the first-order orbitals sum_a c_a <a|h|i>/(e_i - e_a),
# so sigma = +1e6/c^2 S((r_k x grad)/r_k^3, P1(r x grad)).
import math
import numpy as np
import psi4

psi4.core.be_quiet()
psi4.set_options({"basis": "6-31G", "scf_type": "pk", "e_convergence": 1e-12,
                  "d_convergence": 1e-11, "puream": False, "dft_spherical_points": 974,
                  "dft_radial_points": 200, "dft_basis_tolerance": 1e-20})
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

def quadrature(mol):
    """r x grad and, for every centre k, (r_k x grad)/r_k^3 on the grid of a
    DFT run of the same molecule and basis (only its grid is used)."""
    _, gw = psi4.energy("svwn", return_wfn=True, molecule=mol)
    V = gw.V_potential()
    bas = gw.basisset()
    nbf = bas.nbf()
    centres = [np.array([mol.x(a), mol.y(a), mol.z(a)]) for a in range(mol.natom())]
    pf = psi4.core.BasisFunctions(bas, max(V.get_block(k).npoints() for k in range(V.nblocks())), nbf)
    pf.set_deriv(1)
    L = np.zeros((3, nbf, nbf))
    B = np.zeros((len(centres), 3, nbf, nbf))
    for k in range(V.nblocks()):
        blk = V.get_block(k)
        n = blk.npoints()
        x, y, z, w = (np.asarray(v) for v in (blk.x(), blk.y(), blk.z(), blk.w()))
        idx = np.asarray(blk.functions_local_to_global())
        pf.compute_functions(blk)
        bv = pf.basis_values()
        phi = np.asarray(bv["PHI"])[:n, :len(idx)]
        g = [np.asarray(bv[t])[:n, :len(idx)] for t in ("PHI_X", "PHI_Y", "PHI_Z")]
        def rxg(u):
            return [u[1][:, None] * g[2] - u[2][:, None] * g[1], u[2][:, None] * g[0] - u[0][:, None] * g[2],
                    u[0][:, None] * g[1] - u[1][:, None] * g[0]]
        for a, t in enumerate(rxg((x, y, z))):
            L[a][np.ix_(idx, idx)] += (phi * w[:, None]).T @ t
        for c, R in enumerate(centres):
            u = (x - R[0], y - R[1], z - R[2])
            wu = w / (u[0] ** 2 + u[1] ** 2 + u[2] ** 2) ** 1.5
            for a, t in enumerate(rxg(u)):
                B[c][a][np.ix_(idx, idx)] += (phi * wu[:, None]).T @ t
    return L, B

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
    Lq, B = quadrature(mol)
    assert max(np.abs(Lq[a] + L[a]).max() for a in range(3)) < 1e-7
    P1Q = [response(eps, C, nocc, eri_mo, C.T @ Lq[j] @ C) for j in range(3)]
    sigma = [[[1e6 / C2 * S(B[k][u], P1Q[j]) for j in range(3)] for u in range(3)] for k in range(len(B))]
    print("molecule", name, "escf %.10f" % e)
    for tag, t in (("chi", chi), ("pp", pp), ("pl", pl)):
        print(tag, " ".join("%.10e" % t[u][j] for u in range(3) for j in range(3)))
    for k, t in enumerate(sigma):
        print("sigma", k + 1, " ".join("%.10e" % t[u][j] for u in range(3) for j in range(3)))
    psi4.core.clean()

# Offline generator of the psi4 fixtures (never run by the tests):
#   cd converters/korve/tests/data && PYTHONPATH=/usr/lib/x86_64-linux-gnu /usr/bin/python3 h2o_psi4.py
# psi4 1.3.2 (Debian).  Writes h2o_631gs.psi4.fchk and h2o_ccpvtz.psi4.fchk
# (RHF, Cartesian d and f) and h2o_<basis>.rho: psi4's own density at a few
# points, from its basis functions and its orbitals, not from the .fchk.
import psi4
import numpy as np

psi4.set_memory('500 MB')
psi4.core.set_output_file('h2o_psi4.out', False)
mol = psi4.geometry("""
0 1
O   0.000000   0.000000   0.117790
H   0.000000   0.755453  -0.471161
H   0.000000  -0.755453  -0.471161
symmetry c1
no_reorient
no_com
units angstrom
""")

points = np.array([
    [0.0, 0.0, 0.0],
    [0.1, -0.2, 0.3],
    [0.0, 1.2, -0.8],
    [0.5, 0.5, 0.5],
    [-0.7, 0.3, -1.1],
    [1.5, -1.0, 0.2],
    [0.0, 0.0, 2.0],
    [-2.0, 1.0, 1.5],
])

for tag, basis in (("631gs", "6-31G*"), ("ccpvtz", "cc-pVTZ")):
    psi4.core.clean()
    psi4.set_options({"basis": basis, "puream": False, "scf_type": "pk",
                      "e_convergence": 1e-12, "d_convergence": 1e-10})
    e, wfn = psi4.energy("scf", return_wfn=True)
    psi4.fchk(wfn, "h2o_%s.psi4.fchk" % tag)
    bas = wfn.basisset()
    ext = psi4.core.BasisExtents(bas, 1e-30)
    n = len(points)
    # Vectors filled element by element: psi4 1.3.2 crashes on from_array ones here.
    x, y, z, w = (psi4.core.Vector(n) for _ in range(4))
    for i, p in enumerate(points):
        x.set(i, p[0]); y.set(i, p[1]); z.set(i, p[2]); w.set(i, 1.0)
    block = psi4.core.BlockOPoints(x, y, z, w, ext)
    funcs = psi4.core.BasisFunctions(bas, n, bas.nbf())
    funcs.set_deriv(0)
    funcs.compute_functions(block)
    phi = np.array(funcs.basis_values()["PHI"])[:n, :]
    idx = list(block.functions_local_to_global())
    assert len(idx) == bas.nbf()
    Ca = np.array(wfn.Ca())[idx, :wfn.nalpha()]
    rho = 2.0 * np.sum((phi[:, :len(idx)] @ Ca) ** 2, axis=1)
    with open("h2o_%s.rho" % tag, "w") as f:
        f.write("# psi4 1.3.2 RHF/%s puream false, density at points (bohr); "
                "E = %.12f\n" % (basis, e))
        for p, r in zip(points, rho):
            f.write("%22.15e %22.15e %22.15e %24.16e\n" % (p[0], p[1], p[2], r))

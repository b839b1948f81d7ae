# Reference static dipole polarizabilities (coupled-perturbed RHF) from psi4
# (Debian psi4), for the molecules of brentax_chain_test.cpp: Cartesian
# 6-31G*, geometry in bohr as given, no reorientation, no shift.
#
#   cd $(mktemp -d) && /usr/bin/psi4 -o psi4.out .../alpha_psi4.py && cp alpha.txt .../alpha_psi4.txt
#
# Each line: molecule, the SCF energy, the nine elements xx xy xz yx ... zz.
import math
import psi4

def nh3():
    r, z = 1.77, -0.52
    h = [(r * math.cos(2 * math.pi * k / 3), r * math.sin(2 * math.pi * k / 3), z) for k in range(3)]
    return "N 0 0 0.22\n" + "".join("H %.15f %.15f %.15f\n" % p for p in h)

MOLECULES = {
    "water": "O 0 0 0.22\nH 0 1.43 -0.88\nH 0 -1.43 -0.88\n",
    "ammonia": nh3(),
}

psi4.set_options({"basis": "6-31G*", "scf_type": "pk", "puream": False, "e_convergence": 1e-12,
                  "d_convergence": 1e-10, "solver_convergence": 1e-10})
with open("alpha.txt", "w") as out:
    for name, geom in MOLECULES.items():
        mol = psi4.geometry("units bohr\nno_reorient\nno_com\nsymmetry c1\n" + geom)
        e, wfn = psi4.energy("scf", return_wfn=True, molecule=mol)
        psi4.properties("scf", properties=["dipole_polarizabilities"], molecule=mol)
        vals = []
        for a in "XYZ":
            for b in "XYZ":
                vals.append(psi4.core.variable("DIPOLE POLARIZABILITY " + a + b))
        out.write("%s %.10f %s\n" % (name, e, " ".join("%.12e" % v for v in vals)))
        psi4.core.clean()

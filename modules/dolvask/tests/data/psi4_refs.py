# Closed-shell SCF reference energies for the DOLVASK tests, computed with
# psi4 (Debian package psi4 1.3.2), from a scratch directory (psi4 leaves
# timer.dat in the working directory):
#   cd $(mktemp -d) && PYTHONPATH=/usr/lib/x86_64-linux-gnu /usr/bin/python3 \
#     /work/main/modules/dolvask/tests/data/psi4_refs.py > .../tests/data/psi4_refs.txt
# Geometries in bohr, Cartesian d functions (puream false), exact integrals
# (scf_type pk).  The same geometries and basis names stand in the tests.
import math
import psi4

psi4.set_output_file("/dev/null", False)
psi4.set_num_threads(1)
psi4.set_memory("1 GB")

c120, s120 = math.cos(2 * math.pi / 3), math.sin(2 * math.pi / 3)
MOLECULES = [
    ("h2_sto3g", "sto-3g", [("H", 0, 0, -0.7), ("H", 0, 0, 0.7)]),
    ("h2o_sto3g", "sto-3g", [("O", 0, -0.143225816552, 0), ("H", 1.638036840407, 1.136548822547, 0),
                             ("H", -1.638036840407, 1.136548822547, 0)]),
    ("ch4_sto3g", "sto-3g", [("C", 0, 0, 0)] + [("H", sx * 1.183771681898, sy * 1.183771681898,
                                                  sx * sy * 1.183771681898)
                                                 for sx, sy in ((1, 1), (-1, -1), (-1, 1), (1, -1))]),
    ("h2o_631gs", "6-31g*", [("O", 0, 0, -0.143225816552), ("H", 0, 1.638036840407, 1.136548822547),
                             ("H", 0, -1.638036840407, 1.136548822547)]),
    ("n2_631gs", "6-31g*", [("N", 0, 0, 1.035), ("N", 0, 0, -1.035)]),
    ("nh3_631gs", "6-31g*", [("N", 0, 0, 0.2), ("H", 1.77, 0, -0.52),
                             ("H", 1.77 * c120, 1.77 * s120, -0.52), ("H", 1.77 * c120, -1.77 * s120, -0.52)]),
]

for name, basis, atoms in MOLECULES:
    geom = "units bohr\nno_com\nno_reorient\n" + "\n".join(
        "%s %.15f %.15f %.15f" % (a, x, y, z) for a, x, y, z in atoms)
    psi4.core.clean()
    psi4.geometry(geom, name=name)
    psi4.set_options({"basis": basis, "scf_type": "pk", "puream": False, "reference": "rhf",
                      "e_convergence": 1e-12, "d_convergence": 1e-10})
    print("%-10s %-7s %.12f" % (name, basis, psi4.energy("scf")))

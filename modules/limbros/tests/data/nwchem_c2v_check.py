#!/usr/bin/python3
# Checks the C2v representation the numpy solver gives each of the lowest 14
# roots against nwchem's symmetry runs (CIS singlets, TDHF triplets), nwchem's
# b1 and b2 swapped (its molecule lies in the xz plane).
# Usage: nwchem_c2v_check.py psi4_numpy_roots.txt DIR > nwchem_c2v_check.txt
import os
import re
import sys

SWAP = {'a1': 'A1', 'a2': 'A2', 'b1': 'B2', 'b2': 'B1'}
ref = {}
for line in open(sys.argv[1]):
    if not line.startswith('#'):
        f = line.split()
        ref.setdefault((f[0], int(f[1])), []).append((float(f[3]), f[2]))
bad = 0
worst = 0.0
print('# METHOD MULT numpy-irrep numpy-energy nwchem-irrep(swapped) nwchem-energy |diff|')
for method, mult, name in (('TDA', 1, 'water_tda_1_sym.out'), ('RPA', 3, 'water_rpa_3_sym.out')):
    rows = re.findall(r'^\s*Root\s+\d+\s+\w+\s+(\w+)\s+(-?\d+\.\d+)\s+a\.u\.',
                      open(os.path.join(sys.argv[2], name)).read(), re.M)
    assert len(rows) == 14, name
    for (e, irr), (nirr, ne) in zip(sorted(ref[(method, mult)])[:14], rows):
        d = abs(e - float(ne))
        worst = max(worst, d)
        ok = SWAP[nirr] == irr
        bad += not ok
        print('%s %d %s %.11e %s %s %.1e%s' % (method, mult, irr, e, SWAP[nirr], ne, d, '' if ok else ' MISMATCH'))
print('# %d mismatches; max |diff| %.1e hartree' % (bad, worst))
sys.exit(1 if bad or worst > 1e-6 else 0)

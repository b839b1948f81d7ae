#!/usr/bin/python3
# Writes the nwchem 7.0.2 input of water's HF frequency-dependent
# polarizability at omega = 0.1: the deck of ../nwchem_inputs.py (6-31G*
# with six Cartesian d on O, 6-31G on H, geometry in bohr, symmetry off, no
# recentring) with `response 1 0.1`.  Usage: nwchem_input.py DIR
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import geometry  # noqa: E402
import nwchem_inputs  # noqa: E402

if __name__ == '__main__':
    out = sys.argv[1] if len(sys.argv) > 1 else '.'
    with open(os.path.join(out, 'water_alpha.nw'), 'w') as f:
        f.write(nwchem_inputs.deck('water_alpha', 'water, 6-31G*(6d), HF polarizability at 0.1',
                                   geometry.WATER, '', '  response 1 0.1\n'))

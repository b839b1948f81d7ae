#!/usr/bin/python3
# Writes the TESKARO decks of the reference geometries (bohr, the digits of
# the nwchem inputs) and a DOLVASK deck for each.  H2O2 and its mirror image
# in C1 (all four centres) and in C2 (the axis is z; O2 and H2 are the
# images of O1 and H1, in nwchem's order); HF in C1.  Water is the example
# deck examples/water/teskaro.in itself.  Usage: teskaro_decks.py DIR
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import geometry  # noqa: E402

BASIS = {'O': 'POPLE 6-31G*', 'F': 'POPLE 6-31G*', 'H': 'POPLE 6-31G'}


def deck(title, group, atoms, names, unique):
    lines = [title, '', group]
    for (s, x, y, z), name in zip(geometry.bohr(atoms), names):
        if name in unique:
            lines += ['%s %.15f %.15f %.15f' % (name, x, y, z), BASIS[s]]
    return '\n'.join(lines) + '\n\n'


DECKS = [
    ('h2o2_c1', 'H2O2, DIHEDRAL 110, C1, 6-31G* ON O AND 6-31G ON H, BOHR', 'C1',
     geometry.h2o2(), ['O1', 'O2', 'H1', 'H2'], ['O1', 'O2', 'H1', 'H2'], 9),
    ('h2o2_c2', 'H2O2, DIHEDRAL 110, C2, 6-31G* ON O AND 6-31G ON H, BOHR', 'C2',
     geometry.h2o2(), ['O1', 'O2', 'H1', 'H2'], ['O1', 'H1'], 9),
    ('h2o2_mirror_c1', 'H2O2, DIHEDRAL -110, C1, 6-31G* ON O AND 6-31G ON H, BOHR', 'C1',
     geometry.h2o2(True), ['O1', 'O2', 'H1', 'H2'], ['O1', 'O2', 'H1', 'H2'], 9),
    ('h2o2_mirror_c2', 'H2O2, DIHEDRAL -110, C2, 6-31G* ON O AND 6-31G ON H, BOHR', 'C2',
     geometry.h2o2(True), ['O1', 'O2', 'H1', 'H2'], ['O1', 'H1'], 9),
    ('hf_c1', 'HF, 0.917 ANGSTROM, C1, 6-31G* ON F AND 6-31G ON H, BOHR', 'C1',
     geometry.HF, ['F1', 'H1'], ['F1', 'H1'], 5),
]

if __name__ == '__main__':
    out = sys.argv[1] if len(sys.argv) > 1 else '.'
    for name, title, group, atoms, names, unique, nocc in DECKS:
        with open(os.path.join(out, name + '.teskaro.in'), 'w') as f:
            f.write(deck(title, group, atoms, names, unique))
        with open(os.path.join(out, name + '.dolvask.in'), 'w') as f:
            f.write('%s, CLOSED-SHELL SCF\nCONVERGENZA 1.0E-9 EOSCISTOP 300 ITMAX 300 DIIS\n\n%d\n'
                    % (title.split(',')[0], nocc))

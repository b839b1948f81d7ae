#!/usr/bin/python3
# Writes the nwchem 7.0.2 inputs: the optical rotation of H2O2 and of its
# mirror image (HF linear response at omega = 0.0773), and the spin-spin
# couplings of HF and water.  6-31G* with six Cartesian d on O and F, 6-31G
# on H (numbers of the shared basis data), geometry in bohr, symmetry off,
# no recentring.  Usage: nwchem_inputs.py DIR
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import geometry  # noqa: E402

SHELLS = {
    'O': '''O S
   5484.6717000              0.0018311
    825.2349500              0.0139501
    188.0469600              0.0684451
     52.9645000              0.2327143
     16.8975700              0.4701930
      5.7996353              0.3585209
O SP
     15.5396160             -0.1107775              0.0708743
      3.5999336             -0.1480263              0.3397528
      1.0137618              1.1307670              0.7271586
O SP
      0.2700058              1.0000000              1.0000000
O D
      0.8000000              1.0000000
''',
    'F': '''F S
   7001.7130900              0.0018196169
   1051.3660900              0.0139160796
    239.2856900              0.0684053245
     67.3974453              0.233185760
     21.5199573              0.471267439
      7.40310130             0.356618546
F SP
     20.8479528             -0.108506975            0.0716287243
      4.80830834            -0.146451658            0.3459121030
      1.34406986             1.128688580            0.7224699570
F SP
      0.358151393            1.0000000              1.0000000
F D
      0.8000000              1.0000000
''',
    'H': '''H S
     18.7311370              0.03349460
      2.8253937              0.23472695
      0.6401217              0.81375733
H S
      0.1612778              1.0000000
''',
}


def deck(name, title, atoms, dft_extra, prop):
    geom = ''.join('  %s %.15f %.15f %.15f\n' % a for a in geometry.bohr(atoms))
    elements = []
    for a in atoms:
        if a[0] not in elements:
            elements.append(a[0])
    basis = 'basis cartesian\n' + ''.join(SHELLS[e] for e in elements) + 'end\n'
    return '''start %s
title "%s"
echo
geometry units bohr noautoz nocenter noautosym
  symmetry c1
%send
%s
dft
  xc hfexch 1.0
%s  convergence energy 1e-11 density 1e-10
  iterations 200
end
set cphf:thresh 1e-10
property
%send
task dft property
''' % (name, title, geom, basis, dft_extra, prop)


RUNS = [
    ('h2o2_or', 'H2O2 dihedral 110, 6-31G*(6d), HF optical rotation at 0.0773',
     geometry.h2o2(), '', '  response 1 0.0773\n'),
    ('h2o2_mirror_or', 'H2O2 dihedral -110 (x -> -x), 6-31G*(6d), HF optical rotation at 0.0773',
     geometry.h2o2(True), '', '  response 1 0.0773\n'),
    # the same molecule moved by 1 bohr along z (the C2 axis) and along x:
    # only shows which origin nwchem takes (that of the coordinates)
    ('h2o2_or_shift_z1', 'H2O2 dihedral 110 moved by +1 bohr in z, HF optical rotation at 0.0773',
     [(s, x, y, z + geometry.BOHR_ANGSTROM) for s, x, y, z in geometry.h2o2()], '', '  response 1 0.0773\n'),
    ('h2o2_or_shift_x1', 'H2O2 dihedral 110 moved by +1 bohr in x, HF optical rotation at 0.0773',
     [(s, x + geometry.BOHR_ANGSTROM, y, z) for s, x, y, z in geometry.h2o2()], '', '  response 1 0.0773\n'),
    ('hf_spinspin', 'HF 0.917 A, 6-31G*(6d), HF spin-spin couplings',
     geometry.HF, '  odft\n  mult 1\n', '  spinspin\n'),
    ('water_spinspin', 'water, 6-31G*(6d), HF spin-spin couplings',
     geometry.WATER, '  odft\n  mult 1\n', '  spinspin\n'),
]

if __name__ == '__main__':
    out = sys.argv[1] if len(sys.argv) > 1 else '.'
    for name, title, atoms, extra, prop in RUNS:
        with open(os.path.join(out, name + '.nw'), 'w') as f:
            f.write(deck(name, title, atoms, extra, prop))

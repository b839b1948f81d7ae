#!/usr/bin/python3
# Writes the four nwchem 7.0.2 inputs (CIS and TDHF, singlets and triplets)
# for water with 6-31G* on O (six Cartesian d) and 6-31G on H, the geometry
# in bohr converted with the suite's factor, symmetry off.  Two more inputs
# (*_sym.nw: CIS singlets, TDHF triplets) let nwchem find C2v, only to check
# the representation of each root (nwchem puts the molecule in the xz plane,
# so its b1 and b2 are swapped).  Usage: nwchem_inputs.py DIR
import os
import sys

BOHR_ANGSTROM = 0.529177249
ANG = [('O', 0.0, 0.0, 0.1173), ('H', 0.0, 0.7572, -0.4692), ('H', 0.0, -0.7572, -0.4692)]

BASIS = '''basis cartesian
O S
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
H S
     18.7311370              0.03349460
      2.8253937              0.23472695
      0.6401217              0.81375733
H S
      0.1612778              1.0000000
end
'''

out = sys.argv[1] if len(sys.argv) > 1 else '.'
geom = ''.join('  %s %.15f %.15f %.15f\n' % (s, x / BOHR_ANGSTROM, y / BOHR_ANGSTROM, z / BOHR_ANGSTROM)
               for s, x, y, z in ANG)
for method, kw in (('tda', 'cis'), ('rpa', 'rpa')):
    for mult, spin in ((1, 'singlet\n  notriplet'), (3, 'nosinglet\n  triplet')):
        for sym in (False, True):
            if sym and (method, mult) not in (('tda', 1), ('rpa', 3)):
                continue
            name = 'water_%s_%d%s' % (method, mult, '_sym' if sym else '')
            with open(os.path.join(out, name + '.nw'), 'w') as f:
                f.write('''start %s
title "water 6-31G*(6d) %s %s"
echo
geometry units bohr noautoz nocenter%s
%send
%s
dft
  xc HFexch 1.0
  convergence energy 1e-11 density 1e-10
  iterations 200
end
tddft
  %s
  %s
  nroots 14
  thresh 1e-9
end
task tddft energy
''' % (name, kw, 'singlet' if mult == 1 else 'triplet',
       '' if sym else ' noautosym\n  symmetry c1', geom, BASIS, kw, spin))

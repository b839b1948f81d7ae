#!/usr/bin/python3
# Reads water_alpha.out and writes alpha.txt: the polarizability tensor as
# nwchem prints it.  Stops if the run did not finish or the CPHF residual is
# above 1e-10.  Usage: nwchem_collect.py DIR (the folder of the .out)
import os
import re
import sys

d = sys.argv[1] if len(sys.argv) > 1 else '.'
NUM = r'(-?\d*\.\d+)'
with open(os.path.join(d, 'water_alpha.out')) as f:
    t = f.read()
if 'Total times' not in t:
    sys.exit('water_alpha: nwchem did not finish')
energy = re.findall(r'Total DFT energy =\s+' + NUM, t)
if len(energy) != 1:
    sys.exit('water_alpha: no single DFT energy')
res = re.findall(r'^\s+\d+\s+\d+\s+(\S+)\s+\S+\s*$',
                 t.split('Iterative solution of linear equations')[1].split('Electric Dipole Response Matrix')[0], re.M)
if float(res[-1].replace('D', 'E')) > 1e-10:
    sys.exit('water_alpha: CPHF residual above 1e-10')
a = re.search(r'DFT Linear Response polarizability / au\s+Frequency  =\s+%s / au.*?-+\n X\s+%s\s+%s\s+%s\n'
              r' Y\s+%s\s+%s\s+%s\n Z\s+%s\s+%s\s+%s' % ((NUM,) * 10), t, re.S)
if not a:
    sys.exit('water_alpha: no polarizability')
g = a.groups()
with open(os.path.join(d, 'alpha.txt'), 'w') as out:
    out.write('# nwchem 7.0.2, HF (dft, xc hfexch) linear response, water of examples/water, 6-31G* (6 Cartesian d on O,\n'
              '# 6-31G on H), geometry in bohr as given (nocenter, noautosym: the frame of the suite\'s water deck)\n'
              '# OMEGA %s   ENERGY %s   CPHF residual %s\n' % (g[0], energy[0], res[-1]))
    out.write('# ROW ALPHA_X ALPHA_Y ALPHA_Z   ("DFT Linear Response polarizability / au", 7 decimals)\n')
    for i, r in enumerate('XYZ'):
        out.write('%s %s %s %s\n' % (r, g[1 + 3 * i], g[2 + 3 * i], g[3 + 3 * i]))

#!/usr/bin/python3
# Collects the numbers printed by the nwchem runs into optical_rotation.txt
# and spinspin.txt.  Usage: nwchem_collect.py DIR (the folder of the *.out)
import os
import re
import sys

d = sys.argv[1] if len(sys.argv) > 1 else '.'
NUM = r'(-?\d*\.\d+)'

def text(name):
    with open(os.path.join(d, name + '.out')) as f:
        return f.read()

def check_done(t, name):
    if 'Total times' not in t:
        sys.exit(name + ': nwchem did not finish')
    if len(re.findall(r'Total DFT energy', t)) != 1:
        sys.exit(name + ': no single DFT energy')

OR_RUNS = [('h2o2_or', 'H2O2_110'), ('h2o2_mirror_or', 'H2O2_MINUS110'),
           ('h2o2_or_shift_z1', 'H2O2_110_SHIFT_Z1'), ('h2o2_or_shift_x1', 'H2O2_110_SHIFT_X1')]
with open(os.path.join(d, 'optical_rotation.txt'), 'w') as out:
    out.write('''# nwchem 7.0.2, HF (dft, xc hfexch) linear response, 6-31G* (6 Cartesian d on O, 6-31G on H)
# origin of the operators: the origin of the coordinates (the O-O midpoint for H2O2_110)
# GEOMETRY OMEGA BETA_AVERAGE_AU   (nwchem "Optical rotation tensor Beta", "average:", 5 decimals)
''')
    tensors, alphas, energies = [], [], []
    for run, geo in OR_RUNS:
        t = text(run)
        check_done(t, run)
        energies.append((geo, re.search(r'Total DFT energy =\s+' + NUM, t).group(1)))
        m = re.search(r'Optical rotation tensor Beta\s+1\s+2\s+3\s+'
                      r'1\s+%s\s+%s\s+%s\s+2\s+%s\s+%s\s+%s\s+3\s+%s\s+%s\s+%s\s+-+\s+average:\s+%s \+ I\s+%s'
                      % ((NUM,) * 11), t)
        if not m:
            sys.exit(run + ': no optical rotation tensor')
        g = m.groups()
        omega = re.search(r'Frequency  =\s+' + NUM + ' / au', t).group(1)
        conv = re.findall(r'^\s+\d+\s+\d+\s+(\S+)\s+\S+\s*$', t.split('Iterative solution of linear equations')[1]
                          .split('Electric Dipole Response Matrix')[0], re.M)
        if float(conv[-1].replace('D', 'E')) > 1e-10:
            sys.exit(run + ': CPKS residual above 1e-10')
        out.write('%s %s %s\n' % (geo, omega.rstrip('0'), g[9]))
        tensors.append((geo, g[:9]))
        a = re.search(r'DFT Linear Response polarizability / au.*?-+\n X\s+%s\s+%s\s+%s\n Y\s+%s\s+%s\s+%s\n Z\s+%s\s+%s\s+%s'
                      % ((NUM,) * 9), t, re.S)
        alphas.append((geo, a.groups()))
    out.write('# TENSOR GEOMETRY ROW BETA_X BETA_Y BETA_Z   (the tensor as nwchem prints it, row a = 1, 2, 3 = x, y, z,\n'
              '#   4 decimals; its trace / 3 is the average above)\n')
    for geo, g in tensors:
        for i, r in enumerate('XYZ'):
            out.write('TENSOR %s %s %s %s %s\n' % (geo, r, g[3 * i], g[3 * i + 1], g[3 * i + 2]))
    out.write('# ALPHA GEOMETRY ROW ALPHA_X ALPHA_Y ALPHA_Z   (nwchem "DFT Linear Response polarizability / au" at the same omega)\n')
    for geo, g in alphas:
        for i, r in enumerate('XYZ'):
            out.write('ALPHA %s %s %s %s %s\n' % (geo, r, g[3 * i], g[3 * i + 1], g[3 * i + 2]))
    out.write('# ENERGY GEOMETRY SCF_ENERGY_HARTREE\n')
    for geo, e in energies:
        out.write('ENERGY %s %s\n' % (geo, e))

# centre names as the suite's geometry gives them (input order of nwchem)
SS_RUNS = [('hf_spinspin', 'HF', ['F1', 'H1']), ('water_spinspin', 'H2O', ['O1', 'H1', 'H2'])]
TERMS = ['Fermi Contact \(FC\) Term', 'Spin-Dipole   \(SD\) Term', 'FC - SD  Cross Term',
         'Paramagnetic Spin-Orbit Term', 'Diamagnetic Spin-Orbit Term']
with open(os.path.join(d, 'spinspin.txt'), 'w') as out:
    out.write('''# nwchem 7.0.2, HF (dft, xc hfexch, odft, mult 1) spin-spin couplings, 6-31G* (6 Cartesian d on O/F, 6-31G on H)
# isotropic values in Hz, 4 decimals as nwchem prints them, every pair in the order nwchem prints it
# (both orders of each pair); electron g factor 2.0023 in nwchem; isotopes 1H, 17O, 19F (NUCLEI lines)
# MOLECULE ATOM1 ATOM2 FC_HZ SD_HZ FCSD_HZ PSO_HZ DSO_HZ
''')
    extra = []
    for run, mol, names in SS_RUNS:
        t = text(run)
        check_done(t, run)
        for c in re.findall(r'iter\s+nsub\s+residual\s+time\s+-+\s+-+\s+-+\s+-+\n((?:\s+\d+\s+\d+\s+\S+\s+\S+\n)+)', t):
            if float(c.split('\n')[-2].split()[2].replace('D', 'E')) > 1e-10:
                sys.exit(run + ': CPHF residual above 1e-10')
        blocks = re.split(r'-{49}\n\s+Atom\s+', t)[1:]
        if not blocks:
            sys.exit(run + ': no couplings')
        for b in blocks:
            m = re.match(r'(\d+):\s+(\d+)-(\w+)\s+and Atom\s+(\d+):\s+(\d+)-(\w+)\s*\n\s*\n\s*Respective Nuclear g-factors:\s*(\S+) & (\S+)', b)
            i, j = int(m.group(1)), int(m.group(4))
            vals = []
            for term in TERMS:
                v = re.search(term + r' \(Hz\):\n(?:.*\n){3}\s+Isotropic =\s+' + NUM, b)
                vals.append(v.group(1) if v else 'NA')
            total = re.search(r'Isotropic Spin-Spin Coupling =\s+' + NUM + ' Hz', b).group(1)
            out.write('%s %s %s %s\n' % (mol, names[i - 1], names[j - 1], ' '.join(vals)))
            extra.append('NUCLEI %s %s %s %s-%s %s-%s %s %s %s' % (
                mol, names[i - 1], names[j - 1], m.group(2), m.group(3), m.group(5), m.group(6),
                m.group(7), m.group(8), total))
    out.write('# NUCLEI MOLECULE ATOM1 ATOM2 ISOTOPE1 ISOTOPE2 G1 G2 J_TOTAL_HZ  (nwchem\'s isotopes, nuclear g factors and total J)\n')
    out.write('\n'.join(extra) + '\n')

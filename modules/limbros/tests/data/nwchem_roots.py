#!/usr/bin/python3
# Collects the roots of the four nwchem outputs into "METHOD MULT ENERGY_HARTREE"
# lines (TDA from cis, RPA from rpa).  Usage: nwchem_roots.py DIR > nwchem_roots.txt
import os
import re
import sys

d = sys.argv[1] if len(sys.argv) > 1 else '.'
root = re.compile(r'^\s*Root\s+(\d+)\s+(singlet|triplet)\s+\S+\s+(-?\d+\.\d+)\s+a\.u\.')
ver = None
lines = []
ref = None
for method in ('tda', 'rpa'):
    for mult in (1, 3):
        name = 'water_%s_%d.out' % (method, mult)
        text = open(os.path.join(d, name)).read()
        assert 'Convergence criterion met' in text, name
        m = re.search(r'\(NWChem\)\s+(\S+)', text)
        ver = ver or (m.group(1) if m else '?')
        e = float(re.search(r'Total DFT energy =\s+(-?\d+\.\d+)', text).group(1))
        ref = ref or e
        got = []
        for line in text.splitlines():
            r = root.match(line)
            if r:
                assert r.group(2) == ('singlet' if mult == 1 else 'triplet'), line
                got.append(float(r.group(3)))
        assert len(got) == 14, (name, len(got))
        lines += ['%s %d %.9f' % (method.upper(), mult, w) for w in sorted(got)]
print('# nwchem %s tddft over dft xc HFexch 1.0 (RHF energy %.12f hartree); TDA = cis, RPA = rpa; '
      '14 roots each, energies as printed (9 decimals)' % (ver, ref))
print('# METHOD MULT ENERGY_HARTREE')
print('\n'.join(lines))

#!/usr/bin/python3
# Largest difference between the numpy (psi4) and the nwchem roots, per method
# and multiplicity, over the lowest N (default 10; nwchem has 14).
# Usage: compare.py psi4_numpy_roots.txt nwchem_roots.txt [N]
import sys

def read(path, ecol):
    r = {}
    for line in open(path):
        if line.startswith('#') or not line.strip():
            continue
        f = line.split()
        r.setdefault((f[0], int(f[1])), []).append(float(f[ecol]))
    return {k: sorted(v) for k, v in r.items()}

a = read(sys.argv[1], 3)
b = read(sys.argv[2], 2)
n = int(sys.argv[3]) if len(sys.argv) > 3 else 10
worst = 0.0
for key in sorted(b):
    d = max(abs(x - y) for x, y in zip(a[key][:n], b[key][:n]))
    worst = max(worst, d)
    print('%s %d lowest %d: max |diff| %.3e hartree' % (key[0], key[1], n, d))
print('overall max |diff| %.3e hartree' % worst)
sys.exit(0 if worst < 1e-6 else 1)

#!/bin/bash
# Remakes every reference file of this folder in a scratch directory and
# copies the results back.  Needs Debian's psi4, nwchem and python3-numpy.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
cd "$tmp"
cp "$here/basis_631gs_cart.gbs" .
PYTHONPATH=/usr/lib/x86_64-linux-gnu /usr/bin/python3 "$here/psi4_numpy_roots.py" basis_631gs_cart.gbs > psi4_numpy_roots.txt
/usr/bin/python3 "$here/nwchem_inputs.py" .
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMP_NUM_THREADS=1
for f in water_tda_1 water_tda_3 water_rpa_1 water_rpa_3 water_tda_1_sym water_rpa_3_sym; do
  nwchem $f.nw > $f.out 2>&1
done
/usr/bin/python3 "$here/nwchem_roots.py" . > nwchem_roots.txt
/usr/bin/python3 "$here/compare.py" psi4_numpy_roots.txt nwchem_roots.txt > compare.txt
/usr/bin/python3 "$here/nwchem_c2v_check.py" psi4_numpy_roots.txt . > nwchem_c2v_check.txt
mkdir -p "$here/nwchem"
cp psi4_numpy_roots.txt nwchem_roots.txt compare.txt nwchem_c2v_check.txt "$here/"
cp water_*.nw water_*.out "$here/nwchem/"
cp psi4_numpy_roots.log "$here/psi4_numpy_roots.log"
echo "made in $tmp"

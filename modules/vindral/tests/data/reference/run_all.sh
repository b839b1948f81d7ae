#!/bin/bash
# Remakes every reference file of this folder in a scratch directory and
# copies the results back.  Needs Debian's nwchem (7.0.2), psi4 (1.3.2) and
# python3-numpy; neither program is run by any test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
cd "$tmp"
/usr/bin/python3 "$here/nwchem_inputs.py" .
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMP_NUM_THREADS=1
for f in h2o2_or h2o2_mirror_or h2o2_or_shift_z1 h2o2_or_shift_x1 hf_spinspin water_spinspin; do
  nwchem $f.nw > $f.out 2>&1
done
/usr/bin/python3 "$here/nwchem_collect.py" .
/usr/bin/python3 "$here/geometry.py" > geometry.txt
cp "$here/basis_631gs_cart.gbs" .
PYTHONPATH=/usr/lib/x86_64-linux-gnu /usr/bin/python3 "$here/psi4_numpy_or.py" basis_631gs_cart.gbs > psi4_numpy_or.txt
mkdir -p decks
/usr/bin/python3 "$here/teskaro_decks.py" decks
mkdir -p "$here/nwchem" "$here/decks"
cp optical_rotation.txt spinspin.txt geometry.txt psi4_numpy_or.txt psi4_numpy_or.log "$here/"
cp ./*.nw ./*.out "$here/nwchem/"
cp decks/* "$here/decks/"
echo "made in $tmp"

#!/bin/bash
# Remakes water_alpha.nw, water_alpha.out and alpha.txt in a scratch
# directory and copies them back.  Needs Debian's nwchem (7.0.2); no test
# runs it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
cd "$tmp"
/usr/bin/python3 "$here/nwchem_input.py" .
OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMP_NUM_THREADS=1 nwchem water_alpha.nw > water_alpha.out 2>&1
/usr/bin/python3 "$here/nwchem_collect.py" .
cp water_alpha.nw water_alpha.out alpha.txt "$here/"
echo "made in $tmp"

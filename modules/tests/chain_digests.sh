#!/bin/sh
# Digests of the chain files of failed_run_test.cpp (NormalRunsWriteTheSameBytes):
#   chain_digests.sh BIN_DIR TESKARO_DECK
# The TESKARO deck is teskaro_deck() of the h2o_631gs.fchk fixture in axes
# (1, -2, 3), as the test makes it; the other decks are the test's.
set -e
bin=$1
deck=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$bin/TESKARO" < "$deck" > teskaro.out
printf 'ACQUA\n\n5\n' | "$bin/DOLVASK" > dolvask.out
printf "ACQUA\n\nMOMENTO-ANGOLARE SALVA\nMOMENTO-LINEARE SALVA\nRXL SALVA\nRL SALVA\nG SALVA\nRP SALVA\nCAMPO-MAGNETICO SALVA TUTTI\nRM SALVA TUTTI\nSUSCETTIVITA'-DIAMAGNETICA\n\n" |
  "$bin/PORMELD" > pormeld.out
printf 'ACQUA\nCONVERGENZA 1.0E-8 ITMAX 200\n\n' | "$bin/QUILMER" > quilmer.out
python3 - fort.3 fort.4 fort.11 fort.20 fort.23 fort.28 <<'PY'
import sys
for f in sys.argv[1:]:
    h = 14695981039346656037  # FNV-1a, 64 bits
    for b in open(f, 'rb').read():
        h = ((h ^ b) * 1099511628211) & 0xFFFFFFFFFFFFFFFF
    print(f, '0x%016x' % h)
PY

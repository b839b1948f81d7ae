#!/usr/bin/env bash
# Writes the seed corpora of the fuzz targets from the test fixtures and from
# the unit files of a short module chain on the water example:
#
#   fuzz/make_seeds.sh BIN OUT     BIN: the built programs; OUT: one folder
#                                  per target (made afresh)
#
# Multi-file inputs are packed as the harnesses read them (fuzz_support.h):
# leading numbers, then parts of a 4-byte little-endian length and the bytes,
# the last part without a length.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
bin=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)
targets=(wfx fchk teskaro_deck molsym loader reafil opfile intfile mofile selection norvath)
for t in "${targets[@]}"; do rm -rf "${out:?}/$t"; mkdir -p "$out/$t"; done

work=$(mktemp -d "${TMPDIR:-/tmp}/karvo-seeds.XXXXXX")
trap 'rm -rf "$work"' EXIT

# n little-endian bytes of v
le() {
  local v=$1 n=$2 i
  for ((i = 0; i < n; i++)); do printf "\\x$(printf %02x $(((v >> (8 * i)) & 255)))"; done
}
part() { le "$(stat -c %s "$1")" 4; cat "$1"; }
# NBASIS from the header record of a molecule file
nbasis_of() { od -An -t d4 -j 16 -N 4 "$1" | tr -d ' '; }

# --- .wfx files and checkpoints as the tests have them ---
cp "$root"/converters/skarvelin/tests/data/*.wfx "$out/wfx/"
for f in "$root"/modules/dolvask/tests/data/*.fchk; do
  nbf=$(awk '/^Number of basis functions/ {print $NF; exit}' "$f")
  nmo=$(awk '/^Alpha Orbital Energies/ {print $NF; exit}' "$f")
  { le "$nbf" 2; le "$nmo" 2; cat "$f"; } > "$out/fchk/$(basename "$f")"
done

# --- TESKARO decks: the examples and a few of other groups and basis forms ---
for d in "$root"/examples/*/; do
  if [ -f "$d/teskaro.in" ]; then cp "$d/teskaro.in" "$out/teskaro_deck/$(basename "$d").in"; fi
done
deck() { printf '%b' "$2" > "$out/teskaro_deck/$1.in"; }
deck c1_options 'PROVA\nNOINT NOBSSORT ANGSTR\nEPSINP 1E-4 CUTOFF 1E-12\n\nC1\nH1 0 0 0\nSADLEJ\nH2 0 0 3\nPOPLE 4-31G\nH3 0 0 6\nPOPLE 6-31G\n'
deck c2v_explicit 'PROVA\nNOINT\n\nC2V\nH1 0 1.4 -0.9\nS 2\n1.0 0.5\n0.2 0.5\nH3 0 -1.4 -0.9\nS 1\n0.3\nPOPLE 6-31G\nP 2 POLARIZZA\n0.7\n0.2\nO1 0 0 0\nS 1\n1\n'
deck d2h_ethylene 'ETILENE\nNOINT CARATTERI STAMPASAO\n\nD2H\nC1 0 0 1.26\nPOPLE 6-31G*\nH1 0 1.74 2.33\nPOPLE STO-3G POLARIZZA\n'
deck c3v_ammonia 'AMMONIACA\nNOINT BIFILES 2\n\nC3V\nN1 0 0 0.1\nPOPLE 6-31G*\nH1 1.77 0 -0.48\nPOPLE 6-31G\n'
deck td_methane 'METANO\nNOINT\n\nTD\nC1 0 0 0\nPOPLE 6-31G*\nH1 1.18 1.18 1.18\nPOPLE 6-31G\n'
deck d6h_fbvand 'PROVA\nNOINT\n\nD6H\nC1 2.6 0 0\nFBVAND 5/0 2+=/\n'

# --- the unit files of a short chain: molecule, integrals, orbitals, operators ---
cd "$work"
"$bin/TESKARO" < "$root/examples/water/teskaro.in" > teskaro.out 2>&1
"$bin/DOLVASK" < "$root/examples/water/dolvask.in" > dolvask.out 2>&1
"$bin/PORMELD" < "$root/examples/water/pormeld.in" > pormeld.out 2>&1
nb=$(nbasis_of fort.3)
cp fort.3 "$out/molsym/water"
{ part fort.3; cat fort.11; } > "$out/reafil/water"
{ le 0 1; part fort.3; part fort.11; part /dev/null; } > "$out/loader/water"
{ le "$nb" 2; cat fort.20; } > "$out/opfile/water"
{ le 0 1; le "$nb" 2; cat fort.4; } > "$out/intfile/water"
# NORVATH on the water chain: its decks with the chain's files, what it
# writes (fort.24), a restart record, and the files of a run killed halfway.
mkdir nv && cp fort.3 fort.4 fort.11 nv/ && cd nv
nvseed() {  # name deck [fort.26 [fort.25]]
  printf '%b' "$2" > deck
  { part deck; part fort.3; part fort.11; part fort.4; part "${3:-/dev/null}"; cat "${4:-/dev/null}"; } > "$out/norvath/$1"
}
nvseed full 'ACQUA\nEPSINT 1E-8\n\n'
nvseed gelato_ph 'ACQUA\nPARTICLE-HOLE BIFILESEMI 2\n\nGELATO 1\n2ENT3+\n\n'
nvseed prima_seconda 'ACQUA\nPRIMA SECONDA EPSINT 0\n\n'
{ le 16 4; le 0 4; le 0 8; le 0 4; le 16 4; } > restart0
nvseed restart0 'ACQUA\nRESTART\n\n' restart0
printf 'ACQUA\n\n\n' > deck
"$bin/NORVATH" -memr 2 -memi 1 < deck > norvath.out 2>&1 &
pid=$!
while kill -0 "$pid" 2> /dev/null; do
  if [ -s fort.26 ] && [ "$(od -An -t d4 -j 4 -N 4 fort.26 | tr -d ' ')" -ge 2 ]; then
    kill -9 "$pid"
    break
  fi
done
wait "$pid" 2> /dev/null || true
if [ -s fort.26 ] && [ -s fort.25 ]; then
  nvseed killed_restart 'ACQUA\nRESTART\n\n' fort.26 fort.25
  nvseed killed_seconda 'ACQUA\nRESTART SECONDA\n\n' fort.26 fort.25
fi
rm -f fort.25 fort.26 fort.24 .karvo.*
cp ../fort.3 .
printf 'ACQUA\nEPSINT 1E-8\n\nGELATO 1\n\n' | "$bin/NORVATH" > norvath.out 2>&1
{ le 4 2; le 14 2; cat fort.24; } > "$out/mofile/water_gelato"
printf 'ACQUA\nPARTICLE-HOLE\n\n' | "$bin/NORVATH" -memr 5 > norvath.out 2>&1
{ le 5 2; le 14 2; cat fort.24; } > "$out/mofile/water_particle_hole"
# the selection record of 19 orbitals, 5 occupied, orbital 1 set aside
{ le 19 2; le 5 2; for k in 1 1 1 0 1 0 0 1 0 0 0 0 0 0 0 0 0 0 0; do le $k 1; done
  le 84 4; le 18 4; le 4 4; le 1 4; for k in $(seq 18); do le 0 4; done; le 84 4; } > "$out/selection/water_gelato1"
{ le 3 2; le 1 2; le 1 1; le 0 1; le 0 1; le 20 4; le 3 4; le 1 4; le 0 4; le 0 4; le 0 4; le 20 4; } > "$out/selection/three_active"
cd "$work"
# the integrals in two pieces, and a C1 molecule file
mkdir c1 && cd c1
printf '%b' 'WATER C1\nANGSTR BIFILES 2\n\nC1\nO1 0 0 0.1173\nPOPLE 6-31G*\nH1 0 0.7572 -0.4692\nPOPLE 6-31G\nH2 0 -0.7572 -0.4692\nPOPLE 6-31G\n' > teskaro.in
"$bin/TESKARO" < teskaro.in > teskaro.out 2>&1
nb=$(nbasis_of fort.3)
cp fort.3 "$out/molsym/water_c1"
{ le 1 1; le "$nb" 2; part fort.61; cat fort.62; } > "$out/intfile/water_c1_two_pieces"
cd "$work"

# --- the analysis loader's files, as skarvelin writes them from the .wfx files ---
for f in "$root"/converters/skarvelin/tests/data/*.wfx; do
  name=$(basename "$f" .wfx)
  mkdir "wfx_$name" && cd "wfx_$name"
  cp "$f" .
  if "$bin/skarvelin" "$name" > skarvelin.out 2>&1; then
    f23=/dev/null f28=/dev/null
    [ -f fort.23 ] && f23=fort.23
    [ -f fort.28 ] && f28=fort.28
    for flags in 0 1; do
      { le "$flags" 1; part fort.3; part fort.11; part "$f23"; cat "$f28"; } > "$out/loader/${name}_$flags"
    done
    cp fort.3 "$out/molsym/skarvelin_$name"
  fi
  cd "$work"
done

for t in "${targets[@]}"; do
  n=$(find "$out/$t" -type f | wc -l)
  [ "$n" -gt 0 ] || { echo "make_seeds.sh: no seed for $t" >&2; exit 1; }
done

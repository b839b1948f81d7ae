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
targets=(wfx fchk teskaro_deck molsym loader reafil opfile intfile molist zephalt velmorin_grid velmorin_nis savreth gsfile brentax_deck brentax_fort22 zorvik_options mofile selection norvath gcefile weskar_grid velmorin_curve velmorin_faces haspern qoft_input quavel_freq zimp_commands weskar_points limbros_deck limbros_files limbros_restart vindral)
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
# SAVRETH: decks, a log, and the four unit files of the water chain
"$bin/QUILMER" < "$root/examples/water/quilmer.in" > quilmer.out 2>&1
printf '%b' ' Orbital symmetries:\n       Occupied  (A1) (A1) (B2) (A1) (B1)\n       Virtual   (A1)\n' > run.log
savreth_seed() { printf '%b' "$2" > deck.txt; { part deck.txt; part run.log; part fort.3; part fort.11; part fort.23; cat fort.28; } > "$out/savreth/$1"; }
savreth_seed grid_j 'ACQUA\nCONA DOPPIA\n\nGRIGLIA J 0 0 1\n-1 1 1\n-1 1 1\n-1 1 1\n\n1 3\n\n'
savreth_seed grid_d_log 'ACQUA\nCTOCD-PZ 0.1 RX 30 ANALISIMO 2 3 0.5 1E-3 1E-5\n\nGRIGLIA D 0 0 1\n-1 1 1\n-1 1 1\n-1 1 1\nrun.log\n\n'
savreth_seed integra 'ACQUA\n\nINTEGRA SIGMA_ZZ(H1) ADAMC 1E-3 10 100\n-1 1\n-1 1\n-1 1\n'
savreth_seed integra_det 'ACQUA\n\nINTEGRA CHI_ZZ ADADET 1E-3 33 99\n-1 1\n-1 1\n-1 1\n'
savreth_seed grafo 'ACQUA\nDIRADA 0.05\n\nGRAFO STAGNAZIONE 0 0 1\n-1 1 2\n-1 1 2\n-1 1 2\n'
# HASPERN: the same files, a log with the labels of every orbital
printf '%b' ' Orbital symmetries:\n       Occupied  (A1) (A1) (B2) (A1) (B1)\n       Virtual   (A1) (B2) (A1) (A1)\n                 (B1) (A1) (A1) (A1) (A2)\n                 (B2) (B1) (B2) (A1) (B1)\n' > haspern.log
haspern_seed() { printf '%b' "$2" > deck.txt; { part deck.txt; part haspern.log; part fort.3; part fort.11; part fort.23; cat fort.28; } > "$out/haspern/$1"; }
haspern_seed grid_j 'ACQUA\nCONA DOPPIA\n\nGRIGLIA J 0 0 1\n-1 1 1\n-1 1 1\n-1 1 1\n\n1 6\n8 3\n\n'
haspern_seed grid_g_log 'ACQUA\nCTOCD-PZ 0.1 RX 30 ANALISIMO 2 3 0.5 1E-3 1E-5\n\nGRIGLIA G\n-1 1 1\n-1 1 1\n-1 1 1\nrun.log\n4\n\n'
{ part fort.3; cat fort.11; } > "$out/reafil/water"
{ le 0 1; part fort.3; part fort.11; part /dev/null; } > "$out/loader/water"
{ le "$nb" 2; cat fort.20; } > "$out/opfile/water"
# VELMORIN's grid files of the water molecule: a box, a line, no points
"$bin/VELMORIN" RHO -p 1 -svcb "$out/velmorin_grid/water_rho" < /dev/null > velmorin.out 2>&1
"$bin/VELMORIN" LAPLRHO -p 0.5 -y 0 0 -z 0 0 -svcb "$out/velmorin_grid/water_line" < /dev/null > velmorin.out 2>&1
"$bin/VELMORIN" MO -x 1 0 -svcb "$out/velmorin_grid/water_empty" < /dev/null > velmorin.out 2>&1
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
# LIMBROS on the same chain: decks; the run's files (fort.3 with its
# selection record, fort.11, fort.24), whole and with orbital 1 set aside;
# a restart state (unit 29 naming a representation, fort.30 before it).
lbdeck() { printf '%b' "$2" > "$out/limbros_deck/$1"; }
lbdeck rpa 'ACQUA\nRPA STAMPAET+ST 3 STAMPAB\n\n'
lbdeck tda_triplet 'ACQUA\nTRIPLETTO TDA SOGLIAECCI 1.5\nGELATO 2 5 6 GELATO 1 3\n\n'
lbdeck sta_restart 'ACQUA\nSTA RESTART STAMPAET 2 2ENT3+\n'
lbdeck uchf 'ACQUA\nUCHF SINGOLETTO\n\n'
lbseed() {  # target name deck [fort.29 fort.30]
  printf '%b' "$3" > deck
  if [ "$1" = limbros_restart ]; then
    { part "$4"; part "$5"; part deck; part fort.3; part fort.11; cat fort.24; } > "$out/$1/$2"
  else
    { part deck; part fort.3; part fort.11; cat fort.24; } > "$out/$1/$2"
  fi
}
lbseed limbros_files particle_hole 'ACQUA\nRPA STAMPAET 2\n\n'
lbseed limbros_files triplet_tda 'ACQUA\nTRIPLETTO TDA GELATO 1 7\n\n'
printf 'ACQUA\nEPSINT 1E-6\n\nGELATO 1\n\n' | "$bin/NORVATH" > norvath.out 2>&1
lbseed limbros_files gelato1 'ACQUA\nRPA SOGLIAECCI 3\n\n'
printf 'ACQUA\nEPSINT 1E-6\n\n\n' | "$bin/NORVATH" > norvath.out 2>&1
printf 'ACQUA\nRPA\n\n' | "$bin/LIMBROS" > limbros.out 2>&1
cp fort.30 whole30
# fort.30 cut after representation 2 and unit 29 naming 3
python3 - whole30 cut30 <<'PY'
import struct, sys
b = open(sys.argv[1], 'rb').read()
at, recs = 0, []
while at < len(b):
    n = struct.unpack_from('<i', b, at)[0]
    recs.append((at, n))
    at += n + 8
k, end = 1, None
for s in range(2):
    cnt = struct.unpack_from('<i', b, recs[k][0] + 4)[0]
    k += 1 + cnt
open(sys.argv[2], 'wb').write(b[:recs[k][0]])
PY
{ le 4 4; le 3 4; le 4 4; } > unit29_3
{ le 4 4; le 1 4; le 4 4; } > unit29_1
# UCHF does not read fort.24: the restart seeds run fast on a stand-in
cp fort.24 full24 && printf 'x' > fort.24
lbseed limbros_restart at3 'ACQUA\nUCHF RESTART\n\n' unit29_3 cut30
lbseed limbros_restart at1 'ACQUA\nUCHF RESTART\n\n' unit29_1 /dev/null
lbseed limbros_restart at3_whole 'ACQUA\nUCHF RESTART\n\n' unit29_3 whole30
mv full24 fort.24
rm -f fort.29 fort.30 whole30 cut30 .karvo.*
# H2 in D2h at 3 bohr: small files, empty blocks, the unstable triplet
mkdir h2 && cd h2
printf 'H2\n\nD2H\nH1 0 0 1.5\nPOPLE 6-31G\n' | "$bin/TESKARO" > teskaro.out 2>&1
printf 'H2\n\n1\n' | "$bin/DOLVASK" > dolvask.out 2>&1
printf 'H2\nEPSINT 0\n\n\n' | "$bin/NORVATH" > norvath.out 2>&1
lbseed limbros_files h2_triplet_rpa 'H2\nTRIPLETTO RPA\n\n'
lbseed limbros_files h2_tda 'H2\nTDA STAMPAET+ST 2 STAMPAB\n\n'
printf 'H2\nTDA\n\n' | "$bin/LIMBROS" > limbros.out 2>&1
lbseed limbros_restart h2_at3 'H2\nTDA RESTART\n\n' ../unit29_3 fort.30
lbseed limbros_restart h2_at1 'H2\nTDA RESTART\n\n' ../unit29_1 /dev/null
cd .. && rm -rf h2 unit29_3 unit29_1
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

# --- ZEPHALT: the water chain's four files and their container ---
mkdir zephalt && cd zephalt
cp ../fort.3 ../fort.4 ../fort.11 ../fort.20 .
"$bin/QUILMER" < "$root/examples/water/quilmer.in" > quilmer.out 2>&1
echo "PACK C" | "$bin/ZEPHALT" > zephalt.out 2>&1
printf 'PACK C\n' > pack.line
printf 'UNPACK C\n' > unpack.line
: > empty
{ part pack.line; part fort.3; part fort.11; part fort.23; part fort.28; } > "$out/zephalt/pack"
{ part unpack.line; part empty; part empty; part empty; part empty; cat C.kzv; } > "$out/zephalt/unpack"
# --- BRENTAX's deck over a small water chain with the dipole, and its fort.22 ---
mkdir brentax && cd brentax
printf '%b' 'WATER\n\nC2V\nO1 0 0 0.22\nPOPLE STO-3G\nH1 0 1.43 -0.88\nPOPLE STO-3G\n' > teskaro.in
"$bin/TESKARO" < teskaro.in > teskaro.out 2>&1
printf '%b' 'SCF\nCONVERGENZA 1E-9 DIIS\n\n5\n' | "$bin/DOLVASK" > dolvask.out 2>&1
printf '%b' 'P\n\nMOMENTO-DI-DIPOLO SALVA\nCAMPO-ELETTRICO SALVA\nMOMENTO-DI-QUADRUPOLO SALVA\n\n' |
  "$bin/PORMELD" > pormeld.out 2>&1
printf '%b' 'POL\nCONVERGENZA 1E-7\n\n\n' | "$bin/BRENTAX" > brentax.out 2>&1
nb=$(nbasis_of fort.3)
bdeck() { { part fort.3; part fort.4; part fort.11; part fort.20; printf '%b' "$2"; } > "$out/brentax_deck/$1"; }
bdeck water_default 'POL\n\n\n'
bdeck water_keywords 'POL\nIPER DIIS GA COALPHA COGAMMA STAMPAD1 STAMPAC1 EXTRA 2 5 9 CONVERGENZA 1E-9\nITMAX 5 DAMPINGFACT 0.5 DAMPINGSTOP 1E-3 SODIIS 1E-1 BIFILES 1 PROPAGATORE NO-PRECALCOLATO\n\nOP05ORIGIN OP03ORIGIN OP06ORIGIN\n\n'
bdeck water_restart 'POL\nRESTART 1 2 + CONVERGENZA\n\nOP05ORIGIN\n'
{ le $((nb - 1)) 1; le 5 1; cat fort.22; } > "$out/brentax_fort22/water"
# VINDRAL on the same files with a fort.30 of a few excitations over the
# NOCC x NVIRT pairs (5 x 2), spread over the four representations, and one
# with strength records behind them.
python3 - "$nb" <<'PY'
import struct, sys
nb = int(sys.argv[1]); npair = 5 * (nb - 5)
def rec(b): return struct.pack('<i', len(b)) + b + struct.pack('<i', len(b))
def f30(counts, tail=b'', mult=0):
    out = rec(struct.pack('<i', mult)); n = 0
    for c in counts:
        out += rec(struct.pack('<i', c))
        for k in range(c):
            n += 1
            v = [0.3 + 0.2 * n] + [((7 * n + j) % 11 - 5) / 10.0 for j in range(2 * npair)]
            out += rec(struct.pack('<%dd' % len(v), *v))
    return out + tail
open('fort.30', 'wb').write(f30([3, 0, 1, 2]))
open('fort.30.triplet', 'wb').write(f30([3, 0, 1, 2], mult=1))
title = b'POLARIZZABILITA\' DI DIPOLO ELETTRICA AU  -  R,R'.ljust(60)
open('fort.30.tail', 'wb').write(f30([2, 1, 0, 0], rec(title) + rec(struct.pack('<3d', 0.1, 0.2, 0.3))))
PY
vdeck() { { part fort.3; part fort.11; part fort.20; part "$2"; part fort.22; printf '%b' "$3"; } > "$out/vindral/$1"; }
vdeck defaults fort.30 'ACQUA\n\n'
vdeck dipole fort.30 'ACQUA\nALPHA R,R 0 0.1 -0.2\nRS-S(0) R,R RS-S(-2) R,R F(IJ)\nGAMMA(I) R\nCAUCHYALPHA 1-3 R,R\nTERMS 5 ALPHA\nOSCROT 3\n\n'
vdeck fields fort.30.tail 'ACQUA\nGAMMA(I) E(I) 0.05\nALPHA E(I),E(I)\nCAUCHYGAMMA 2 R\nALPHA F,R\nGETC1 0.1\n\n'
vdeck unknown fort.30 'ACQUA\nALPA R,R\n'
vdeck beta_fort22 fort.30 'ACQUA\nALPHA R,R\nALPHA P,P\nGAMMA(I) R\n\n'
vdeck beta_getc1 fort.30 'ACQUA\nALPHA R,R\nGETC1 0.05\n\n'
vdeck couplings fort.30.triplet 'ACQUA\nTERMS 5 JFC O1-H1 JSD H1-O1\nEPVSO O1-H1 JSDFC O1-H2\n\n'
vdeck couplings_default fort.30.triplet 'ACQUA\n\n'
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

# --- -qf orbital lists: occupied count, capacity/4, the file ---
molist() { { le "$2" 1; le "$3" 1; printf '%b' "$4"; } > "$out/molist/$1"; }
molist plus 8 250 '3\n2\n5 8\n7,1\n'
molist minus 6 250 ' -2 comment\n4\n6\n99\n'
molist short 5 250 '3\n1\n2\n'
molist too_many 5 1 '9\n1\n2\n3\n4\n5\n'

# --- NIMS/NIES point files as the tests write them: reader, step, text ---
nis() { { le "$2" 1; le "$3" 1; printf '%b' "$4"; } > "$out/velmorin_nis/$1"; }
row() { printf '  %sx=%16.9f  %sy=%16.9f  %sz=%16.9f\\n' "$1" "$2" "$1" "$3" "$1" "$4"; }
blk() { printf '%s%16.9f%16.9f%16.9f%s\\n' "$1" "$2" "$3" "$4" "$5"; row x 1 2 3; row y 4 5 6; row z 7 8 9; printf '  NIMS average     5.000000000\\n'; }
nis nims_two 0 3 "$(blk 'NIMS(' 0 0 0 ' ) in ppm')$(blk 'NIMS(' 1.5 0.25 -2 ' )_Para in ppm')"
nis nies_totals 1 15 "---------------------------NIES--------------------------------\\nnucleus H1     rm = 0.3000000\\n$(blk 'NIES(' 0 0 0 ' ) in  au')-----------------------TOTAL RESULTS---------------------------\\n$(blk 'NIES(' 0 0 0.5 ' ) in  au')"
nis not_points 0 3 'nims(  1 1 1 ) in ppm\nNIMS(-1234567.123456789 1 1 ) in ppm\nNIMS( 1 1 ) in ppm\n  xx= 1 xy= 2 xz= 3\n'
nis cut 0 3 'NIMS( 0 0 0 ) in ppm\n  xx= 1 xy= 2 xz= 3\n'
# --- stagnation-graph files: DUNVEX's -sgs files of the water chain (its
# response files made above for ZEPHALT), and a file cut inside its second
# point ---
cd "$work/zephalt"
gs() { printf '\n' | "$bin/DUNVEX" "$@" > dunvex.out 2>&1; }
gs -x -1 1 -y -2 2 -z -1 1 -hx 0.5 -hy 0.5 -hz 0.5 -sgs small.gs
gs -z -3 1 -sgs low.gs
gs -z -1 3 -sgs up.gs
{ le 0 1; cat small.gs; } > "$out/gsfile/small"
{ le $((1 + 2 * 10)) 1; part low.gs; cat up.gs; } > "$out/gsfile/two_files"
{ le 0 1; head -c $((12 + 152 + 60)) small.gs; } > "$out/gsfile/cut"
cd "$work"
# --- ZORVIK command lines (one argument a line, an empty line, then the answers) ---
zorvik() { local name=$1; shift; { printf '%s\n' "$@"; printf '\n'; } > "$out/zorvik_options/$name"; }
zorvik batch -b -B 1 0 0
zorvik step -b -B 1 0 0 -p 0.2 -x 4 0.5 -y 3 -0.5
zorvik tiny_step -b -B 1 0 0 -p 1e-9
zorvik wide -b -B 1 0 0 -x 1e16 0
zorvik gs -b -B 1 0 0 -GS 1.5 0 1 -p 0.1
zorvik gs_huge -b -B 1 0 0 -GS 1e300 0 1
zorvik gce -b -B 1 0 0 -GCE grid.txt -x 1 0 -y 1 0 -p 0.25 -P 1e308
zorvik files -b -CA ca.txt -qf mo.txt -o out -conto
zorvik atoms -b -a 1.5 -B 0 0 1 -j PARA -m DZ1 -C 2 -I 1.5 -FICSN 0.1
{ printf '%s\n' -conto -C 1 -GS 1.5 1 2; printf '\ny\nn\ns\n'; } > "$out/zorvik_options/answers"
# --- -GCE external current grids: casing byte (1 upper-cased), the file ---
gcefile() { { le "$2" 1; printf '%b' "$3"; } > "$out/gcefile/$1"; }
grid='BOHR 0 0 0\nH 2 0 0\nbohr 1 0 0\nX 0 0 0 1 1 1\n0 0 0 0.1 0.2 0.3\n1 1 1 0 0 1\n'
gcefile upper 1 "$grid"
gcefile as_written 0 "$grid"
gcefile rpn 1 'C 1 2 3\n0.5 1 2 3 4 5\n'
gcefile no_points 0 'HE1 0 0 0\n'

# --- WESKAR's tensor grid: a small box, one with three header steps, one cut
# inside its points ---
weskar_grid() {
  python3 - "$@" <<'PY'
import struct, sys
name, n, cut = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rec = lambda *v: struct.pack('<i', 8 * len(v)) + struct.pack('<%dd' % len(v), *v) + struct.pack('<i', 8 * len(v))
h = 0.5
b = rec(-1.0, -1.0 + (n - 1) * h, 0.7) + rec(0.0, (n - 1) * h, 0.3) + rec(-0.5, -0.5 + (n - 1) * h, h)
for p in range(n ** 3):
    for r in range(3):
        b += rec(*[0.1 * (p + 1) * (r + 3 * c + 1) for c in range(3)])
open(name, 'wb').write(b[:cut] if cut > 0 else b)
PY
}
weskar_grid "$out/weskar_grid/box" 3 0
weskar_grid "$out/weskar_grid/two" 2 0
weskar_grid "$out/weskar_grid/cut" 3 500

# --- WESKAR's point lists: a byte for the nuclei, then the list; text lists
# of the tests, TORVELD's grid with and without labels, unformatted records
# (one with a count that its record does not hold) ---
pts() { { le "$2" 1; printf '%b' "$3"; } > "$out/weskar_points/$1"; }
pts mixed 2 '1 2 3\n\nBQ 0.5, -1 2\n   \nX 4 5 6\n3ENT4+ 1ENT2/ -2\n'
pts near 1 '0.0009 0 0\n0.0011 0 0\n0.001 0 0\n0 0 1.9991\n'
pts five 0 '1 2 3\n  a b,c d   e  \n'
pts empty 3 ''
pts huge 1 '1E308 -1E308 0\n1E999 0 0\n'
(cd "$work" && "$bin/TORVELD" > torveld.out 2>&1 && { le 3 1; cat grid.xyz; } > "$out/weskar_points/torveld" &&
  "$bin/TORVELD" -bq > torveld.out 2>&1 && { le 0 1; cat grid.xyz; } > "$out/weskar_points/torveld_bq")
points_record() {
  python3 - "$@" <<'PY'
import struct, sys
name, nuclei, n, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
xyz = [0.25 * (k + 1) for k in range(n)] + [0.0] * n + [-0.5 * k for k in range(n)]
payload = struct.pack('<i', count) + struct.pack('<%df' % (3 * n), *xyz)
rec = struct.pack('<i', len(payload)) + payload + struct.pack('<i', len(payload))
open(name, 'wb').write(bytes([nuclei]) + rec + rec)
PY
}
points_record "$out/weskar_points/record" 1 4 4
points_record "$out/weskar_points/record_empty" 0 0 0
points_record "$out/weskar_points/record_miscount" 2 3 5

# --- "curve" scratch files: type byte, tolerance byte (d = (b + 1)/400), records ---
# A record: x, y, z as the bit patterns of doubles, the code.
rec() { le 28 4; le "$1" 8; le "$2" 8; le "$3" 8; le "$4" 4; le 28 4; }
d0=0; d1=0x3FF0000000000000; dh=0x3FE0000000000000; dm=-0x4020000000000000  # 0, 1, 0.5, -0.5
fin() { rec $d0 $d0 $d0 999; }
for ty in 1 2 3 4 5; do
  { le $ty 1; le 19 1
    rec $d0 $d0 $d0 3; rec $d1 $d0 $d0 2; rec $d1 $d1 $d0 2; rec $d0 $d1 $d0 2; rec $d0 $d0 $d0 2; fin
    rec $dh $dm $d0 3; rec $dh $dh $d0 2; rec $dh $d1 $d0 2; fin
    rec $dh $dh $dm 3; rec $dh $dh $dh 2; rec $d1 $d1 $d1 3; fin; } > "$out/velmorin_curve/square_$ty"
done
{ le 4 1; le 19 1; rec $d0 $d0 $d0 3; rec $d1 $d0 $d0 2; fin; } > "$out/velmorin_curve/no_family_end"
{ le 2 1; le 19 1; rec $d1 $d1 $d1 2; rec $d0 $d0 $d0 3; fin; fin; fin; } > "$out/velmorin_curve/orphan_point"

# --- bond lists of the face toolkit ---
printf 'C1 C2\nC2 C3\nC3 C4\nC4 C5\nC5 C6\nC6 C1\nC1 H1\n' > "$out/velmorin_faces/benzene"
printf 'a1 a2\na2 a3\na3 a4\na4 a5\na5 a6\na6 a1\na5 b1\nb1 b2\nb2 b3\nb3 b4\nb4 a6\n' > "$out/velmorin_faces/naphthalene"
printf 'P Q\nQ R\nR P\nQ S\nS T\nT R\nX Y\nY X\nlonely\nX Y Z\n' > "$out/velmorin_faces/fused"
printf 'C N1\nC N2\nC N3\nC N4\nC N5\n' > "$out/velmorin_faces/five_bonds"
# --- QOFT's input decks as its tests give them ---
qd() { printf '%b' "$2" > "$out/qoft_input/$1"; }
qd sample 'CTOCD-CO GX 0 GY 0 GZ 0\nQ -1 1\n\nINTEGRA J ADADET 1E-3 1000 20000 2 3\n-4 4\n-4 4\n-4 4\n\n'
qd options "COSTANTIN 1.0 GX 0.5 CTOCD-DZ2\n' any text\nR_I CL G_I R_I R_IX 1 GRCO 0.1 GRLN_N 4 GRLN_Z 1\n\nINTEGRA XI_D ADAMC 1E-4 1000 50000 2 3\n-2 -2\n-1 1\n0 3\n1 2 3 5\n9 10 11 12\n\n"
qd select 'Q 2 5 6\nQ -1 6\nTOGLIE_MO_OCC_SE_E_MINORE_DI -10.5\n\nINTEGRA RHOE ADADET 1E-3 1000 20000 4\n-1 1\n-1 1\n0.5 0.5\n\n'
qd scalars 'CTOCD-GRLN\n\nINTEGRA <T^2>_P ADAMC 1E-3 1000 20000\n-1 1\n-1 1\n-1 1\n21\n'
qd stops 'FOO 1\n\nINTEGRA COST ADADET 1E-3 0 100\n3 2\n'
# --- quavel's frequency outputs: the test fixtures ---
cp "$root"/viewer/quavel/tests/data/*.log "$out/quavel_freq/"
# 17 x 17 hydrogens 0.65 apart: more bonds than the viewer keeps
awk 'BEGIN { print " Standard orientation:"; for (k = 0; k < 4; k++) print " -"
  for (i = 0; i < 17; i++) for (j = 0; j < 17; j++) printf " %d 1 0 %.2f %.2f 0\n", 17 * i + j + 1, 0.65 * i, 0.65 * j
  print " ------------------------------------" }' > "$out/quavel_freq/hydrogen_grid.log"

# --- ZIMP's command scripts as its tests give them ---
zd() { printf '%b' "$2" > "$out/zimp_commands/$1"; }
zd settings 'ctocd 3\nCTOCD 2.9\nB 0 0 2\nB 3,0,4\nQ 2 1 3\nQ -1 3\nQ 0 9\nQ -2 5 2 9\nDERIV\nR2D\nGRCO 0.5\nGRLN_N 2ENT3*\nGRLN_Z -1\nJTERM 2\nALFA 1.25\nH 1E-3\nACCA 50 1 2\nCO 1 2 3\nMIN -1 -2 -3\nMAX 4 5 6\nSTEP 0.25\nE\n'
zd counts 'CTOCD\nCTOCD 1 2\nB 1 2\nMIN 1\nMAX 1 2 3 4\nSTEP\nH 1 2\nDERIV 1\nR2D 2\nF\nFOO 3\nQ 1\nCTOCDX 4\n?\nE 1 2\n'
zd refused 'Q 3 1 2\nQ 2 1 6\nQ -1 0\nAACID\nOJSCAL\nAAVT\nOVSCAL\nGR\nB 0 0 0\nSTEP 0\nSTEP -0.5\nH 0\nCO 0ENT0/ 0 0\n'
zd boxes 'MIN 0 0 0\nMAX 1.2 1.2 1.2\nSTEP 3ENT10/\n\ngr mygrid.txt\nOJSCAL 1\nAACID 0\nAAVT 0\nOVSCAL 1\nJB\nJTERM 3\n'
zd reloads 'Q 1 2\nVERBO\nDENSI\nCTOCD 0\nDENSI\n'
zd stops 'MIN 1 2X 3\nCTOCD 4\n'

for t in "${targets[@]}"; do
  n=$(find "$out/$t" -type f | wc -l)
  [ "$n" -gt 0 ] || { echo "make_seeds.sh: no seed for $t" >&2; exit 1; }
done

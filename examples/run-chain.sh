#!/usr/bin/env bash
# Runs the module chain on one bundled example in a fresh temporary
# directory - TESKARO (molecule, basis, integrals), DOLVASK (SCF), PORMELD
# (property integrals), QUILMER (magnetic response) - and prints the SCF
# energy, the magnetizability and the nuclear magnetic shieldings.
#
#   examples/run-chain.sh NAME        NAME: a folder of examples/ (water, benzene, ammonia)
#   examples/run-chain.sh DIR         DIR: a folder of one's own with the four decks
#                                     teskaro.in, dolvask.in, pormeld.in, quilmer.in
#
# An argument with a "/" in it, or one that names no example, is a folder.
# The decks are only read; the programs run in a fresh directory.
#
# Common-origin values: one gauge origin, the origin of coordinates of the
# TESKARO deck, for the magnetizability and for every shielding; in a small
# basis the shieldings of nuclei far from it carry a large gauge error
# (benzene's hydrogens in 6-31G**).
#
# The programs are taken from $KARVO_BIN (default: build/bin of this
# checkout).  With KARVO_KEEP=1 the working directory is kept and named.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
usage() {
  echo "usage: $0 NAME|DIR   (NAME one of: $(cd "$here" && ls -d */ | tr -d / | tr '\n' ' ')" \
       "DIR a folder holding teskaro.in, dolvask.in, pormeld.in and quilmer.in)" >&2
  exit 2
}
[ $# -eq 1 ] && [ -n "$1" ] || usage
if [[ $1 != */* ]] && [ -f "$here/$1/teskaro.in" ]; then
  deck=$here/$1
elif [ -d "$1" ]; then
  deck=$(cd "$1" && pwd)
else
  echo "run-chain.sh: $1 is neither an example nor a folder" >&2
  usage
fi
for p in teskaro dolvask pormeld quilmer; do
  if [ ! -f "$deck/$p.in" ]; then
    echo "run-chain.sh: $deck/$p.in not found (a folder of decks holds all four)" >&2
    exit 2
  fi
done
# The folder's name heads the summary and tags the working directory.
name=$(basename "$deck")
tag=$(printf '%s' "$name" | tr -c 'A-Za-z0-9._-' '_')
bin=${KARVO_BIN:-$here/../build/bin}
# The programs run in another directory: a relative KARVO_BIN is taken from here.
[[ $bin == /* ]] || bin=$PWD/$bin
for p in TESKARO DOLVASK PORMELD QUILMER; do
  if [ ! -x "$bin/$p" ]; then
    echo "run-chain.sh: $bin/$p not found (build first, or set KARVO_BIN)" >&2
    exit 2
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/karvo-$tag.XXXXXX")
if [ "${KARVO_KEEP:-0}" = 1 ]; then
  echo "working directory: $work"
else
  trap 'rm -rf "$work"' EXIT
fi

cd "$work"
for p in TESKARO DOLVASK PORMELD QUILMER; do
  lower=$(echo "$p" | tr 'A-Z' 'a-z')
  status=0
  "$bin/$p" < "$deck/$lower.in" > "$lower.out" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "run-chain.sh: $p stopped (exit $status); the end of its listing:" >&2
    tail -n 25 "$lower.out" >&2
    exit 1
  fi
done

awk -v name="$name" '
  # c^2 10^-6: from the listings P.P.M. - A.U. to atomic units
  # alpha^2 10^6 with c = 137.0359895, the constant of the shielding operator
  BEGIN { ppm = 0.01877886241824411; a2 = 1e6 / (137.0359895 * 137.0359895) }
  FILENAME ~ /dolvask/ && /\. ENERGIA TOTALE/ { escf = $NF }

  # PORMELD: diamagnetic susceptibility at the gauge origin (the point of
  # MOMENTO ANGOLARE, whose matrices QUILMER perturbs with); at each centre
  # N the diamagnetic shielding, whose operator has its gauge origin at N,
  # and the electronic field E(N) = <r_N / r_N^3>, which moves that origin
  # to the common one G: the isotropic part gains alpha^2/3 (N - G).E(N).
  FILENAME ~ /pormeld/ && /PROPRIETA/ { prop = $0; point = "" }
  FILENAME ~ /pormeld/ && /NEL PUNTO/ { point = $5; getline; px = $3; py = $6; pz = $9
    if (prop ~ /MOMENTO ANGOLARE/) { gx = px; gy = py; gz = pz }
    if (prop ~ /SCHERMO DIAMAGNETICO/) { cx[point] = px; cy[point] = py; cz[point] = pz }
  }
  FILENAME ~ /pormeld/ && /VALUES IN TRUE AU/ { prop = "" }
  FILENAME ~ /pormeld/ && $1 ~ /^(XX|YY|ZZ)$/ {
    k = ($1 == "XX") ? 1 : ($1 == "YY") ? 2 : 3
    if (prop ~ /SUSCETTIVITA/) chid[k] = $4
    if (prop ~ /SCHERMO DIAMAGNETICO/) {
      if (!(point in sigd)) { order[++ncentre] = point }
      sigd[point] += $4 / 3
    }
  }
  FILENAME ~ /pormeld/ && prop ~ /CAMPO ELETTRICO/ && $1 ~ /^(X|Y|Z)$/ && NF == 4 {
    if ($1 == "X") ex[point] = $3; else if ($1 == "Y") ey[point] = $3; else ez[point] = $3
  }

  # QUILMER: the X, Y, Z rows and the average under a title
  FILENAME ~ /quilmer/ && / -> / {
    title = $0; row = 0
    label = $NF
  }
  FILENAME ~ /quilmer/ && title != "" && $1 ~ /^(X|Y|Z)$/ && NF == 4 {
    row++
    if (title ~ /SUSCETTIVITA. PARAMAGNETICA \(P\.P\.M/) chip[row] = $(row + 1)
  }
  FILENAME ~ /quilmer/ && title != "" && $1 == "AV" {
    if (title ~ /SCHERMO PARAMAGNETICO/) sigp[substr(label, 5)] = $2
    title = ""
  }

  END {
    printf "%s\n\n", name
    printf "SCF energy %24.10f hartree\n\n", escf
    printf "Magnetizability, origin of coordinates (ppm a.u.; a.u. = ppm a.u. x %.6g)\n", ppm
    printf "  %-34s %14s %14s %14s %14s %12s\n", "", "xx", "yy", "zz", "average", "average a.u."
    line("paramagnetic", chip)
    line("diamagnetic", chid)
    for (k = 1; k <= 3; k++) tot[k] = chip[k] + chid[k]
    line("total, common origin", tot)
    printf "\nNuclear magnetic shieldings, isotropic (ppm), common gauge origin (%g, %g, %g)\n", gx, gy, gz
    printf "  %-8s %14s %14s %14s\n", "centre", "diamagnetic", "paramagnetic", "total"
    for (i = 1; i <= ncentre; i++) {
      c = order[i]
      sd = sigd[c] + a2 / 3 * ((cx[c] - gx) * ex[c] + (cy[c] - gy) * ey[c] + (cz[c] - gz) * ez[c])
      printf "  %-8s %14.4f %14.4f %14.4f\n", c, sd, sigp[c], sd + sigp[c]
    }
  }
  function line(what, t,   av) {
    av = (t[1] + t[2] + t[3]) / 3
    printf "  %-34s %14.4f %14.4f %14.4f %14.4f %12.4f\n", what, t[1], t[2], t[3], av, av * ppm
  }
' dolvask.out pormeld.out quilmer.out

#!/usr/bin/env bash
# From a folder of decks to bond current strengths.  Installs what is
# needed, builds the five programs the run needs (nothing else), runs the
# module chain (examples/run-chain.sh: SCF energy, magnetizability, nuclear
# shieldings) and then ZORVIK in the chain's working directory, prints each
# pair's bond current strength in atomic units and in nA/T, and keeps the
# working directory (every listing, the unit files, ZOV.3d) and names it.
#
#   tools/run-example.sh                      the bundled benzene
#   tools/run-example.sh NAME [ZORVIK options]  a folder of examples/ (water, benzene, ammonia)
#   tools/run-example.sh DIR [ZORVIK options]   a folder of one's own with teskaro.in,
#                                               dolvask.in, pormeld.in and quilmer.in
#
# ZORVIK's options are -b (no question per pair) unless others are given
# (then -b is added in front of them).  The working directory is made under
# $TMPDIR (default /tmp).  With KARVO_BIN set the programs are taken from
# there and nothing is installed or built.
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
name=${1:-benzene}
[ $# -gt 0 ] && shift
if [ -z "${KARVO_BIN:-}" ]; then
  (cd "$src" && bash tools/install-deps.sh)
  cmake -S "$src" -B "$src/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$src/build" -j"$(nproc)" --target TESKARO DOLVASK PORMELD QUILMER ZORVIK
  bin=$src/build/bin
else
  bin=$KARVO_BIN
  [[ $bin == /* ]] || bin=$PWD/$bin
fi
if [ ! -x "$bin/ZORVIK" ]; then
  echo "run-example.sh: $bin/ZORVIK not found (build first, or set KARVO_BIN)" >&2
  exit 2
fi

status=0
out=$(KARVO_KEEP=1 KARVO_BIN="$bin" bash "$src/examples/run-chain.sh" "$name") || status=$?
work=$(printf '%s\n' "$out" | sed -n 's/^working directory: //p')
printf '%s\n' "$out" | grep -v '^working directory: ' || true
if [ "$status" -ne 0 ]; then
  [ -n "$work" ] && echo "run-example.sh: the chain stopped; its listings are kept in $work" >&2
  exit "$status"
fi

options=(-b "$@")
echo
echo "Bond current strengths, ZORVIK ${options[*]} (listing zorvik.out):"
status=0
(cd "$work" && "$bin/ZORVIK" "${options[@]}" < /dev/null > zorvik.out 2>&1) || status=$?
if [ "$status" -ne 0 ]; then
  echo "run-example.sh: ZORVIK stopped (exit $status); the end of its listing:" >&2
  tail -n 25 "$work/zorvik.out" >&2
  echo "run-example.sh: the listings are kept in $work" >&2
  exit 1
fi
# f = e^2 / m_e: from the listing's atomic units to nA/T.
awk '
  BEGIN { f = 28.179403246707878 }
  function top() {
    if (done_top++) return
    printf "  method %s, current %s, field direction (%s)\n", method, part, field
    printf "  %-22s %10s %16s %14s\n", "pair or plane", "distance A", "strength a.u.", "strength nA/T"
  }
  function row(a, b) { top(); printf "  %-22s %10s %16s %14s\n", what, d, a, b; open = 0 }
  function flush() { if (open) row("no contribution", "") }
  function header(label, dist) { flush(); what = label; d = dist; open = 1 }
  / method +-m=/ { sub(/^ method +-m=/, ""); method = $0 }
  /current density +-j=/ { sub(/^ *current density +-j=/, ""); part = $0 }
  /magnetic field compo +-B=/ { field = $(NF - 2) " " $(NF - 1) " " $NF }
  /^ ====> Pair / { header($3 " - " $5, $(NF - 1)) }
  /^ =======> Atomo / { atom = $3 }
  /^ *I piano perpendicolare:/ { header("plane I of " atom, "") }
  /^ *II piano perpendicolare:/ { header("plane II of " atom, "") }
  /^ TOTAL CS ==>/ { row($4, sprintf("%.4f", $4 * f)) }
  END { flush(); top() }
' "$work/zorvik.out"
echo
echo "working directory: $work"

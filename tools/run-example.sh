#!/usr/bin/env bash
# Installs what is needed, builds, runs the module chain on the bundled
# benzene example (SCF energy, magnetizability, nuclear shieldings) and then
# ZORVIK's bond current strengths of its six C-C bonds in the chain's
# working directory.  Another example by name: tools/run-example.sh water.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
bash tools/build.sh
name=${1:-benzene}
bin=$PWD/build/bin
out=$(KARVO_KEEP=1 KARVO_BIN="$bin" bash examples/run-chain.sh "$name")
work=$(printf '%s\n' "$out" | sed -n 's/^working directory: //p')
trap 'rm -rf "$work"' EXIT
printf '%s\n' "$out" | grep -v '^working directory: '
# C-C bonds only: -d 1.2 Angstrom keeps benzene's C-H pairs out of the window.
echo
echo "Bond current strengths, ZORVIK -b -d 1.2 (CTOCD-DZ2, field along z):"
status=0
(cd "$work" && "$bin/ZORVIK" -b -d 1.2 > zorvik.out 2>&1) || status=$?
if [ "$status" -ne 0 ]; then
  echo "run-example.sh: ZORVIK stopped (exit $status); the end of its listing:" >&2
  tail -n 25 "$work/zorvik.out" >&2
  exit 1
fi
grep -E '====> Pair|TOTAL CS ==>' "$work/zorvik.out"

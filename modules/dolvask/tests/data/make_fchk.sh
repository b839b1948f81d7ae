#!/bin/sh
# Remakes the fchk fixtures of the fchk guess tests (not run by the tests):
# psi4 1.3.2 in a scratch directory, then the edits of fchk_edit.py; the
# ammonia files are kept as psi4 writes them, byte for byte.  psi4 runs on one
# thread, its default: more threads change the last digits of the file.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for m in h2o_631gs h2o_spdf; do
  cp "$here/$m.in" "$work/"
  (cd "$work" && psi4 "$m.in" -o "$m.out")
  python3 "$here/fchk_edit.py" scf "$work/$m.fchk" "$here/$m.fchk"
done
python3 "$here/fchk_edit.py" sp "$here/h2o_631gs.fchk" "$here/h2o_631gs_sp.fchk"
for m in nh3_631gss nh3_c3v_631gss; do
  cp "$here/$m.in" "$work/"
  (cd "$work" && psi4 "$m.in" -o "$m.out")
  cp "$work/$m.fchk" "$here/$m.fchk"
done

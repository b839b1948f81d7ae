#!/usr/bin/env bash
# Builds the fuzz targets of fuzz/ with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs all of them at once,
# each for SECONDS (default 30) in a process of its own.
#
#   tools/fuzz.sh [SECONDS]
#
# Each target starts from the seeds that fuzz/make_seeds.sh writes from the
# test fixtures and keeps what it finds new in build-fuzz/fuzz-corpus/TARGET.
# A crash, a sanitizer report, a leak, an input slower than FUZZ_TIMEOUT
# seconds (default 20) or one that needs more than 2 GB fails the run: the
# input is left in fuzz/crashes/TARGET/, the log in build-fuzz/fuzz-logs/, and
# the exit status is 1.  FUZZ_TARGETS="wfx fchk" runs only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
secs=${1:-30}
timeout=${FUZZ_TIMEOUT:-20}
b=$root/build-fuzz
targets=(${FUZZ_TARGETS:-wfx fchk teskaro_deck molsym loader reafil opfile intfile molist zephalt velmorin_grid velmorin_nis savreth gsfile brentax_deck brentax_fort22 zorvik_options mofile selection norvath gcefile weskar_grid velmorin_curve velmorin_faces haspern qoft_input quavel_freq zimp_commands weskar_points limbros_deck limbros_files limbros_restart vindral})

CC=clang CXX=clang++ cmake -S . -B "$b" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKARVO_FUZZ=ON -DKARVO_TESTS=OFF > /dev/null
cmake --build "$b" -j"$(nproc)" --target fuzzers
bash fuzz/make_seeds.sh "$b/bin" "$b/fuzz-seeds"

# The harnesses change into a directory of their own, so every path given to
# them is absolute.
# The targets run side by side, one core each: an OpenMP team per target
# would only spin.
export OMP_NUM_THREADS=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
mkdir -p "$b/fuzz-logs"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$b/fuzz-corpus/$t" "$root/fuzz/crashes/$t"
  "$b/bin/${t}_fuzz" -max_total_time="$secs" -timeout="$timeout" -report_slow_units="$timeout" \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$root/fuzz/crashes/$t/" \
    "$b/fuzz-corpus/$t" "$b/fuzz-seeds/$t" > "$b/fuzz-logs/$t.log" 2>&1 &
  pids+=($!)
done
echo "fuzz: ${targets[*]} for $secs s each"
failed=()
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "fuzz: $t: $(grep -E '^stat::number_of_executed_units' "$b/fuzz-logs/$t.log" | awk '{print $2}') inputs, no finding"
  else
    tail -n 60 "$b/fuzz-logs/$t.log"
    echo "fuzz: $t FAILED; input left in fuzz/crashes/$t/:"
    ls -l "$root/fuzz/crashes/$t/"
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: findings in ${failed[*]}"
  exit 1
fi
echo "fuzz: no finding"

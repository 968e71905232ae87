#!/usr/bin/env bash
# Runs the libFuzzer targets of an asan build, each for the given time, one after the other, on a
# working copy of its seed corpus (fuzz/corpus/<target>): new inputs go to
# <build>/fuzz/corpus/<target>, findings to <build>/fuzz/findings/. Prints each target's final
# figures; exits non-zero when a target found something.
#   scripts/run-fuzzers.sh [--build DIR] [--seconds N] [TARGET...]   (all without TARGET)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-asan
seconds=60
targets=()
while (($# > 0)); do
  case $1 in
    --build) build=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    -h|--help) sed -n '2,6p' "$0"; exit 0 ;;
    *) targets+=("$1"); shift ;;
  esac
done
if ((${#targets[@]} == 0)); then
  for seeds in "$root"/fuzz/corpus/*/; do
    targets+=("$(basename "$seeds")")
  done
fi

failed=0
for target in "${targets[@]}"; do
  binary=$build/bin/$target
  if [[ ! -x $binary ]]; then
    echo "run-fuzzers: $binary is missing (cmake --preset asan; cmake --build --preset asan)" >&2
    exit 2
  fi
  work=$build/fuzz/corpus/$target
  findings=$build/fuzz/findings
  mkdir -p "$work" "$findings"
  echo "== $target: $seconds s"
  start=$(date +%s)
  if ! nice -n 19 "$binary" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/$target-" \
      "$work" "$root/fuzz/corpus/$target" 2> "$build/fuzz/$target.log"; then
    failed=1
    echo "$target: FINDING (see $build/fuzz/$target.log and $findings/)" >&2
    tail -n 40 "$build/fuzz/$target.log" >&2
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb)' \
    "$build/fuzz/$target.log" || true
  grep -E '^#[0-9]+[[:space:]]+DONE' "$build/fuzz/$target.log" | tail -n 1 || true
  echo "$target: $(($(date +%s) - start)) s, corpus $(ls "$work" | wc -l) inputs"
done
exit $failed

#!/usr/bin/env bash
# Runs every libFuzzer target of BUILD-DIR for a bounded time (default 20 seconds each, two at a
# time) on a temporary copy of the seed corpora, so the checked-in corpora do not grow. Fails on
# any crash; the crashing input is kept in the temporary directory, whose path is printed.
#   libkyr/fuzz/run_fuzzers.sh BUILD-DIR [SECONDS]
set -euo pipefail
build=$1
seconds=${2:-20}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d -t kyr-fuzz.XXXXXX)

run() {
  local name=$1 dir=$work/$1
  mkdir -p "$dir/corpus" "$dir/crashes"
  cp "$here"/corpus/decode/* "$here"/corpus/encoded/* "$dir/corpus/"
  # -close_fd_mask=1: the decoder reports corrupted macroblocks on standard output.
  if "$build/libkyr/fuzz/kyr_${name}_fuzzer" -max_total_time="$seconds" -close_fd_mask=1 \
       -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$dir/crashes/" \
       "$dir/corpus" >"$dir/log" 2>&1; then
    echo "kyr_${name}_fuzzer: $(grep -a 'stat::number_of_executed_units' "$dir/log" | awk '{print $2}') runs, no findings"
  else
    tail -n 60 "$dir/log"
    echo "kyr_${name}_fuzzer FAILED; input and log in $dir"
    return 1
  fi
}

status=0
pids=()
for name in decode region thumbnail query; do
  run "$name" &
  pids+=($!)
  if [ ${#pids[@]} -eq 2 ]; then
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
    pids=()
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
[ $status -eq 0 ] && rm -rf "$work"
exit $status

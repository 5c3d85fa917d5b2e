#!/usr/bin/env bash
# Runs the fuzz targets that fuzz/build.sh built, each on its corpus.
#   fuzz/run.sh [--ci] [--seconds N] [TARGET...]
#     --ci           30 seconds a target, as CI runs them (else 600)
#     TARGET         fuzz_dxf, fuzz_prn, ... (default: every target)
# A target's corpus is build-fuzz/corpus/<target>, seeded from the project's own files on every
# run and kept between runs. A finding is saved in build-fuzz/findings/<target>/ and makes the
# script end with status 1 once every target has run; fuzz/README.md says how to reproduce it.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=600
targets=()
while (($#)); do
  case "$1" in
    --ci) seconds=30 ;;
    --seconds) seconds="$2"; shift ;;
    *) targets+=("$1") ;;
  esac
  shift
done
((${#targets[@]})) || targets=(fuzz_dxf fuzz_prn fuzz_plot_options fuzz_saved_configuration fuzz_capabilities
                               fuzz_advanced_definitions)

seeds() {
  case "$1" in
    fuzz_dxf) ls samples/*.dxf fuzz/seeds/dxf/* ;;
    fuzz_prn) ls fuzz/seeds/prn/* ;;
    fuzz_plot_options) ls fuzz/seeds/plot_options/* ;;
    fuzz_saved_configuration) ls samples/config/*.pcfg ;;
    fuzz_capabilities) ls build-fuzz/gen/resources/*/KERVO_Durnv.DRC ;;
    fuzz_advanced_definitions) ls tests/ui/data/* ;;
  esac
}

# One target: its corpus seeded, its run, its line. Answers the run's status.
run_target() {
  local target=$1 program=build-fuzz/fuzz/$1
  [ -x "$program" ] || { echo "$target: not built (fuzz/build.sh)"; return 1; }
  local corpus=build-fuzz/corpus/$target findings=build-fuzz/findings/$target log=build-fuzz/logs/$target.log
  mkdir -p "$corpus" "$findings" build-fuzz/logs
  for seed in $(seeds "$target"); do
    # Named by folder and file, so that the generated capabilities files of each language stay apart.
    cp "$seed" "$corpus/seed-$(basename "$(dirname "$seed")")-$(basename "$seed")"
  done
  "$program" "$corpus" -dict="fuzz/dict/$target.dict" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=2560 -artifact_prefix="$findings/" -print_final_stats=1 >"$log" 2>&1
  local status=$?
  local runs coverage corpus_size
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
  coverage=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -o 'cov: [0-9]* ft: [0-9]*')
  corpus_size=$(find "$corpus" -type f | wc -l)
  echo "$target: ${runs:-?} runs in ${seconds} s, ${coverage:-cov: ?}, corpus ${corpus_size} inputs"
  if [ "$status" -ne 0 ]; then
    echo "$target: FINDING (log $log):"
    grep -E 'ERROR|broken promise|SUMMARY|Test unit written' "$log" | head -5
    return 1
  fi
}

# As many targets at once as there are cores; each still runs for its full time.
failed=()
batch=$(nproc)
for ((first = 0; first < ${#targets[@]}; first += batch)); do
  pids=()
  for target in "${targets[@]:first:batch}"; do
    run_target "$target" &
    pids+=("$!")
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed+=("${targets[$((first + i))]}")
  done
done
((${#failed[@]} == 0)) || { echo "fuzzing failed: ${failed[*]}"; exit 1; }

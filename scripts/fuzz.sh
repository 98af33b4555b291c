#!/usr/bin/env bash
# Builds the libFuzzer harnesses (fuzz/) with clang in build/fuzz and runs each for a bounded
# time from its seed corpus. Fails on any finding: a crash, a sanitizer report, an input slower
# than the timeout or one that takes too much memory; the input is kept in build/fuzz/findings.
# KP_FUZZ_SECONDS sets the time per harness (30 s by default). Inputs stay under 16 KB: larger
# ones run ten times slower and find nothing the scaling benchmarks (bench/readers_bench.cpp)
# would not; seeds are read up to that length.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${KP_FUZZ_SECONDS:-30}"
CXX=clang++ cmake -S fuzz -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz
export QT_QPA_PLATFORM=offscreen
# Fonts and other caches Qt keeps until exit are not leaks of one input.
export ASAN_OPTIONS="${KP_FUZZ_ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
declare -A seeds=(
  [rtf]="tests/fixtures/rtf fuzz/corpus/rtf tests/fixtures/fuzz/rtf"
  # The hostile HTML fixtures take Qt a second each even cut to size, which would leave time
  # for a few hundred inputs; the fuzz findings test reads them instead.
  [html]="fuzz/corpus/html"
  [settings]="fuzz/corpus/ini tests/fixtures/fuzz/settings"
  [shortcut]="fuzz/corpus/url"
  [backup]="fuzz/corpus/zip"
  [ics]="fuzz/corpus/ics"
  [csv]="fuzz/corpus/csv"
  [vcard]="fuzz/corpus/vcf"
  [outline]="fuzz/corpus/outline"
)
failed=()
for name in rtf html settings shortcut backup ics csv vcard outline; do
  work="$(mktemp -d)"
  findings="build/fuzz/findings/$name"
  mkdir -p "$findings"
  dirs=()
  for d in ${seeds[$name]}; do [ -d "$d" ] && dirs+=("$d"); done
  echo "== fuzzing $name for ${seconds}s"
  # New inputs go to the scratch folder; the seeds in the repository stay as they are.
  if ! "build/fuzz/kp_fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=16384 -print_final_stats=1 -artifact_prefix="$findings/" "$work" "${dirs[@]}" \
      >"build/fuzz/$name.log" 2>&1; then
    tail -n 60 "build/fuzz/$name.log"
    failed+=("$name")
  else
    grep -E "^stat::number_of_executed_units|^stat::new_units_added" "build/fuzz/$name.log" || true
  fi
  rm -rf "$work"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (inputs in build/fuzz/findings)" >&2
  exit 1
fi
echo "fuzzing: no findings"

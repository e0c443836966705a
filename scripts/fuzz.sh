#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, AddressSanitizer + UndefinedBehaviorSanitizer) in
# build/fuzz and runs them side by side, each for FUZZ_SECONDS seconds (default 60), each on a
# fresh copy of its seed corpus, so that fuzz/corpus stays as committed. Fails when a target finds
# a fault; the input that showed it is left in build/fuzz/artifacts. Installs clang where it can;
# where clang's libFuzzer cannot be had, says so and skips.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-60}"
targets=(fuzz_color_spec fuzz_color_markup fuzz_cmdline fuzz_options_usage fuzz_engine
         fuzz_coloured_text fuzz_in_stream)
build=build/fuzz

have_libfuzzer() {
  command -v clang++ >/dev/null 2>&1 || return 1
  local probe
  probe="$(mktemp -d)"
  echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
    >"$probe/probe.cpp"
  local ok=0
  clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
    >/dev/null 2>&1 || ok=1
  rm -rf "$probe"
  return $ok
}

if ! have_libfuzzer; then
  # clang's runtime libraries (libFuzzer among them) come in a package of their own on Debian.
  bash scripts/install-deps.sh clang || true
  have_libfuzzer || bash scripts/install-deps.sh libclang-rt-dev || true
fi
if ! have_libfuzzer; then
  echo "fuzz: clang++ with libFuzzer is not available here; the fuzz targets were not run"
  exit 0
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DGMK_BUILD_TESTS=OFF -DGMK_BUILD_FUZZERS=ON -DGMK_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" --target gmk_fuzzers

rm -rf "$build/work" "$build/logs" "$build/artifacts"
mkdir -p "$build/work" "$build/logs" "$build/artifacts"
pids=()
for target in "${targets[@]}"; do
  work="$build/work/$target"
  mkdir -p "$work"
  cp fuzz/corpus/"$target"/* "$work"/
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1
        -artifact_prefix="$build/artifacts/$target-")
  [ -f "fuzz/dict/$target.dict" ] && args+=(-dict="fuzz/dict/$target.dict")
  "$build/fuzz/$target" "${args[@]}" "$work" >"$build/logs/$target.log" 2>&1 &
  pids+=($!)
done

failed=()
printf '%-20s %8s %12s %8s  %s\n' target seconds executions corpus result
for i in "${!targets[@]}"; do
  target="${targets[$i]}"
  log="$build/logs/$target.log"
  result=ok
  wait "${pids[$i]}" || result=FAILED
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
  took="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -n 1)"
  corpus="$(find "$build/work/$target" -type f | wc -l)"
  printf '%-20s %8s %12s %8s  %s\n' "$target" "${took:--}" "${runs:--}" "$corpus" "$result"
  [ "$result" = ok ] || failed+=("$target")
done

for target in "${failed[@]}"; do
  echo "=== $target found a fault; the end of its log ($build/logs/$target.log):"
  tail -n 60 "$build/logs/$target.log"
done
[ ${#failed[@]} -eq 0 ]

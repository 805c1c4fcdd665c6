#!/usr/bin/env bash
# Fuzzes the readers of untrusted bytes in our own code with libFuzzer: the
# MIDI file reader (with its RIFF RMID unwrapping), the WAV header reader and
# the reading of a disc image's cue sheet. Builds them with clang into
# build-fuzz/, seeds each from our own test media and ffmpeg's files, and
# runs each for a bounded time.
#
#   tools/fuzz.sh [SECONDS]   seconds per target (300)
#
# New inputs go to build-fuzz/corpus/TARGET, anything that crashes to
# build-fuzz/crashes/TARGET; the last lines of each run are printed.
set -euo pipefail
source "$(dirname "$0")/setup.sh"
seconds=${1:-300}
build="$ZORVI_ROOT/build-fuzz"

zorvi_install_packages
if ! command -v clang++ >/dev/null; then
    [[ $(id -u) -eq 0 ]] || { echo "tools/fuzz.sh needs clang: apt-get install clang" >&2; exit 1; }
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends clang
fi
CXX=clang++ cmake -S "$ZORVI_ROOT" -B "$build" -DZORVI_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(midifile wavheader cuesheet)
cmake --build "$build" -j"$(nproc)" --target zorvi-fuzz-seeds "${targets[@]/#/fuzz_}"

rm -rf "$build/seeds"
"$build/tests/fuzz/zorvi-fuzz-seeds" "$build/seeds"
status=0
for target in "${targets[@]}"; do
    corpus="$build/corpus/$target"
    crashes="$build/crashes/$target"
    mkdir -p "$corpus" "$crashes"
    echo "== fuzz_$target for ${seconds}s"
    # Leaks are left to the sanitizer build of the tests: Qt keeps caches
    # for the life of a process, which a fuzzer would report at every exit.
    ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="$crashes/" "$corpus" "$build/seeds/$target" >"$build/fuzz_$target.log" 2>&1 \
        || status=1
    grep -E '^#[0-9]+ +DONE|stat::number_of_executed_units|cov:|ERROR|SUMMARY' "$build/fuzz_$target.log" | tail -n 6
done
exit $status

#!/usr/bin/env bash
# The benchmark suite: builds the benchmarks in release mode (build-bench/),
# makes the run's media with our own code, runs every benchmark with the same
# media and silent real-time sinks, and prints one table of our figures next
# to the programs compared with in the same run; the heard rows play into a
# private PulseAudio server instead, and the sound server rows into a
# private PulseAudio and PipeWire that they kill and start again
# (build-bench/bench-results/ keeps the table, every benchmark's own output
# and the rows).
#
#   ./bench.sh [--runs N] [--long-runs N] [--profile]
#
#   --runs N       runs of the short rows (default 20)
#   --long-runs N  runs of the 10 s rows: CPU, memory, idle over 30 s (default 7)
#                  (the sound server rows keep their own 3 runs)
#   --profile      also records 30 s of the program playing and advancing
#                  through short files with "perf record" (call graphs) and summarises
#                  where the time goes (bench-results/profile.txt)
#
# Run as root it installs what it needs from Debian's packages: the player's
# packages (tools/packages.txt) and, for the benchmarks only, mpv,
# linux-perf, fluid-soundfont-gm, stress-ng and planetblupi-music-midi (three
# General MIDI tunes of a game, for the loudness rows). A comparison program
# that is not there is shown as "missing".
#
# The heard pause rows run a second time with "stress-ng --cpu 2" busy beside
# them, at PulseAudio and at PipeWire, and the idle row with "stress-ng
# --cpu 1" (tagged so; fewer runs: at most 5), on two cores (the first two of
# a larger machine), both without the right to raise their priority (no
# CAP_SYS_NICE), as a desktop user runs; a PipeWire started before keeps it,
# as a desktop's has it from RealtimeKit.
#
# MIDI plays with FluidR3 (fluid-soundfont-gm, 148 MB, what many desktops
# have as default-GM.sf2), for every program; the MIDI rows are run again
# with TimGM6mb (6 MB, the player's own dependency) for comparison, tagged
# [TimGM6mb].
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"

runs=20
long_runs=7
profile=0
while [[ $# -gt 0 ]]; do
    case $1 in
        --runs) runs=$2; shift 2 ;;
        --long-runs) long_runs=$2; shift 2 ;;
        --profile) profile=1; shift ;;
        -h|--help) sed -n '2,19p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "bench.sh: unknown argument $1 (see --help)" >&2; exit 2 ;;
    esac
done

started=$(date +%s)
say() { echo "bench.sh: $*" >&2; }

# ---- What the benchmarks need ------------------------------------------------

zorvi_install_packages
bench_missing=()
for pkg in mpv linux-perf fluid-soundfont-gm stress-ng planetblupi-music-midi; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
        || bench_missing+=("$pkg")
done
if [[ ${#bench_missing[@]} -gt 0 ]]; then
    if [[ $(id -u) -eq 0 ]]; then
        say "installing for the comparisons and the profile: ${bench_missing[*]}"
        { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq \
            --no-install-recommends "${bench_missing[@]}"; } >/dev/null 2>&1 \
            || say "could not install ${bench_missing[*]}; they are shown as missing"
    else
        say "not installed: ${bench_missing[*]} (sudo apt-get install -y ${bench_missing[*]});" \
            "they are shown as missing"
    fi
fi

# ---- Build -------------------------------------------------------------------

build=$ZORVI_ROOT/build-bench
out=$build/bench-results
mkdir -p "$build"
say "building the release build in $build"
# Another engineer's file may be half-written for a moment: one more try.
if ! zorvi_build "$build" -DCMAKE_BUILD_TYPE=Release >"$build/bench-build.log" 2>&1; then
    say "the build failed; trying again in 60 s"
    sleep 60
    zorvi_build "$build" -DCMAKE_BUILD_TYPE=Release >"$build/bench-build.log" 2>&1 \
        || { tail -n 40 "$build/bench-build.log" >&2; exit 1; }
fi

rm -rf "$out"
mkdir -p "$out"
rows=$out/rows.tsv
: >"$rows"
export ZORVI_FAKE_SINKS=1
with_wm=$ZORVI_ROOT/tests/x11/with-window-manager.sh

# run NAME COMMAND...: one benchmark, its own output kept in bench-results/.
run() {
    local name=$1
    shift
    say "$name"
    if ! "$@" >"$out/$name.txt" 2>&1; then
        say "$name failed; see $out/$name.txt"
        printf 'note\t%s did not finish cleanly; see bench-results/%s.txt\n' "$name" "$name" >>"$rows"
    fi
}

# beside_load CPUS COMMAND...: COMMAND with "stress-ng --cpu CPUS" busy beside
# it, both on the machine's first two cores (a larger machine would leave
# cores free, and the load would not be felt as on the two-core machine the
# targets are set for). stress-ng runs in a session and process group of its
# own, which is ended when COMMAND returns, or by the EXIT trap when the
# script stops first; its own timeout ends it should both be missed.
load_group=
end_load() {
    [[ -n $load_group ]] || return 0
    kill -TERM -- "-$load_group" 2>/dev/null || true
    for _ in {1..20}; do
        kill -0 -- "-$load_group" 2>/dev/null || break
        sleep 0.25
    done
    kill -KILL -- "-$load_group" 2>/dev/null || true
    wait "$load_group" 2>/dev/null || true
    load_group=
}
trap end_load EXIT
trap 'exit 130' INT TERM
beside_load() {
    local cpus=$1
    shift
    if ! command -v stress-ng >/dev/null; then
        printf 'note\t%s\n' "Rows beside stress-ng --cpu $cpus: not measured, stress-ng is not installed." >>"$rows"
        return 0
    fi
    # The script itself moves to the two cores for the while: what it starts
    # inherits them.
    local own_cores cores="the machine's $(nproc --all) cores"
    own_cores=$(taskset -cp $$ | sed 's/.*: //')
    if [[ $(nproc --all) -gt 2 ]]; then
        taskset -cp 0-1 $$ >/dev/null
        cores="cores 0-1 of $(nproc --all)"
    fi
    # Started in the background of this script it is no group leader, so
    # setsid execs it in place: its pid is its new group's id.
    setsid stress-ng --cpu "$cpus" --timeout 30m --quiet </dev/null >/dev/null 2>&1 &
    load_group=$!
    sleep 2
    "$@"
    taskset -cp "$own_cores" $$ >/dev/null
    printf 'note\t%s\n' "Rows beside stress-ng --cpu $cpus (tagged so): on $cores, load average (1, 5, 15 min) at their end $(cut -d' ' -f1-3 /proc/loadavg)." >>"$rows"
    end_load
}
# Without the right to raise priority (no CAP_SYS_NICE, inherited or bounding).
as_user=(setpriv --inh-caps=-sys_nice --bounding-set=-sys_nice)
loaded_runs=$((runs < 5 ? runs : 5))
loaded_long_runs=$((long_runs < 5 ? long_runs : 5))

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
say "writing the media"
"$build/bench/media/zorvi-bench-media" "$out/media" 10 >/dev/null

fluidr3=/usr/share/sounds/sf2/FluidR3_GM.sf2
timgm=/usr/share/sounds/sf2/TimGM6mb.sf2
soundfont=()
if [[ -f $fluidr3 ]]; then
    soundfont=(--soundfont "$fluidr3")
else
    printf 'note\t%s\n' "FluidR3 ($fluidr3) is not installed: MIDI rows with each program's default soundfont." >>"$rows"
fi

run open_to_play env QT_QPA_PLATFORM=offscreen \
    "$build/bench/open_to_play/open_to_play" --runs "$runs" --media "$out/media" --rows "$rows" "${soundfont[@]}"
run entry_gap env QT_QPA_PLATFORM=offscreen \
    "$build/bench/entry_gap/entry_gap" --runs "$runs" --media "$out/media" --rows "$rows"
run program_run "$with_wm" "$build/bench/program_run/program_run" \
    --zorvi "$build/startup/zorvi" --paused-player "$build/bench/program_run/zorvi-paused-player" \
    --runs "$runs" --long-runs "$long_runs" --idle-seconds 30 --media "$out/media" --rows "$rows" "${soundfont[@]}"
if [[ -f $timgm ]]; then
    run open_to_play_timgm6mb env QT_QPA_PLATFORM=offscreen \
        "$build/bench/open_to_play/open_to_play" --runs "$runs" --media "$out/media" --rows "$rows" \
        --kinds mid --soundfont "$timgm" --tag TimGM6mb
    run program_run_timgm6mb "$with_wm" "$build/bench/program_run/program_run" \
        --zorvi "$build/startup/zorvi" --paused-player "$build/bench/program_run/zorvi-paused-player" \
        --long-runs "$long_runs" --only cpu --kinds mid --media "$out/media" --rows "$rows" \
        --soundfont "$timgm" --tag TimGM6mb
fi
# The same WAV rows with every program's sound at a sound server, as on a
# desktop: a private PulseAudio, then a private PipeWire.
for server in PulseAudio PipeWire; do
    run "program_run_${server,,}" "$with_wm" "$build/bench/program_run/program_run" \
        --zorvi "$build/startup/zorvi" --paused-player "$build/bench/program_run/zorvi-paused-player" \
        --long-runs "$long_runs" --only cpu --kinds wav --server "${server,,}" \
        --media "$out/media" --rows "$rows" --tag "$server"
done
# What a listener hears: the benchmark starts its own private PulseAudio
# server (pulseaudio -n, a null sink with norewinds=1, a socket in a
# temporary folder), plays the player and the comparison programs into it
# (PULSE_SERVER) and records the sink's monitor with parec.
run heard env QT_QPA_PLATFORM=offscreen \
    "$build/bench/heard/heard" --runs "$runs" --media "$out/media" --rows "$rows"
# The same at a private PipeWire (pipewire, wireplumber, pipewire-pulse),
# where the player asks for a larger buffer.
run heard_pipewire env QT_QPA_PLATFORM=offscreen \
    "$build/bench/heard/heard" --server pipewire --runs "$runs" --media "$out/media" \
    --rows "$rows" --tag PipeWire
# The same pauses beside the load; the benchmark gives up the right to raise
# priority itself, once its server runs (--as-user).
beside_load 2 run heard_loaded env QT_QPA_PLATFORM=offscreen \
    "$build/bench/heard/heard" --only gaps --gap-target 20 --runs "$loaded_runs" --as-user \
    --media "$out/media" --rows "$rows" --tag "stress-ng --cpu 2"
beside_load 2 run heard_pipewire_loaded env QT_QPA_PLATFORM=offscreen \
    "$build/bench/heard/heard" --server pipewire --only gaps --gap-target 20 \
    --runs "$loaded_runs" --as-user --media "$out/media" --rows "$rows" \
    --tag "PipeWire, stress-ng --cpu 2"
beside_load 1 run idle_loaded "${as_user[@]}" "$with_wm" "$build/bench/program_run/program_run" \
    --zorvi "$build/startup/zorvi" --paused-player "$build/bench/program_run/zorvi-paused-player" \
    --only idle --idle-kinds empty --long-runs "$loaded_long_runs" --idle-seconds 30 \
    --media "$out/media" --rows "$rows" "${soundfont[@]}" --tag "stress-ng --cpu 1"
# How loud MIDI is heard: the zorvi binary and gst-launch-1.0 (fluiddec) play
# three game tunes (planetblupi-music-midi, their first 14 s and their first
# 60 s) and our own MIDI media
# into a private PulseAudio null sink; ffmpeg's ebur128 reads the recording.
run loudness env QT_QPA_PLATFORM=offscreen \
    "$build/bench/loudness/loudness" --zorvi "$build/startup/zorvi" --media "$out/media" \
    --rows "$rows" "${soundfont[@]}"
# The sound server lost and back, and the server's own CPU while the player
# plays: a private PulseAudio, then a private PipeWire (pipewire, wireplumber,
# pipewire-pulse), each killed like a crash and started again on the same
# address, recorded at the null sink's monitor; mpv compared. Its own
# default of 3 runs: every run holds two 10 s CPU windows per server.
run sound_server env QT_QPA_PLATFORM=offscreen \
    "$build/bench/sound_server/sound_server" --rows "$rows"
run file_list env QT_QPA_PLATFORM=offscreen \
    "$build/bench/file_list/file_list" --runs "$runs" --rows "$rows"

elapsed=$(($(date +%s) - started))
cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
printf 'note\t%s\n' "Machine: $(nproc) cores ($cpu), $(uname -r); release build (CMAKE_BUILD_TYPE=Release); verdicts on the medians (max where the target says max)." >>"$rows"
printf 'note\t%s\n' "Load average (1, 5, 15 min) before the benchmarks: $load_before; after: $(cut -d' ' -f1-3 /proc/loadavg). Other work on the machine shows in every figure." >>"$rows"
"$build/bench/table/zorvi-bench-table" "$rows" \
    --footer "" --footer "The suite took $((elapsed / 60)) min $((elapsed % 60)) s (build included); details in $out." \
    | tee "$out/table.txt"

# ---- Profile -----------------------------------------------------------------

if [[ $profile -eq 1 ]]; then
    if ! command -v perf >/dev/null; then
        say "perf is not installed (linux-perf); no profile"
        exit 0
    fi
    say "profiling 30 s of playing and advancing through short files"
    "$with_wm" "$build/bench/program_run/program_run" --zorvi "$build/startup/zorvi" \
        --media "$out/media" --profile "$out/perf.data" --profile-seconds 30 >"$out/profile-run.txt" 2>&1
    {
        echo "Where the processor time went: 30 s of the program playing and advancing"
        echo "through 12 short entries (WAV, MIDI, AVI), perf record --call-graph dwarf -F 999"
        echo "(cpu-clock): a sample is about 1 ms of processor time."
        echo
        echo "== Samples by thread (threads of one name added up)"
        perf script -i "$out/perf.data" -G -F comm 2>/dev/null | sed -E 's/^ +//; s/ +$//; s/[0-9]+//g; s/:sr$/:src/' | sort | uniq -c \
            | sort -rn | head -12
        main_tid=$(grep -o "pid (its main thread's id) was [0-9]*" "$out/profile-run.txt" | grep -o '[0-9]*$')
        echo
        echo "== User-interface thread (tid $main_tid): samples by library"
        perf script -i "$out/perf.data" --tid "$main_tid" -G -F ip,dso 2>/dev/null | awk '{print $NF}' \
            | sort | uniq -c | sort -rn | head -12
        echo
        echo "== User-interface thread, including callees: the heaviest (% of its samples)"
        perf report -i "$out/perf.data" --stdio --children --percentage relative --tid "$main_tid" \
            --sort sym -g none --percent-limit 4 2>/dev/null | grep -v '^#' | grep -v '^$' | head -60
    } >"$out/profile.txt"
    cat "$out/profile.txt"
fi

#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, and runs every
# test with ctest. Tests of the real window run on a virtual X display.
#
#   ./test.sh [CTEST ARGS...]             the normal build, in build/
#   ./test.sh --sanitize [CTEST ARGS...]  built with AddressSanitizer and
#       UndefinedBehaviorSanitizer, in build-sanitize/. Every sanitizer
#       report stops the program that makes it with a failing exit code, so
#       its test fails; tests/sanitizers/ lists the third-party leaks that
#       are not reported. The soak (label "soak") is left out there: its
#       memory and thread figures mean nothing under the sanitizers. A test
#       that failed only because the leak checker itself crashed at exit
#       runs once more (see only_tracer_crashes_failed).
#   ./test.sh --tsan [CTEST ARGS...]      built with ThreadSanitizer, in
#       build-tsan/: only the tests of the media device's threads (label
#       "threads": the device, its MIDI source, the sound heard through a
#       private PulseAudio, entries on a share that stops answering) are
#       built and run. Every data race stops the
#       program with exit code 66. Only our own code is checked: the
#       libraries' own accesses are left out (see TSAN_OPTIONS below), and
#       tests/sanitizers/tsan.supp lists any race inside them that is still
#       reported.
#
# Any further arguments go to ctest, e.g. -L reliability, -L soak, -R NAME.
set -euo pipefail
source "$(dirname "$0")/tools/setup.sh"

build_dir="$ZORVI_ROOT/build"
cmake_options=(-DZORVI_WERROR=ON)
ctest_options=()
sanitize=
if [[ "${1:-}" == --sanitize ]]; then
    shift
    sanitize=1
    build_dir="$ZORVI_ROOT/build-sanitize"
    cmake_options+=(-DZORVI_SANITIZE=ON)
    ctest_options+=(-LE soak)
    # Whole allocation stacks (fast_unwind_on_malloc=0) let the leak
    # suppressions tell a library's own allocations from ours.
    export ASAN_OPTIONS="halt_on_error=1:exitcode=1:detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
    export LSAN_OPTIONS="suppressions=$ZORVI_ROOT/tests/sanitizers/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:exitcode=1:print_stacktrace=1"
    # With no session bus, libdbus (under Qt's D-Bus thread) forks to start
    # one; the child of a multithreaded process under AddressSanitizer can
    # hang on the sanitizer's allocator lock before it execs, and the
    # program waits for it forever. An address that names no bus fails at
    # once instead.
    export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=/dev/null/no-session-bus}"
elif [[ "${1:-}" == --tsan ]]; then
    shift
    build_dir="$ZORVI_ROOT/build-tsan"
    cmake_options+=(-DZORVI_TSAN=ON --targets tst_gstdevice tst_heardsound tst_midisource tst_soundoutput
        tst_serverlost tst_deadshare)
    ctest_options+=(-L threads)
    # Only our own code is built with ThreadSanitizer. What the libraries do
    # through the C library (allocating, freeing, copying) is not checked
    # (ignore_noninstrumented_modules): their own locking, on GLib's futexes
    # and atomic reference counts, is invisible to the sanitizer, so each of
    # those accesses would be a false report. Their pthread locks and
    # threads still order our accesses; tests/sanitizers/tsan_hooks.cpp shows
    # it GLib's locks as well. GLib's slice allocator hands memory between
    # threads without malloc, which the sanitizer would take for a race on
    # the memory's new user: plain malloc instead. A longer history
    # (history_size) keeps the stack of the earlier access of a report.
    export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:history_size=4:ignore_noninstrumented_modules=1:suppressions=$ZORVI_ROOT/tests/sanitizers/tsan.supp"
    export G_SLICE=always-malloc
fi

run_ctest() {
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --timeout 600 "$@"
}

# At a program's exit LeakSanitizer stops every thread with a tracer of its
# own and reads their stacks. That tracer sometimes crashes when a library's
# thread ends at the same moment ("Tracer caught signal 11 ... LeakSanitizer
# has encountered a fatal error"): a known fault of the sanitizer, neither a
# leak nor a failed check. True when every test of the last run that failed
# shows that crash and no failed check.
only_tracer_crashes_failed() {
    local failed=Testing/Temporary/LastTestsFailed.log log=Testing/Temporary/LastTest.log
    local name output
    [[ -s $failed ]] || return 1
    while IFS=: read -r _ name; do
        output=$(sed -n "/^[0-9]*\/[0-9]* Test: $name\$/,/^\"$name\" end time/p" "$log")
        grep -q '^Tracer caught signal' <<<"$output" || return 1
        grep -q '^FAIL!' <<<"$output" && return 1
    done <"$failed"
    return 0
}

zorvi_install_packages
zorvi_build "$build_dir" "${cmake_options[@]}"

cd "$build_dir"
status=0
run_ctest "${ctest_options[@]}" "$@" || status=$?
if ((status != 0)) && [[ -n $sanitize ]] && only_tracer_crashes_failed; then
    echo "test.sh: LeakSanitizer's tracer crashed at exit in $(cut -d: -f2 Testing/Temporary/LastTestsFailed.log | paste -sd' '); running them once more"
    status=0
    run_ctest "${ctest_options[@]}" --rerun-failed "$@" || status=$?
fi
exit $status

#!/usr/bin/env bash
# Builds the unit tests and corvane-render with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/) and runs every unit test and a few renders across the output families; then
# builds them with ThreadSanitizer (build-tsan/) and runs the tests whose threads meet: the
# processor, OSC, the processor's timer, the session model, the filter jump and the editor's timer.
#
#   scripts/sanitize.sh          both
#   scripts/sanitize.sh asan     AddressSanitizer and UndefinedBehaviorSanitizer only
#   scripts/sanitize.sh tsan     ThreadSanitizer only
#
# Any report fails the run. Suppressions for faults outside this project are in
# scripts/sanitizers/, each with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
mode="${1:-all}"
jobs="$(nproc)"

scripts/setup.sh >/dev/null

# Prints how long a phase took, so the cost of each mode stays known.
timed() { # label, command...
    local label="$1" start="$SECONDS"
    shift
    "$@"
    echo "sanitize: $label took $((SECONDS - start)) s"
}

configure_and_build() { # folder, sanitizer flags
    cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_BENCHMARKS=OFF \
        -DCMAKE_C_FLAGS="$2" -DCMAKE_CXX_FLAGS="$2" \
        -DCMAKE_EXE_LINKER_FLAGS="$2" -DCMAKE_SHARED_LINKER_FLAGS="$2" >/dev/null
    cmake --build "$1" --target corvane_tests corvane_processor_tests corvane_editor_tests corvane-render
}

# The unit tests under a virtual display (the editor tests draw); the real-host, install and
# format tests are left to scripts/test.sh.
run_tests() { # folder, extra ctest arguments...
    local folder="$1"
    shift
    (cd "$folder" && xvfb-run -a -s "-screen 0 1280x1024x24" \
        ctest --output-on-failure --parallel "$jobs" --timeout 900 -L unit "$@")
}

run_asan() {
    local flags="-fsanitize=address,undefined -fno-omit-frame-pointer -g"
    timed "the ASan/UBSan build" configure_and_build build-asan "$flags"

    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export LSAN_OPTIONS="suppressions=$root/scripts/sanitizers/lsan.supp:print_suppressions=0"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$root/scripts/sanitizers/ubsan.supp"
    timed "the ASan/UBSan tests" run_tests build-asan

    # Renders across the output families, algorithms, a measured HRTF set, pitch shift,
    # presets and extreme block sizes; each saves its state, which is read back once.
    local out
    out="$(mktemp -d)"
    trap 'rm -rf "$out"' RETURN
    local render=build-asan/tools/corvane-render scenes=0
    scene() {
        HOME="$out" "$render" "$@" "$out/in.wav" "$out/scene$scenes.wav" --save-state "$out/scene$scenes.state" >/dev/null
        HOME="$out" "$render" --state "$out/scene$scenes.state" --list-presets >/dev/null
        scenes=$((scenes + 1))
    }
    HOME="$out" "$render" --make-demo-input "$out/in.wav" >/dev/null
    scene --output-format Binaural --hrtf-profile 0
    scene --output-format Binaural --hrtf-profile 5 --set object1_pitchShift=7
    scene --output-format Stereo --algorithm 8
    scene --output-format 5.1 --algorithm 3 --block-size 1 --tail 0.2
    scene --output-format "7.1.4 Atmos" --algorithm 1 --preset "Doppler Storm"
    scene --output-format "3rd Order Ambi" --preset Shimmer --block-size 65536 --tail 2
    scene --output-format 9.1.6 --algorithm 5 --preset "Tape Wow" --bpm 120
    scene --output-format "6th Order Ambi" --set object2_pitchShift=-12
    echo "sanitize: AddressSanitizer and UndefinedBehaviorSanitizer clean ($scenes renders)"
}

run_tsan() {
    timed "the TSan build" configure_and_build build-tsan "-fsanitize=thread -g"
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/scripts/sanitizers/tsan.supp"
    timed "the TSan tests" run_tests build-tsan -R '^(Processor|Osc|CorvaneEditor|GlobalOffsetDrawer|ConfigurationSelectors|SessionModel|SessionWithoutWindow|FilterBankTest|BinauralRendererPair|Seqlock|TrajectoryPublisher)'
    echo "sanitize: ThreadSanitizer clean"
}

case "$mode" in
    asan) run_asan ;;
    tsan) run_tsan ;;
    all)
        run_asan
        run_tsan
        ;;
    *)
        echo "usage: scripts/sanitize.sh [asan|tsan]" >&2
        exit 2
        ;;
esac

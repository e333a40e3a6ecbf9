#!/usr/bin/env bash
# Round trip of the built VST3 and LV2 through Ardour 7, headless (ardour7-lua, dummy backend):
# a session with a stereo track and strict I/O, the plug-in inserted, a factory preset chosen
# from Ardour's preset list and a few parameters set, saved; then, for every buffer size, the
# session reloaded in a fresh Ardour process and exported, and the export compared with
# corvane-render on the state Ardour saved, after latency compensation.
#
# Usage: scripts/test-daw.sh [--rates "48000 44100"] [--buffers "1024 256 64 32"] [--formats "vst3 lv2"] [--keep]
# (--keep leaves the sessions, logs and audio in the temporary folder it prints).
# Installs Ardour (and gdb, python3) from Debian when missing; needs root for that only.
# Ardour 7.3's Lua tool aborts now and then on its own: each case runs in a fresh process and an
# aborted run is retried. A crash is reported as Ardour's or as the plug-in's by its backtrace.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

rates="48000 44100"
buffers="1024 256 64 32"
formats="vst3 lv2"
limit_db=-90
attempts=4
keep=0
while [ $# -gt 0 ]; do
    case "$1" in
        --rates) rates="$2"; shift 2 ;;
        --buffers) buffers="$2"; shift 2 ;;
        --formats) formats="$2"; shift 2 ;;
        --keep) keep=1; shift ;;
        *) echo "usage: scripts/test-daw.sh [--rates LIST] [--buffers LIST] [--formats LIST] [--keep]" >&2; exit 2 ;;
    esac
done

# Ardour only for this script, not for setup.sh.
missing=()
command -v ardour7-lua >/dev/null || missing+=(ardour)
command -v gdb >/dev/null || missing+=(gdb)
command -v python3 >/dev/null || missing+=(python3)
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "test-daw: run as root: apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -f build/CMakeCache.txt ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build --target Corvane_VST3 Corvane_LV2 corvane-render >/dev/null
vst3="$(find build -path '*/VST3/Corvane.vst3' -type d | head -n 1)"
lv2="$(find build -path '*/LV2/Corvane.lv2' -type d | head -n 1)"
render="$root/build/tools/corvane-render"
audio="$root/scripts/daw/daw_audio.py"
lv2_uri="https://corvane.audio/plugins/corvane"

# Everything Ardour reads or writes lives in a temporary HOME: plug-in folders, caches, export presets.
work="$(mktemp -d "${TMPDIR:-/tmp}/corvane-daw.XXXXXX")"
if [ "$keep" -eq 1 ]; then
    echo "test-daw: keeping $work"
else
    trap 'rm -rf "$work"' EXIT
fi
export HOME="$work/home"
mkdir -p "$HOME/.vst3" "$HOME/.lv2" "$HOME/.config/ardour7/export"
cp -r "$vst3" "$HOME/.vst3/"
cp -r "$lv2" "$HOME/.lv2/"
cp "$root"/scripts/daw/corvane-float.format "$root"/scripts/daw/corvane-float.preset "$HOME/.config/ardour7/export/"
# Ardour trusts its scan only when the cache is not older than the module; the scanner stamps
# the cache in whole seconds, so the module gets a whole-second time first.
find "$HOME/.vst3" -exec touch -d "@$(($(date +%s) - 2))" {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/Corvane.vst3" >/dev/null 2>&1
vst3_id="$(sed -n 's/.*VST3Info uid="\([0-9A-F]*\)".*/\1/p' "$HOME"/.cache/ardour7/vst/*.v3i | head -n 1)"
[ -n "$vst3_id" ] || { echo "test-daw: Ardour's scanner did not index the VST3" >&2; exit 1; }

# The LV2 session's parameters come from a user preset (Ardour has no way to set an LV2
# parameter from Lua): the factory preset's state with the same changes the VST3 session makes.
"$render" --make-demo-input "$work/short.wav" >/dev/null
"$render" --preset "Dotted Eighth" --set feedback=0.6 --set dryWet=0.6 --set object3_enabled=1 \
    --set object3_azimuth=120 --set object2_pitchShift=5 --save-state "$work/user-preset.bin" \
    "$work/short.wav" "$work/short-out.wav" >/dev/null
python3 "$audio" lv2-preset "$work/user-preset.bin" "$lv2_uri" "Corvane round trip" "$HOME/.lv2/corvane-round-trip.lv2"

ardour_crashes=0
heap_aborts=0
plugin_crashes=0
failures=0

# Runs one Ardour Lua script in a fresh process under gdb; retries a run that Ardour itself aborts.
run_ardour() {
    local script="$1" log="$2" attempt
    for attempt in $(seq 1 "$attempts"); do
        # ardour7-lua is a shell wrapper around luasession; gdb runs luasession itself.
        env LD_LIBRARY_PATH=/usr/lib/ardour7 ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 \
            ARDOUR_DLL_PATH=/usr/lib/ardour7 VAMP_PATH=/usr/lib/ardour7/vamp \
            gdb -q -batch -return-child-result -ex 'handle SIGPIPE SIG32 SIG33 SIG34 SIG35 nostop noprint pass' \
            -ex run -ex 'bt 25' --args /usr/lib/ardour7/luasession "$script" >"$log" 2>&1 || true
        # gdb reports a fatal signal as "... received signal SIG..." followed by the backtrace.
        local crash="received signal SIG"
        if grep -q "CORVANE-DAW OK" "$log" && ! grep -q "$crash" "$log"; then
            return 0
        fi
        # glibc aborts when it finds the heap already corrupted while freeing: the frame that frees
        # (often the plug-in's destructor, which frees the most) is not the one that corrupted it.
        # Ardour 7.3's Lua tool does this by itself now and then, with or without a plug-in.
        if grep -q "$crash" "$log" && grep -A40 "$crash" "$log" | grep -q "malloc_printerr"; then
            heap_aborts=$((heap_aborts + 1))
            echo "  glibc found the heap corrupted on attempt $attempt ($(grep -m1 -o 'malloc_printerr (str=[^"]*"[^"]*"' "$log" | sed 's/.*"\(.*\)"/\1/')," \
                "while freeing in $(grep -A40 "$crash" "$log" | grep -m1 -E '^#[0-9]+ .* in [A-Za-z_]+::' | sed 's/^#[0-9]* *0x[0-9a-f]* in //; s/ (.*//')); retrying" >&2
            continue
        fi
        if grep -q "$crash" "$log" && grep -A40 "$crash" "$log" | grep -q "^#.*Corvane"; then
            plugin_crashes=$((plugin_crashes + 1))
            echo "  CRASH in the plug-in (attempt $attempt):" >&2
            grep -A25 "$crash" "$log" | grep "^#" | head -n 20 >&2
            return 1
        fi
        if grep -q "$crash" "$log"; then
            ardour_crashes=$((ardour_crashes + 1))
            echo "  Ardour crashed outside the plug-in on attempt $attempt ($(grep -m1 -B1 "$crash" "$log" | head -n 1);" \
                "$(grep -A40 "$crash" "$log" | grep -m1 -E '^#[0-9]+ .* in (ARDOUR|AudioGrapher|PBD)::' | sed 's/^#[0-9]* *0x[0-9a-f]* in //; s/ (.*//')); retrying" >&2
            continue
        fi
        echo "  Ardour run failed (attempt $attempt): $(grep -m1 '^Error' "$log" || tail -n 1 "$log")" >&2
        return 1
    done
    return 1
}

printf '%-5s %6s %6s %14s\n' format rate buffer "residual (dB)"
for format in $formats; do
    for rate in $rates; do
        export CORVANE_DAW_FORMAT="$format" CORVANE_DAW_RATE="$rate" CORVANE_DAW_NAME=roundtrip
        export CORVANE_DAW_DIR="$work/$format-$rate"
        if [ "$format" = vst3 ]; then export CORVANE_DAW_PLUGIN="$vst3_id"; else export CORVANE_DAW_PLUGIN="$lv2_uri"; fi

        rm -rf "$CORVANE_DAW_DIR"
        if ! run_ardour "$root/scripts/daw/create-session.lua" "$work/create-$format-$rate.log"; then
            echo "$format $rate: the session could not be created" >&2
            failures=$((failures + 1))
            continue
        fi
        takes="$CORVANE_DAW_DIR/interchange/$format-$rate/audiofiles"
        python3 "$audio" fill "$takes"/*%L.wav "$takes"/*%R.wav "$work/input-$rate.wav"
        if [ "$format" = vst3 ]; then
            python3 "$audio" state-vst3 "$CORVANE_DAW_DIR/roundtrip.ardour" "$work/state-$format-$rate.bin"
        else
            python3 "$audio" state-lv2 "$CORVANE_DAW_DIR" "$work/state-$format-$rate.bin"
        fi

        for buffer in $buffers; do
            export CORVANE_DAW_BUFFER="$buffer"
            rm -rf "$CORVANE_DAW_DIR/export"
            if ! run_ardour "$root/scripts/daw/export-session.lua" "$work/export-$format-$rate-$buffer.log"; then
                printf '%-5s %6s %6s %14s\n' "$format" "$rate" "$buffer" "no export"
                failures=$((failures + 1))
                continue
            fi
            exported="$(find "$CORVANE_DAW_DIR/export" -name '*.wav' | head -n 1)"
            "$render" --state "$work/state-$format-$rate.bin" --block-size "$buffer" --bpm 120 --channels 2 \
                --tail 1 "$work/input-$rate.wav" "$work/render.wav" >/dev/null
            if residual="$(python3 "$audio" compare "$exported" "$work/render.wav" 2048 "$limit_db")"; then
                printf '%-5s %6s %6s %14s\n' "$format" "$rate" "$buffer" "$residual"
            else
                printf '%-5s %6s %6s %14s  FAIL\n' "$format" "$rate" "$buffer" "$residual"
                failures=$((failures + 1))
            fi
        done
    done
done

echo "Ardour's own crashes (retried): $ardour_crashes; heap corruption found by glibc (retried): $heap_aborts;" \
    "plug-in crashes: $plugin_crashes; failures: $failures"
[ "$failures" -eq 0 ] && [ "$plugin_crashes" -eq 0 ]

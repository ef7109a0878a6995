#!/usr/bin/env bash
# Runs the built Standalone with saved settings that choose JACK, the way a user who picked JACK in
# its audio settings starts it again, and asks it to quit with a signal.
#
# Usage: run-standalone-jack.sh <Standalone executable> <plug-in name> <case> <settings writer>
#                               <knob settings>
#   quit-on-int   a JACK server of its own (the dummy backend, no sound card, two capture and two
#                 playback ports) and saved settings with the plug-in's knobs set (written by the knob
#                 settings tool, standalone_knob_settings) that open the second input alone: the
#                 Standalone's client joins the server with that input and both outputs connected (its
#                 processor takes one input and gives two outputs); SIGINT ends it through its normal
#                 shutdown: exit status 0, its ports gone from the server, and its settings written back
#                 with the audio settings as they were and a plug-in state, saved at quitting, that
#                 restores the knobs.
#   quit-on-term  the same with SIGTERM, and saved settings that open both inputs (as a Standalone
#                 whose processor took two saved them): the first alone is connected, and kept.
#   no-server     no JACK server: the Standalone must still start (on another device type, or none)
#                 and quit on SIGINT with exit status 0.
#   deep-in-the-file, deep-in-the-audio-setup, deep-in-the-plugin-state
#                 no JACK server, and settings that hold a tree 30,000 levels deep (written by the
#                 settings writer, standalone_deep_settings) in the file's own XML, in the audio setup
#                 or in the plug-in's state, on a stack of 512 KiB: the Standalone must start and quit
#                 on SIGINT with exit status 0. The first two files are moved aside as they were and
#                 fresh settings written; the third is kept, with its own value, and the plug-in's
#                 restore refuses the state.
# Needs an X display (run it under xvfb-run), jackd and jack_lsp.
set -euo pipefail

if (($# != 5)); then
    echo "usage: $0 <Standalone executable> <plug-in name> <quit-on-int|quit-on-term|no-server|deep-...>" \
        "<settings writer> <knob settings>" >&2
    exit 2
fi
standalone=$1
name=$2
case=$3
settings_writer=$4
knob_settings=$5
with_server=false
# The saved input channels (binary, lowest channel last) of the cases with a server, and those the
# Standalone is to open and keep: never more than its processor's one input.
case $case in
    quit-on-int) quit_signal=INT with_server=true saved_inputs=10 kept_inputs=10 ;;
    quit-on-term) quit_signal=TERM with_server=true saved_inputs=11 kept_inputs=1 ;;
    no-server) quit_signal=INT ;;
    deep-in-the-file | deep-in-the-audio-setup | deep-in-the-plugin-state)
        quit_signal=INT
        [[ -x $settings_writer ]] || {
            echo "the $case case needs the settings writer" >&2
            exit 2
        }
        ;;
    *)
        echo "unknown case $case" >&2
        exit 2
        ;;
esac
if [[ -z ${DISPLAY:-} ]]; then
    echo "no X display: run this under xvfb-run" >&2
    exit 2
fi

startup_seconds=30
quit_seconds=15

work=$(mktemp -d "${TMPDIR:-/tmp}/cinderpeak-standalone-jack.XXXXXX")
jackd_pid=
standalone_pid=

is_running() {
    local pid=$1 stat
    [[ -n $pid ]] || return 1
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
    stat=${stat##*) }
    [[ ${stat%% *} != Z ]]
}

# jack_lsp, given a few seconds: a client can wait for ever on a server that stopped answering, or on
# another client of the same name (see tests/standalone/CMakeLists.txt); a call that does not end
# counts as one that failed, and the waits below go on until their own deadlines.
lsp() { timeout --kill-after=1 5 jack_lsp "$@"; }

cleanup() {
    local status=$?
    if ((status != 0)) && is_running "$jackd_pid"; then
        echo "---- the JACK server's ports and connections ----"
        lsp -c 2>&1 || true
    fi
    if is_running "$standalone_pid"; then
        kill -KILL "$standalone_pid" 2>/dev/null || true
    fi
    if [[ -n $standalone_pid ]]; then
        wait "$standalone_pid" 2>/dev/null || true
    fi
    if is_running "$jackd_pid"; then
        kill -TERM "$jackd_pid" 2>/dev/null || true
    fi
    if [[ -n $jackd_pid ]]; then
        wait "$jackd_pid" 2>/dev/null || true
    fi
    if ((status != 0)); then
        if [[ -n $jackd_pid && -s $work/expected-connections ]]; then
            echo "---- the connections the saved settings ask for ----"
            cat "$work/expected-connections"
        fi
        for log in jackd standalone; do
            if [[ -s $work/$log.log ]]; then
                echo "---- $log output (last lines; the X server's BadAtom reports left out) ----"
                grep -v 'X returned BadAtom' "$work/$log.log" | tail -n 40 || true
            fi
        done
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
trap 'echo "FAIL: line $LINENO: a command failed" >&2' ERR
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The time in microseconds (EPOCHREALTIME without its decimal separator, whatever the locale).
now_us() {
    local t=$EPOCHREALTIME
    echo "${t//[!0-9]/}"
}
seconds_since() {
    local us=$(($(now_us) - $1))
    printf '%d.%01d' $((us / 1000000)) $((us % 1000000 / 100000))
}

# Runs a command every 0.1 s until it succeeds; fails after the given number of seconds, or at
# once when a process that must stay up (the third argument, a pid) has ended.
wait_for() {
    local seconds=$1 what=$2 watched=$3
    shift 3
    local deadline=$(($(now_us) + seconds * 1000000))
    until "$@"; do
        if [[ -n $watched ]] && ! is_running "$watched"; then
            fail "$what: the process $watched ended first"
        fi
        if (($(now_us) > deadline)); then
            fail "$what: not within $seconds s"
        fi
        sleep 0.1
    done
}

# A server name of our own, so that a user's running JACK server is never touched and parallel runs
# never meet; no client may start a server by itself. In the no-server case no server of that name
# exists.
export JACK_DEFAULT_SERVER="cinderpeak-test-$$-$RANDOM"
export JACK_NO_START_SERVER=1

if $with_server && [[ ! -x $knob_settings ]]; then
    echo "the $case case needs the knob settings tool" >&2
    exit 2
fi

if $with_server; then
    jackd --no-realtime --name "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 -C 2 -P 2 \
        >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    server_answers() { lsp >/dev/null 2>&1; }
    wait_for "$startup_seconds" "the JACK server answers" "$jackd_pid" server_answers
fi

# The Standalone keeps its settings in ~/.config/<name>.settings (JUCE's PropertiesFile as XML); its
# "audioSetup" value is the audio device manager's state. HOME points elsewhere so that a user's
# own settings are never read or written. With no ALSA device JUCE falls back to JACK by itself, but
# opens the first input: the second one alone shows that these settings were read.
home="$work/home"
settings="$home/.config/$name.settings"
mkdir -p "$home/.config"
if [[ $case == deep-* ]]; then
    "$settings_writer" "${case#deep-}" "$settings"
    cp "$settings" "$work/written-settings"
elif $with_server; then
    "$knob_settings" write "$settings" "$saved_inputs"
    cp "$settings" "$work/written-settings"
else
    cat >"$settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceInChans="10" audioDeviceOutChans="11"/>
  </VALUE>
</PROPERTIES>
XML
fi

# A host may give the thread that restores a plug-in's state 1 MiB of stack or less; the deep cases
# give the Standalone, its main thread included, half of that.
stack_kib=
if [[ $case == deep-* ]]; then
    stack_kib=512
fi
(
    if [[ -n $stack_kib ]]; then
        ulimit -s "$stack_kib"
    fi
    HOME=$home XDG_CONFIG_HOME=$home/.config exec "$standalone"
) >"$work/standalone.log" 2>&1 &
standalone_pid=$!
started=$(now_us)

# JUCE's JACK device names its client after the plug-in and registers in_<n> and out_<n> for every
# channel of the chosen device (the dummy backend's two capture and two playback ports); it connects
# the channels it opens. The connections exist only once the client is active, so they show that
# the device was opened, not just created.
expected_connections="$work/expected-connections"
if $with_server; then
    for ((channel = 1; channel <= ${#kept_inputs}; ++channel)); do
        if [[ ${kept_inputs:${#kept_inputs}-channel:1} == 1 ]]; then
            echo "$name:in_$channel <- system:capture_$channel"
        fi
    done >"$expected_connections"
    cat >>"$expected_connections" <<TXT
$name:out_1 -> system:playback_1
$name:out_2 -> system:playback_2
TXT
fi

# jack_lsp -c prints each port followed by its connections, indented.
client_connections() {
    lsp -c 2>/dev/null | awk -v client="$name:" '
        /^[^ \t]/ { port = $0; next }
        index(port, client) == 1 {
            peer = $0; sub(/^[ \t]+/, "", peer)
            if (peer ~ /^system:capture_/)  print port " <- " peer
            if (peer ~ /^system:playback_/) print port " -> " peer
        }' | sort
}
connections_as_expected() { diff -q <(client_connections) "$expected_connections" >/dev/null; }

# The application catches SIGINT and SIGTERM as it is created (signal n is bit n - 1 of the
# caught-signal mask); until then SIGINT is ignored, as for any background job of a script, and would
# be lost. Once caught, the quit waits for the application's initialise (the window, the audio
# device) to return.
catches_quit_signals() {
    local mask
    mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$standalone_pid/status" 2>/dev/null) || return 1
    [[ -n $mask ]] && (((16#$mask & 0x4002) == 0x4002))
}

if ! $with_server; then
    wait_for "$startup_seconds" "the Standalone catches SIGINT and SIGTERM" "$standalone_pid" \
        catches_quit_signals
    echo "Standalone up after $(seconds_since "$started") s"
else
    wait_for "$startup_seconds" "the Standalone's ports connected on the JACK server" "$standalone_pid" \
        connections_as_expected
    echo "client connected after $(seconds_since "$started") s:"
    client_connections || true
fi

kill "-$quit_signal" "$standalone_pid"
asked=$(now_us)
standalone_ended() { ! is_running "$standalone_pid"; }
wait_for "$quit_seconds" "the Standalone ends after SIG$quit_signal" "" standalone_ended
status=0
wait "$standalone_pid" || status=$?
standalone_pid=
echo "ended $(seconds_since "$asked") s after SIG$quit_signal with exit status $status"

if $with_server; then
    client_gone() {
        local ports
        ports=$(lsp 2>/dev/null) || return 1
        ! grep -q "^$name:" <<<"$ports"
    }
    wait_for "$quit_seconds" "the Standalone's ports leave the JACK server" "$jackd_pid" client_gone
fi

# JUCE's assertions and, on a normal shutdown, its leak detector print to the standard error only.
if grep -E 'JUCE Assertion failure|Leaked objects detected' "$work/standalone.log"; then
    fail "JUCE reported the above"
fi

((status == 0)) || fail "exit status $status after SIG$quit_signal, not 0"
# The normal shutdown writes the settings back, the window's position among them.
grep -q '<VALUE name="windowX"' "$settings" || fail "settings not written back on quit"
if $with_server; then
    grep -q 'deviceType="JACK"' "$settings" || fail "the saved settings no longer choose JACK"
    grep -q "audioDeviceInChans=\"$kept_inputs\"" "$settings" ||
        fail "the saved settings do not open the input(s) $kept_inputs"
    problems=$("$knob_settings" check "$work/written-settings" "$settings" 2>&1) ||
        fail "the saved plug-in state after SIG$quit_signal: ${problems##*$'\n'}"
fi

# The writer puts a value of the file's own first.
if [[ $case == deep-* ]]; then
    own_value=$(grep -m1 -o '<VALUE name="[^"]*" val="[^"]*"/>' "$work/written-settings")
fi
case $case in
    deep-in-the-plugin-state)
        [[ ! -e $settings.refused ]] || fail "settings holding a deep state were moved aside"
        grep -qF "$own_value" "$settings" || fail "the settings' own value $own_value was lost"
        ;;
    deep-*)
        cmp -s "$settings.refused" "$work/written-settings" ||
            fail "the refused settings were not moved aside as they were"
        ! grep -qF "$own_value" "$settings" || fail "the refused settings were read"
        ;;
esac

echo "settings after quitting (their first 2000 bytes):"
head -c 2000 "$settings"
echo
echo PASS

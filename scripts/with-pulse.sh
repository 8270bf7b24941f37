#!/bin/bash
# Runs a command against a private PulseAudio server with one null sink, then stops the server.
# Usage: scripts/with-pulse.sh <command...>; exits with the command's status.
set -u
if [ $# -eq 0 ]; then
    echo "usage: $0 <command...>" >&2
    exit 2
fi

T=$(mktemp -d "${TMPDIR:-/tmp}/folio-pulse.XXXXXX")
export HOME=$T/home XDG_RUNTIME_DIR=$T/run PULSE_RUNTIME_PATH=$T/run/pulse PULSE_STATE_PATH=$T/state \
       PULSE_SERVER=unix:$T/run/pulse/native
mkdir -p -m 700 "$XDG_RUNTIME_DIR" "$PULSE_STATE_PATH" "$HOME"

# norewinds=1: without it a null sink starts new streams 0.5-2 s late.
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=file:$T/pa.log \
    -L "module-null-sink sink_name=test_null norewinds=1" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$T/run/pulse/native" &
PA_PID=$!

cleanup() {
    kill "$PA_PID" 2>/dev/null && wait "$PA_PID" 2>/dev/null
    rm -rf "$T"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

tries=0
until pactl info >/dev/null 2>&1; do
    if ! kill -0 "$PA_PID" 2>/dev/null || [ $tries -ge 200 ]; then
        echo "with-pulse.sh: the PulseAudio server did not start; its log:" >&2
        cat "$T/pa.log" >&2 2>/dev/null
        exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
done

"$@"

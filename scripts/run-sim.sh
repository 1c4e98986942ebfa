#!/bin/sh
# Fresh Debian 12 to a running panel on a simulated cabinet: packages, configure, build, a
# runtime tree under run-tree/ (or $RUN_DIR), the simulator, then the panel.
# However it is stopped (Ctrl-C, the terminal closed, SIGTERM, SIGINT from a script), both
# programs stop and what they made in the tree goes with them; when one of them ends, the other
# is stopped too.
#
# Run again under bash (for wait -n) with SIGINT and SIGTERM at their defaults: a script starts
# its background jobs with SIGINT ignored, and a shell can never trap a signal that was ignored
# when it started. The marker holds the process id, which exec keeps, so a marker inherited
# from another run does not pass for the restart.
if [ -z "$BASH_VERSION" ] || [ "$STATIONPANEL_RUN_SIM" != "$$" ]; then
    STATIONPANEL_RUN_SIM=$$ exec env --default-signal=INT,TERM bash "$0" "$@"
fi
unset STATIONPANEL_RUN_SIM
set -e
# The checkout is found from the script's own path, which may be reached through a link; a
# relative RUN_DIR is taken from where the command was run.
CALLER=$(pwd)
TOP=$(cd "$(dirname "$(readlink -f "$0")")/.." && pwd)
cd "$TOP"
case ${RUN_DIR:-} in
'') RUN=$TOP/run-tree ;;
/*) RUN=$RUN_DIR ;;
*) RUN=$CALLER/$RUN_DIR ;;
esac
mkdir -p "$RUN"
RUN=$(cd "$RUN" && pwd)

# One run per tree: a second would re-point the pty link and the command FIFO, empty sim.log and
# put a second panel and simulator on the bus, and its stop would remove the first run's FIFO
# and link. The lock is held by this shell and, through the inherited descriptor, by the two
# programs, so it is free only when all of them have ended.
LOCK=$RUN/run-sim.lock
exec 9>>"$LOCK"
if ! flock -n 9; then
    holder=$(cat "$LOCK" 2>/dev/null || true)
    echo "run-sim.sh: $RUN is in use by the run command with process id ${holder:-unknown} (and the panel and simulator it started); stop that run first, or give this one another tree with RUN_DIR." >&2
    exit 1
fi
echo $$ > "$LOCK"

# True when something listens on TCP port $1, on any address.
port_listening() {
    local hex f sl addr rem st rest
    hex=$(printf '%04X' "$1")
    for f in /proc/net/tcp /proc/net/tcp6; do
        [ -r "$f" ] || continue
        while read -r sl addr rem st rest; do
            [ "$st" = 0A ] && [ "${addr##*:}" = "$hex" ] && return 0
        done < "$f"
    done
    return 1
}

# Without a display the panel shows its screen on Qt's VNC platform: on a port that is already
# taken it would run with a screen nobody can reach.
PORT=""
if [ -z "$QT_QPA_PLATFORM" ] && [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
    PORT=${VNC_PORT:-5900}
    case $PORT in
    '' | *[!0-9]*) PORT=0 ;;
    *) PORT=$((10#$PORT)) ;;
    esac
    if [ "$PORT" -lt 1 ] || [ "$PORT" -gt 65535 ]; then
        echo "run-sim.sh: VNC_PORT must be a port number from 1 to 65535, not '$VNC_PORT'." >&2
        exit 2
    fi
    if port_listening "$PORT"; then
        free=$((PORT + 1))
        while port_listening "$free"; do free=$((free + 1)); done
        echo "run-sim.sh: port $PORT is already in use, so the panel's screen could not be reached there; run again with a free port, for example VNC_PORT=$free." >&2
        exit 1
    fi
fi

sh scripts/deps.sh
BUILD=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$JOBS"
BIN=$(cd "$BUILD/bin" && pwd)

# Configuration comes fresh from the template; logs and settings of earlier runs stay.
cp -a runtime/. "$RUN/"
cp "$BIN/abc.qm" "$RUN/bin/abc.qm"
mkdir -p "$RUN/log" "$RUN/tmp" "$RUN/dev" "$RUN/etc" "$RUN/can"
[ -f "$RUN/etc/eth0-setting" ] || printf 'IP=192.168.1.10\nMask=255.255.255.0\nGateway=192.168.1.1\n' > "$RUN/etc/eth0-setting"
# The switch keeps its settings from run to run; a fresh tree gets our sample, which the panel
# reads at start before the switch is opened.
[ -e "$RUN/conf-sts/param_0.ini" ] || cp runtime/conf-sts/default/param_0.ini "$RUN/conf-sts/param_0.ini"
# The board's devices as plain files, as at power-up: GPIO one byte per pin (14 pins, all 0; an
# input is held active by a 1 at its offset), the buzzer's frequency (0: silent), the bytes
# switching the backlight, the watchdog. Made anew rather than written through, so that a link
# left in their place never leads to a device of this machine.
for d in gpio pwm backlight watchdog; do rm -f "$RUN/dev/$d"; done
head -c 14 /dev/zero > "$RUN/dev/gpio"
printf '0\n' > "$RUN/dev/pwm"
: > "$RUN/dev/backlight"
: > "$RUN/dev/watchdog"
export STATIONPANEL_ROOT="$RUN"
export LC_NUMERIC=C
# Qt's runtime folder lives in the tree, not in a fixed folder under /tmp; only a Wayland session
# keeps its own, where its display socket is.
if [ -z "$WAYLAND_DISPLAY" ] || [ -z "$XDG_RUNTIME_DIR" ]; then
    mkdir -p "$RUN/run"
    chmod 700 "$RUN/run"
    export XDG_RUNTIME_DIR="$RUN/run"
fi

SIM_PID=""
PANEL_PID=""
# Stops both programs and removes what one that was killed outright could not: its bus
# endpoints, the command FIFO and the links to the simulator's ptys (another program may be
# given such a pty next).
stop_all() {
    set +e
    trap '' INT TERM HUP
    [ -n "$1" ] && echo "$1" >&2
    for p in $PANEL_PID $SIM_PID; do kill -TERM "$p" 2>/dev/null; done
    n=0
    while [ $n -lt 50 ]; do
        alive=""
        for p in $PANEL_PID $SIM_PID; do kill -0 "$p" 2>/dev/null && alive=1; done
        [ -z "$alive" ] && break
        sleep 0.1
        n=$((n + 1))
    done
    for p in $PANEL_PID $SIM_PID; do kill -KILL "$p" 2>/dev/null; done
    wait 2>/dev/null
    [ -n "$PANEL_PID" ] && rm -f "$RUN"/can/*/"ep-$PANEL_PID-"*
    [ -n "$SIM_PID" ] && rm -f "$RUN"/can/*/"sim-$SIM_PID-"*
    [ -p "$RUN/sim.ctl" ] && rm -f "$RUN/sim.ctl"
    for l in "$RUN/dev/ttySAC1" "$RUN/dev/ttySAC3"; do
        [ -L "$l" ] && rm -f "$l"
    done
    exit "$2"
}
trap 'stop_all "Stopping the panel and the simulated cabinet." 130' INT
trap 'stop_all "Stopping the panel and the simulated cabinet." 143' TERM
trap 'stop_all "Stopping the panel and the simulated cabinet." 129' HUP

"$BIN/cabinetsim" --root "$RUN" > "$RUN/sim.log" 2>&1 &
SIM_PID=$!
echo "Simulated cabinet started (pid $SIM_PID); its messages go to $RUN/sim.log."

cd "$RUN/bin"
if [ -z "$PORT" ]; then
    echo "Panel starting (Ctrl-C stops it and the simulated cabinet)."
    "$BIN/stationpanel" "$@" &
else
    echo "No display: the panel runs on Qt's VNC platform. Look at it with a VNC viewer on localhost:$PORT"
    echo "(for example: vncviewer localhost:$PORT, from the Debian package tigervnc-viewer). Stop with Ctrl-C."
    QT_QPA_PLATFORM="vnc:size=800x600:port=$PORT" "$BIN/stationpanel" "$@" &
fi
PANEL_PID=$!

rc=0
wait -n "$PANEL_PID" "$SIM_PID" || rc=$?
if kill -0 "$PANEL_PID" 2>/dev/null; then
    stop_all "The simulated cabinet ended (exit status $rc; see $RUN/sim.log): stopping the panel." "$rc"
fi
stop_all "The panel ended (exit status $rc): stopping the simulated cabinet." "$rc"

#!/bin/sh
# Fresh Debian 12 or 13 to a running panel on a simulated cabinet: packages, configure, build
# what the run needs, a runtime tree under run-tree/ (or $RUN_DIR), the simulator, then the panel.
# However it is stopped (Ctrl-C, the terminal closed, SIGTERM, SIGINT from a script, or killed
# outright), the build or the programs stop and what they made in the tree goes with them; when
# one of them ends, the others are stopped too.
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

# A port above $1 that nothing listens on, to name in a refusal.
free_port_after() {
    local free=$(($1 + 1))
    while port_listening "$free"; do free=$((free + 1)); done
    echo "$free"
}

# Refuses a VNC port that something listens on; $1, when given, says more of when it was taken.
refuse_taken_port() {
    echo "run-sim.sh: port $PORT is already in use${1:+ ($1)}, so the panel's screen could not be reached there; run again with a free port, for example VNC_PORT=$(free_port_after "$PORT")." >&2
}

# Without a display the panel gets one of its own, an X server whose screen is served over VNC
# on the loopback only (TigerVNC's Xtigervnc): with no password, the screen must not be open to
# the network. On a port that is already taken nobody could reach it.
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
        refuse_taken_port
        exit 1
    fi
fi

# The package manager is left to finish what it began, but without the lock: a stop here must
# not keep the tree in use.
sh scripts/deps.sh 9>&-
BUILD=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}

# A build step ($@) runs in a process group of its own, which a stop ends whole: cmake, make and
# every compiler, not only the process started here. Its first process, a shell, gets SIGTERM
# from the kernel when this shell dies, however it dies (kill -9 too), and passes it on to the
# group. The build gets no descriptor of the lock, so that nothing of it can hold the tree.
BUILD_PID=""
build_step() {
    setpriv --pdeathsig TERM -- setsid sh -c '[ "$PPID" = "$0" ] || exit 1
        trap "trap \"\" TERM; kill -TERM 0; wait; exit 143" TERM
        "$@" &
        wait $!' "$$" "$@" 9>&- &
    BUILD_PID=$!
    wait "$BUILD_PID"
}
# Whether a process of the build's group still runs. One that has ended but waits to be reaped
# (its parent gone, by whoever is process 1 here, which may take seconds) holds nothing. A
# process may end between the listing and the read: its error is silenced before the file is
# opened.
build_runs() {
    local f line
    for f in /proc/[0-9]*/stat; do
        read -r line 2>/dev/null < "$f" || continue
        set -- ${line##*) }
        [ "$1" != Z ] && [ "$3" = "$BUILD_PID" ] && return 0
    done
    return 1
}
# Ends the build's group: SIGTERM, up to five seconds to end, then SIGKILL for what is left.
stop_build() {
    local n=0
    set +e
    trap '' INT TERM HUP
    echo "Stopping the build." >&2
    if [ -n "$BUILD_PID" ]; then
        kill -TERM -- -"$BUILD_PID" "$BUILD_PID" 2>/dev/null
        while build_runs && [ $n -lt 50 ]; do
            sleep 0.1
            n=$((n + 1))
        done
        kill -KILL -- -"$BUILD_PID" 2>/dev/null
        wait 2>/dev/null
    fi
    exit "$1"
}
trap 'stop_build 130' INT
trap 'stop_build 143' TERM
trap 'stop_build 129' HUP
build_step cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only what runs: the panel (which brings its libraries), the simulator and the translation;
# the tests and benchmarks are the test command's.
build_step cmake --build "$BUILD" -j "$JOBS" --target stationpanel cabinetsim translations
BUILD_PID=""
trap - INT TERM HUP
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

# Runs a program ($@) in the place of the calling subshell, started with `&`, so that the
# kernel sends it SIGTERM when this shell ends, however it ends (kill -9 too): none of the
# programs runs on without it, holding the tree's lock. The signal goes with the death of the
# thread that forked the program, and this shell has only the one. A shell that died before the
# signal was set is caught by the parent check that follows.
die_with_me() {
    exec setpriv --pdeathsig TERM -- sh -c '[ "$PPID" = "$0" ] || exit 1; exec "$@"' "$$" "$@"
}

# Sends SIGTERM to the processes given, waits up to five seconds for them to end, then kills
# what is left.
end_procs() {
    local p n alive
    for p in "$@"; do kill -TERM "$p" 2>/dev/null; done
    n=0
    while [ $n -lt 50 ]; do
        alive=""
        for p in "$@"; do kill -0 "$p" 2>/dev/null && alive=1; done
        [ -z "$alive" ] && break
        sleep 0.1
        n=$((n + 1))
    done
    for p in "$@"; do kill -KILL "$p" 2>/dev/null; done
}

SIM_PID=""
PANEL_PID=""
XVNC_PID=""
# Stops the programs and removes what one that was killed outright could not: its bus
# endpoints, the command FIFO and the links to the simulator's ptys (another program may be
# given such a pty next). The X server goes last, so that the panel is not ended by losing its
# display before it could clean up.
stop_all() {
    set +e
    trap '' INT TERM HUP
    [ -n "$1" ] && echo "$1" >&2
    end_procs $PANEL_PID $SIM_PID
    [ -n "$XVNC_PID" ] && end_procs "$XVNC_PID"
    wait 2>/dev/null
    [ -n "$PANEL_PID" ] && rm -f "$RUN"/can/*/"ep-$PANEL_PID-"*
    [ -n "$SIM_PID" ] && rm -f "$RUN"/can/*/"sim-$SIM_PID-"*
    [ -p "$RUN/sim.ctl" ] && rm -f "$RUN/sim.ctl"
    [ -p "$RUN/run/displayfd" ] && rm -f "$RUN/run/displayfd"
    for l in "$RUN/dev/ttySAC1" "$RUN/dev/ttySAC3"; do
        [ -L "$l" ] && rm -f "$l"
    done
    exit "$2"
}
trap 'stop_all "Stopping the panel and the simulated cabinet." 130' INT
trap 'stop_all "Stopping the panel and the simulated cabinet." 143' TERM
trap 'stop_all "Stopping the panel and the simulated cabinet." 129' HUP

if [ -n "$PORT" ]; then
    # The port was free before the build, which may have taken minutes: look again, so that a
    # port taken meanwhile stops the command before it starts anything.
    if port_listening "$PORT"; then
        refuse_taken_port "it was free when the command started"
        exit 1
    fi
    # The X server picks a free display and writes its number when it takes clients; the FIFO
    # is held open here for reading, so that neither side waits on the other's open. The server
    # catches SIGINT, though a script's background job starts with it ignored: it runs in a
    # session of its own, so that a terminal's Ctrl-C, which goes to the command's whole process
    # group, does not end it before the panel; the stop ends it last. setsid does not fork (the
    # job leads no group), so the process id and the death signal stay the X server's.
    fifo=$RUN/run/displayfd
    rm -f "$fifo"
    mkfifo -m 600 "$fifo"
    exec 4<> "$fifo"
    die_with_me setsid Xtigervnc -displayfd 3 -rfbport "$PORT" -localhost -SecurityTypes None \
        -geometry 800x600 -depth 24 -nolisten tcp -desktop stationpanel \
        3> "$fifo" 4<&- < /dev/null > "$RUN/xvnc.log" 2>&1 &
    XVNC_PID=$!
    SCREEN=""
    n=0
    while [ -z "$SCREEN" ] && [ $n -lt 30 ] && kill -0 "$XVNC_PID" 2>/dev/null; do
        read -r -t 1 SCREEN <&4 || true
        n=$((n + 1))
    done
    exec 4<&-
    rm -f "$fifo"
    case $SCREEN in
    '' | *[!0-9]*)
        # A port can still be taken between the look and the bind, or held by a program that
        # does not listen on it: the X server then says why it could not bind.
        why=$(sed -n 's/.*failed to bind socket: *//p' "$RUN/xvnc.log" 2>/dev/null | head -n 1)
        case $why in
        *"in use"*) stop_all "run-sim.sh: port $PORT is busy: the panel's X server could not listen on it ($why); run again with a free port, for example VNC_PORT=$(free_port_after "$PORT")." 1 ;;
        ?*) stop_all "run-sim.sh: the panel's X server could not listen on port $PORT ($why; see $RUN/xvnc.log)." 1 ;;
        esac
        stop_all "run-sim.sh: the panel's X server did not start (see $RUN/xvnc.log)." 1
        ;;
    esac
fi

die_with_me "$BIN/cabinetsim" --root "$RUN" > "$RUN/sim.log" 2>&1 &
SIM_PID=$!
echo "Simulated cabinet started (pid $SIM_PID); its messages go to $RUN/sim.log."

cd "$RUN/bin"
if [ -z "$PORT" ]; then
    echo "Panel starting (Ctrl-C stops it and the simulated cabinet)."
    die_with_me "$BIN/stationpanel" "$@" &
else
    echo "No display: the panel's screen is served over VNC on this machine's loopback only, port $PORT"
    echo "(no password). Here: vncviewer 127.0.0.1:$PORT (Debian package tigervnc-viewer). From your own"
    echo "desktop: ssh -N -L $PORT:127.0.0.1:$PORT you@this-machine, then vncviewer 127.0.0.1:$PORT there;"
    echo "the first port of -L is the desktop's end and may be any free port there (vncviewer then names it)."
    echo "Ctrl-C stops it."
    die_with_me env QT_QPA_PLATFORM=xcb DISPLAY=":$SCREEN" "$BIN/stationpanel" "$@" &
fi
PANEL_PID=$!

rc=0
wait -n "$PANEL_PID" "$SIM_PID" $XVNC_PID || rc=$?
if ! kill -0 "$PANEL_PID" 2>/dev/null; then
    stop_all "The panel ended (exit status $rc): stopping the simulated cabinet." "$rc"
elif ! kill -0 "$SIM_PID" 2>/dev/null; then
    stop_all "The simulated cabinet ended (exit status $rc; see $RUN/sim.log): stopping the panel." "$rc"
fi
stop_all "The panel's X server ended (exit status $rc; see $RUN/xvnc.log): stopping the panel and the simulated cabinet." "$rc"

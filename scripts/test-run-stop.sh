#!/bin/sh
# Stops the run command (scripts/run-sim.sh) every way a person or a script does, kill -9 of the
# command itself included, and checks each time that the panel, the simulator and the run
# command have ended and that nothing of theirs is left in the runtime tree: no bus endpoint, no
# command FIFO, no link to a pty. Also stopped by SIGTERM or kill -9 during its build with no
# terminal (the build ends too, nothing is said of processes that end meanwhile, and a new start
# works at once), started while another apt-get holds the package lists' or the dpkg lock (it
# waits, names the holder once and goes on), with the packages script alone on a lock table of
# the test's own (a holder of the lock file is waited for, found by the file's device, the
# mount's or the holder's open files, one of the same inode on another filesystem is not; each
# of two holders is named once; the bound of the wait, counted from the first wait, ends it;
# what a stopped dpkg left is finished once the lock is free; as a user who is not root, apt-get
# and dpkg --configure -a go through sudo, and as root never), started through a link, with its
# restart marker already in the environment, a second time on a tree in use (refused; the first
# run goes on), again at once on a tree whose run was killed outright, without a display (the
# screen served on the loopback alone), stopped by SIGINT to its process group without a display
# (the X server is not in it), with the VNC port taken (refused), with the port taken during the
# build (refused before anything starts) and with the port bound where the X server cannot take
# it (the busy port named).
# Uses the build in build/ (or $BUILD_DIR), which the run command brings up to date; the panel
# runs on Qt's offscreen platform in a throw-away tree but for the runs without a display.
# It takes minutes: 13 once built, on six cores that other work kept busy.
cd "$(dirname "$0")/.."
TOP=$(pwd)
WORK=$(mktemp -d /tmp/run-stop-XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export QT_QPA_PLATFORM=offscreen
passed=0
failed=0

# Waits until the panel and the simulator are both on the bus of tree $1; sets PANEL and SIM.
# Gives up when the run command $2 (when given) has ended.
wait_ready() {
    PANEL=""
    SIM=""
    n=0
    while [ $n -lt 600 ]; do
        [ -n "$2" ] && ! kill -0 "$2" 2>/dev/null && return 1
        for f in "$1"/can/can0/ep-*-*; do [ -S "$f" ] && PANEL=$(basename "$f" | cut -d- -f2); done
        for f in "$1"/can/can0/sim-*-*; do [ -S "$f" ] && SIM=$(basename "$f" | cut -d- -f2); done
        [ -n "$PANEL" ] && [ -n "$SIM" ] && [ -p "$1/sim.ctl" ] && return 0
        sleep 0.5
        n=$((n + 1))
    done
    return 1
}

# The process ids of the children of process $1 whose command name is $2.
children_named() {
    for f in /proc/[0-9]*/stat; do
        line=$(cat "$f" 2>/dev/null) || continue
        comm=${line#*(}
        comm=${comm%%)*}
        rest=${line##*) }
        ppid=$(echo "$rest" | cut -d' ' -f2)
        [ "$ppid" = "$1" ] && [ "$comm" = "$2" ] && echo "${line%% *}"
    done
}

# The local addresses (as /proc/net/tcp and tcp6 write them) that listen on TCP port $1.
listeners_on() {
    hex=$(printf '%04X' "$1")
    for f in /proc/net/tcp /proc/net/tcp6; do
        [ -r "$f" ] || continue
        while read -r sl addr rem st rest; do
            [ "$st" = 0A ] && [ "${addr##*:}" = "$hex" ] && echo "${addr%:*}"
        done < "$f"
    done
}

# A TCP port nothing listens on now.
free_port() {
    perl -MIO::Socket::INET -e '$s = IO::Socket::INET->new(Listen => 1, LocalAddr => "127.0.0.1",
        LocalPort => 0) or die "listen: $!"; print $s->sockport'
}

# True while process $1 runs; a zombie has ended, whoever is left to reap it.
running() {
    kill -0 "$1" 2>/dev/null || return 1
    st=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    st=${st##*) }
    [ "${st%% *}" != Z ]
}

# True when process $1 ends within $2 tenths of a second.
ends_within() {
    n=0
    while running "$1"; do
        [ $n -ge "$2" ] && return 1
        sleep 0.1
        n=$((n + 1))
    done
}

# Checks that the processes $2... have ended within ten seconds and that tree $1 is clean.
check_clean() {
    tree=$1
    shift
    n=0
    while [ $n -lt 100 ]; do
        alive=""
        for p in "$@"; do kill -0 "$p" 2>/dev/null && alive="$alive $p"; done
        [ -z "$alive" ] && break
        sleep 0.1
        n=$((n + 1))
    done
    left=""
    [ -n "$alive" ] && left="still running:$alive"
    for f in "$tree"/can/*/*; do [ -e "$f" ] && left="$left $(basename "$f")"; done
    [ -e "$tree/sim.ctl" ] && left="$left sim.ctl"
    [ -L "$tree/dev/ttySAC1" ] && left="$left dev/ttySAC1"
    [ -L "$tree/dev/ttySAC3" ] && left="$left dev/ttySAC3"
    if [ -z "$left" ]; then
        return 0
    fi
    REASON="left behind:$left"
    for p in $alive; do kill -KILL "$p" 2>/dev/null; done
    return 1
}

report() {
    if [ "$1" = 0 ]; then
        echo "ok: $2"
        passed=$((passed + 1))
    else
        echo "FAILED: $2: $REASON"
        failed=$((failed + 1))
    fi
}

# In a terminal (a pty made by script(1)): Ctrl-C typed, or the terminal closed.
in_terminal() {
    name=$1
    how=$2
    tree="$WORK/$how"
    mkdir -p "$tree"
    mkfifo "$WORK/keys-$how"
    RUN_DIR="$tree" script -qfec "sh '$TOP/scripts/run-sim.sh'" /dev/null < "$WORK/keys-$how" > "$WORK/out-$how" 2>&1 &
    term=$!
    exec 3> "$WORK/keys-$how"
    REASON="did not start (see $WORK/out-$how)"
    if wait_ready "$tree" "$term"; then
        # The run command is the simulator's parent.
        run=$(cut -d' ' -f4 "/proc/$SIM/stat")
        if [ "$how" = ctrl-c ]; then
            printf '\003' >&3
        else
            kill -KILL "$term"
        fi
        check_clean "$tree" "$PANEL" "$SIM" $run
        r=$?
    else
        r=1
    fi
    exec 3>&-
    kill -KILL "$term" 2>/dev/null
    wait "$term" 2>/dev/null
    report $r "$name"
}

# Started by a script (no terminal): $2 is what is done to it once it runs, or how it is
# started before a SIGTERM stops it.
from_script() {
    name=$1
    how=$2
    tree="$WORK/$how"
    mkdir -p "$tree"
    # As a script's background job: SIGINT ignored from the start.
    case $how in
    link)
        # From another directory through a link; the relative tree is taken from that directory.
        ln -s "$TOP/scripts/run-sim.sh" "$WORK/run-sim.sh"
        (cd "$WORK" && trap '' INT && RUN_DIR=$how exec sh ./run-sim.sh > "$WORK/out-$how" 2>&1) &
        ;;
    variable-set)
        (trap '' INT; STATIONPANEL_RUN_SIM=1 RUN_DIR="$tree" exec sh scripts/run-sim.sh > "$WORK/out-$how" 2>&1) &
        ;;
    *)
        (trap '' INT; RUN_DIR="$tree" exec sh scripts/run-sim.sh > "$WORK/out-$how" 2>&1) &
        ;;
    esac
    run=$!
    REASON="did not start (see $WORK/out-$how)"
    if wait_ready "$tree" "$run"; then
        case $how in
        sigterm | link | variable-set) kill -TERM "$run" ;;
        sigint) kill -INT "$run" ;;
        kill-sim) kill -KILL "$SIM" ;;
        kill-panel) kill -KILL "$PANEL" ;;
        esac
        check_clean "$tree" "$PANEL" "$SIM" "$run"
        r=$?
    else
        r=1
    fi
    wait "$run" 2>/dev/null
    report $r "$name"
}

# A second start on a tree in use is refused, naming the run that holds it; the first run still
# takes commands and stops clean.
second_start() {
    tree="$WORK/busy"
    mkdir -p "$tree"
    (trap '' INT; RUN_DIR="$tree" exec sh scripts/run-sim.sh > "$WORK/out-busy" 2>&1) &
    run=$!
    REASON="did not start (see $WORK/out-busy)"
    r=1
    if wait_ready "$tree" "$run"; then
        RUN_DIR="$tree" sh scripts/run-sim.sh > "$WORK/out-second" 2>&1 &
        second=$!
        if ! ends_within "$second" 600; then
            REASON="the second start went on"
            kill -TERM "$second"
        elif ! grep -q "in use by the run command with process id $run" "$WORK/out-second"; then
            REASON="the refusal does not name the first run (see $WORK/out-second)"
        elif ! [ -p "$tree/sim.ctl" ]; then
            REASON="the command FIFO is gone"
        else
            timeout 5 sh -c "echo 'ac 1 alarm 0 0 1' > '$tree/sim.ctl'"
            n=0
            while ! grep -q '^ac 1 alarm 0 0 1  ok' "$tree/sim.log" && [ $n -lt 100 ]; do
                sleep 0.1
                n=$((n + 1))
            done
            if grep -q '^ac 1 alarm 0 0 1  ok' "$tree/sim.log"; then
                kill -TERM "$run"
                check_clean "$tree" "$PANEL" "$SIM" "$run"
                r=$?
            else
                REASON="the first run's simulator did not take a command"
            fi
        fi
        wait "$second" 2>/dev/null
    fi
    kill -TERM "$run" 2>/dev/null
    wait "$run" 2>/dev/null
    report $r "a second start on a tree in use is refused; the first goes on"
}

# A new start on $tree after a stop, its console in $1; check_again then wants it up and stops
# it clean: r 0, or 1 with REASON.
start_again() {
    (trap '' INT; RUN_DIR="$tree" exec sh scripts/run-sim.sh > "$1" 2>&1) &
    again=$!
}
check_again() {
    r=1
    if ! wait_ready "$tree" "$again"; then
        REASON="the start after it did not come up (see $1)"
        kill -TERM "$again" 2>/dev/null
    else
        kill -TERM "$again"
        check_clean "$tree" "$PANEL" "$SIM" "$again"
        r=$?
    fi
    wait "$again" 2>/dev/null
}

# Killed outright (kill -9), the run command cannot stop anything itself: the panel and the
# simulator end with it all the same and clean up, and a second start on the tree works at once.
killed_run() {
    tree="$WORK/killed"
    mkdir -p "$tree"
    (trap '' INT; RUN_DIR="$tree" exec sh scripts/run-sim.sh > "$WORK/out-killed" 2>&1) &
    run=$!
    REASON="did not start (see $WORK/out-killed)"
    r=1
    if wait_ready "$tree" "$run"; then
        kill -KILL "$run"
        wait "$run" 2>/dev/null
        if check_clean "$tree" "$PANEL" "$SIM"; then
            start_again "$WORK/out-again"
            check_again "$WORK/out-again"
        fi
    fi
    report $r "run command killed outright: the panel and the simulator end with it; a new start works at once"
}

# Without a display the panel's screen is served over VNC on the loopback alone: whatever
# listens on the port is bound to 127.0.0.1 or ::1, and answers as a VNC server. The X server
# ends with the run.
vnc_loopback() {
    tree="$WORK/loopback"
    mkdir -p "$tree"
    port=$(free_port)
    (unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY; trap '' INT
        VNC_PORT=$port RUN_DIR="$tree" exec sh scripts/run-sim.sh > "$WORK/out-loopback" 2>&1) &
    run=$!
    REASON="did not start (see $WORK/out-loopback)"
    r=1
    if [ -n "$port" ] && wait_ready "$tree" "$run"; then
        xserver=$(children_named "$run" Xtigervnc)
        bound=$(listeners_on "$port" | tr '\n' ' ')
        open=$(listeners_on "$port" | grep -v -x -e 0100007F -e 00000000000000000000000001000000)
        greeting=$(perl -MIO::Socket::INET -e '$s = IO::Socket::INET->new(PeerAddr => "127.0.0.1",
            PeerPort => $ARGV[0], Timeout => 5) or exit 1; $s->sysread($b, 12); print $b' "$port")
        if [ -z "$bound" ]; then
            REASON="nothing listens on port $port"
        elif [ -n "$open" ]; then
            REASON="port $port is bound to $bound(not the loopback alone)"
        elif ! echo "$greeting" | grep -q '^RFB 003\.'; then
            REASON="no VNC server answers on 127.0.0.1:$port ('$greeting')"
        elif [ -z "$xserver" ]; then
            REASON="no X server among the run command's programs"
        else
            kill -TERM "$run"
            check_clean "$tree" "$PANEL" "$SIM" "$run" $xserver
            r=$?
        fi
    fi
    kill -TERM "$run" 2>/dev/null
    wait "$run" 2>/dev/null
    report $r "no display: the screen listens on the loopback alone"
}

# Without a display, a terminal's Ctrl-C (SIGINT to the command's whole process group; the
# command leads its own here, through setsid, as a terminal's job does) must not reach the X
# server, which the command ends last, after the panel: the server is in no process group of
# the command's. All of them end, and the panel does not lose its display on the way.
vnc_ctrl_c() {
    tree="$WORK/vnc-int"
    mkdir -p "$tree"
    port=$(free_port)
    (unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY; trap '' INT
        VNC_PORT=$port RUN_DIR="$tree" exec setsid sh scripts/run-sim.sh > "$WORK/out-vnc-int" 2>&1) &
    run=$!
    REASON="did not start (see $WORK/out-vnc-int)"
    r=1
    if [ -n "$port" ] && wait_ready "$tree" "$run"; then
        xserver=$(children_named "$run" Xtigervnc)
        group=""
        [ -n "$xserver" ] && group=$(cut -d' ' -f5 "/proc/$xserver/stat" 2>/dev/null)
        if [ -z "$xserver" ]; then
            REASON="no X server among the run command's programs"
        elif [ "$group" = "$run" ]; then
            REASON="the X server is in the command's process group $run"
        else
            kill -INT -"$run"
            check_clean "$tree" "$PANEL" "$SIM" "$run" $xserver
            r=$?
            if [ $r = 0 ] && grep -q "X11 connection broke" "$WORK/out-vnc-int"; then
                REASON="the panel lost its display (see $WORK/out-vnc-int)"
                r=1
            fi
        fi
    fi
    kill -TERM "$run" 2>/dev/null
    wait "$run" 2>/dev/null
    report $r "no display: a terminal's Ctrl-C (SIGINT to the process group) ends the X server last"
}

# What a helper process writes into file $1 once it holds what it stands for (a port, a lock, a
# file open); empty when nothing comes within ten seconds.
held_port() {
    n=0
    while ! [ -s "$1" ] && [ $n -lt 100 ]; do
        sleep 0.1
        n=$((n + 1))
    done
    cat "$1" 2>/dev/null
}

# Starts the command without a display in tree $1, its output in $2, with the environment
# assignments after $4 (VNC_PORT among them). It must end within $3 tenths of a second, say $4
# and leave the tree clean; otherwise REASON says why and it returns 1.
vnc_refused() {
    tree=$1
    out=$2
    limit=$3
    says=$4
    shift 4
    (unset QT_QPA_PLATFORM DISPLAY WAYLAND_DISPLAY; trap '' INT
        exec env "$@" RUN_DIR="$tree" sh scripts/run-sim.sh > "$out" 2>&1) &
    run=$!
    r=1
    if ! ends_within "$run" "$limit"; then
        REASON="it went on (see $out)"
        kill -TERM "$run"
    elif ! grep -q "$says" "$out"; then
        REASON="it did not say \"$says\" (see $out)"
    else
        check_clean "$tree" "$run"
        r=$?
    fi
    wait "$run" 2>/dev/null
    return $r
}

# Without a display, a VNC port something already listens on stops the command before it starts
# anything.
busy_port() {
    tree="$WORK/vnc"
    mkdir -p "$tree"
    perl -MIO::Socket::INET -e '$s = IO::Socket::INET->new(Listen => 1, LocalAddr => "127.0.0.1",
        LocalPort => 0) or die "listen: $!"; open(F, ">", "$ARGV[0].part") or die; print F $s->sockport;
        close F; rename("$ARGV[0].part", $ARGV[0]); sleep 300' "$WORK/port" &
    listener=$!
    port=$(held_port "$WORK/port")
    r=1
    REASON="no port to occupy"
    if [ -n "$port" ]; then
        vnc_refused "$tree" "$WORK/out-vnc" 600 "port $port is already in use" VNC_PORT="$port"
        r=$?
    fi
    kill -TERM "$listener"
    wait "$listener" 2>/dev/null
    report $r "a VNC port in use stops the command before it starts anything"
}

# Without a display, a VNC port taken while the command builds stops it before it starts anything,
# saying the port is taken. The port is taken by the build itself: a cmake found first on the PATH
# starts a listener on it before it builds (its process id in $WORK/taker once it listens).
port_taken_during_build() {
    tree="$WORK/vnc-build"
    mkdir -p "$tree" "$WORK/wrap"
    cat > "$WORK/wrap/cmake" <<'EOF'
#!/bin/sh
case " $* " in
*" --build "*)
    if ! [ -e "$TAKE_FILE" ]; then
        perl -MIO::Socket::INET -e '$s = IO::Socket::INET->new(Listen => 1, LocalAddr => "127.0.0.1",
            LocalPort => $ARGV[0]) or die "listen: $!"; open(F, ">", "$ARGV[1].part") or die; print F $$;
            close F; rename("$ARGV[1].part", $ARGV[1]); sleep 300' "$TAKE_PORT" "$TAKE_FILE" \
            9>&- < /dev/null > /dev/null 2>&1 &
        n=0
        while ! [ -s "$TAKE_FILE" ] && [ $n -lt 100 ]; do
            sleep 0.1
            n=$((n + 1))
        done
    fi
    ;;
esac
exec "$REAL_CMAKE" "$@"
EOF
    chmod +x "$WORK/wrap/cmake"
    port=$(free_port)
    r=1
    REASON="no free port"
    if [ -n "$port" ]; then
        vnc_refused "$tree" "$WORK/out-vnc-build" 3000 \
            "port $port is already in use (it was free when the command started)" \
            REAL_CMAKE="$(command -v cmake)" TAKE_PORT="$port" TAKE_FILE="$WORK/taker" PATH="$WORK/wrap:$PATH" \
            VNC_PORT="$port"
        r=$?
        if ! [ -s "$WORK/taker" ]; then
            REASON="the port was not taken during the build (see $WORK/out-vnc-build)"
            r=1
        elif grep -q "Simulated cabinet started" "$WORK/out-vnc-build"; then
            REASON="it started the simulator (see $WORK/out-vnc-build)"
            r=1
        fi
    fi
    [ -s "$WORK/taker" ] && kill -TERM "$(cat "$WORK/taker")"
    report $r "a VNC port taken during the build stops the command before it starts anything"
}

# Without a display, a VNC port that a program has bound without listening on it passes the
# command's looks for listeners, as one taken just after the last look would: the X server
# cannot bind it, and the command says which port is busy and stops.
port_bound_not_listening() {
    tree="$WORK/vnc-bound"
    mkdir -p "$tree"
    perl -MSocket -e 'socket(S, PF_INET, SOCK_STREAM, 0) or die "socket: $!";
        bind(S, pack_sockaddr_in(0, inet_aton("127.0.0.1"))) or die "bind: $!";
        my ($p) = sockaddr_in(getsockname(S)); open(F, ">", "$ARGV[0].part") or die; print F $p; close F;
        rename("$ARGV[0].part", $ARGV[0]); sleep 300' "$WORK/bound" &
    holder=$!
    port=$(held_port "$WORK/bound")
    r=1
    REASON="no port to hold"
    if [ -n "$port" ]; then
        vnc_refused "$tree" "$WORK/out-vnc-bound" 3000 "port $port is busy" VNC_PORT="$port"
        r=$?
    fi
    kill -TERM "$holder"
    wait "$holder" 2>/dev/null
    report $r "a VNC port the X server cannot bind is named on the console"
}

# A stand-in package system under $WORK/apt: APT_CONFIG and DPKG_ADMINDIR, apt's and dpkg's own
# variables, point both there, where nothing is installed, so that the packages script wants
# everything. The apt-get first on the PATH only logs its call to $APT_CALLS and, as apt-get
# does, fails at once when the lock it takes is held: the lists' for an update, the dpkg
# database's for an installation; an installation also fails, as apt-get's does, while dpkg's
# journal holds what a stopped dpkg left. The dpkg beside it takes the
# journal into the status file for --configure -a, logging its call, and leaves anything else to
# the real dpkg; DPKG_FAILS makes --configure -a fail "before" it takes the journal in (as on a
# lock taken meanwhile) or "after" (as on a package that needs one the stopped batch did not
# reach). The date beside them reads the seconds of date +%s from file FAKE_CLOCK, when set, so
# that the test moves the time on, not the machine's load. The findmnt beside them gives
# MOUNT_DEV, when set, as the device of the mount that holds a file (empty: nothing, as inside a
# chroot). The sudo beside them writes what it runs to $SUDO_CALLS, when set, and runs it as the
# caller. The system's own are never touched: should the real apt-get run all the same, it
# would find no package source and no dpkg to run.
stand_in_apt() {
    mkdir -p "$WORK/apt/dpkg/updates" "$WORK/apt/lists" "$WORK/apt/bin" "$WORK/apt/sources.list.d" "$WORK/apt/cache"
    : > "$WORK/apt/dpkg/status"
    : > "$WORK/apt/sources.list"
    cat > "$WORK/apt/apt.conf" <<EOF
Dir::State::status "$WORK/apt/dpkg/status";
Dir::State::Lists "$WORK/apt/lists/";
Dir::Cache "$WORK/apt/cache/";
Dir::Etc::sourcelist "$WORK/apt/sources.list";
Dir::Etc::sourceparts "$WORK/apt/sources.list.d";
Dir::Bin::dpkg "/bin/false";
EOF
    cat > "$WORK/apt/bin/apt-get" <<'EOF'
#!/bin/sh
echo "$*" >> "$APT_CALLS"
# A lock table of the test's own is put back by the update, so that the lock stands again
# before the installation.
case " $* " in
*" update "*) [ -n "$REARM_TABLE" ] && cp "$REARM_TABLE" "$DEPS_LOCK_TABLE.part" && mv "$DEPS_LOCK_TABLE.part" "$DEPS_LOCK_TABLE" ;;
esac
eval "$(apt-config shell ADMIN Dir::State::status/f LISTS Dir::State::Lists/d)"
case " $* " in
*" update "*) lock=${LISTS%/}/lock ;;
*) lock=${ADMIN%/*}/lock-frontend ;;
esac
perl -MFcntl -e 'open(F, ">>", $ARGV[0]) or die "$ARGV[0]: $!\n"; my $l = pack("s x30", F_WRLCK);
    fcntl(F, F_SETLK, $l) or die "E: Could not get lock $ARGV[0]\n"' "$lock" || exit 100
case " $* " in
*" install "*)
    for f in "${ADMIN%/*}"/updates/*; do
        case ${f##*/} in
        *[!0-9]*) ;;
        *) echo "E: dpkg was interrupted, you must manually run 'dpkg --configure -a' to correct the problem." >&2; exit 100 ;;
        esac
    done
    ;;
esac
EOF
    cat > "$WORK/apt/bin/dpkg" <<'EOF'
#!/bin/sh
[ "$*" = "--configure -a" ] || exec REAL "$@"
echo "dpkg $*" >> "$APT_CALLS"
perl -MFcntl -e 'open(F, ">>", $ARGV[0]) or die "$ARGV[0]: $!\n"; my $l = pack("s x30", F_WRLCK);
    fcntl(F, F_SETLK, $l) or die "dpkg: error: dpkg frontend lock was locked by another process\n"' \
    "$DPKG_ADMINDIR/lock-frontend" || exit 2
[ "$DPKG_FAILS" = before ] && echo "dpkg: error: dpkg frontend lock was locked by another process" >&2 && exit 2
for f in "$DPKG_ADMINDIR"/updates/[0-9]*; do
    [ -e "$f" ] || continue
    cat "$f" >> "$DPKG_ADMINDIR/status"
    rm "$f"
done
[ "$DPKG_FAILS" = after ] && echo "dpkg: error processing package qtbase5-dev (--configure): dependency problems - leaving unconfigured" >&2 && exit 1
exit 0
EOF
    cat > "$WORK/apt/bin/findmnt" <<'EOF'
#!/bin/sh
[ -n "${MOUNT_DEV+set}" ] || exec REAL "$@"
[ -n "$MOUNT_DEV" ] || exit 1
# Aligned on the colon, as findmnt writes it.
printf '%3s:%-3s\n' "${MOUNT_DEV%:*}" "${MOUNT_DEV#*:}"
EOF
    cat > "$WORK/apt/bin/date" <<'EOF'
#!/bin/sh
[ -n "$FAKE_CLOCK" ] && [ "$*" = "+%s" ] && exec cat "$FAKE_CLOCK"
exec REAL "$@"
EOF
    sed -i "s|exec REAL|exec $(command -v dpkg)|" "$WORK/apt/bin/dpkg"
    sed -i "s|exec REAL|exec $(command -v date)|" "$WORK/apt/bin/date"
    sed -i "s|exec REAL|exec $(command -v findmnt)|" "$WORK/apt/bin/findmnt"
    cat > "$WORK/apt/bin/sudo" <<'EOF'
#!/bin/sh
[ -n "$SUDO_CALLS" ] && echo "$*" >> "$SUDO_CALLS"
exec "$@"
EOF
    chmod +x "$WORK/apt/bin/apt-get" "$WORK/apt/bin/dpkg" "$WORK/apt/bin/findmnt" "$WORK/apt/bin/date" \
        "$WORK/apt/bin/sudo"
}

# Waits, up to a minute, until output $1 says that the package manager is busy (or $3) or process
# $2 has ended.
wait_said_busy() {
    n=0
    while ! grep -q "${3:-package manager is busy}" "$1" && running "$2" && [ $n -lt 600 ]; do
        sleep 0.1
        n=$((n + 1))
    done
}

# With no terminal, a start stopped while it installs packages leaves apt-get to finish. A new
# start meanwhile waits for the package manager, saying so once, and goes on when it is done. A
# process stands for that apt-get: it holds the stand-in's lock $2 until the test lets it go.
package_manager_busy() {
    name=$1
    lock=$2
    tree="$WORK/apt-$3"
    calls="$WORK/apt-calls-$3"
    out="$WORK/out-apt-$3"
    mkdir -p "$tree"
    [ -d "$WORK/apt" ] || stand_in_apt
    perl -MFcntl -e 'open(F, ">>", $ARGV[0]) or die "$ARGV[0]: $!"; my $l = pack("s x30", F_WRLCK);
        fcntl(F, F_SETLKW, $l) or die "lock: $!"; open(R, ">", "$ARGV[1].part") or die; print R $$;
        close R; rename("$ARGV[1].part", $ARGV[1]); sleep 300' "$WORK/apt/$lock" "$WORK/held-$3" &
    holder=$!
    r=1
    REASON="the stand-in lock was not taken"
    if [ "$(PATH="$WORK/apt/bin:$PATH" command -v apt-get)" != "$WORK/apt/bin/apt-get" ]; then
        REASON="the stand-in apt-get is not the one found first"
    elif [ -n "$(held_port "$WORK/held-$3")" ]; then
        : > "$calls"
        (trap '' INT; exec env APT_CONFIG="$WORK/apt/apt.conf" DPKG_ADMINDIR="$WORK/apt/dpkg" \
            APT_CALLS="$calls" PATH="$WORK/apt/bin:$PATH" RUN_DIR="$tree" sh scripts/run-sim.sh > "$out" 2>&1) &
        run=$!
        wait_said_busy "$out" "$run"
        if ! grep -q "package manager is busy" "$out"; then
            REASON="it did not wait for the package manager (see $out)"
        elif [ -s "$calls" ]; then
            REASON="apt-get ran while the lock was held: $(head -n 1 "$calls")"
        else
            kill -TERM "$holder"
            wait "$holder" 2>/dev/null
            holder=""
            REASON="it did not start once the package manager was done (see $out)"
            if wait_ready "$tree" "$run"; then
                kill -TERM "$run"
                check_clean "$tree" "$PANEL" "$SIM" "$run"
                r=$?
                if [ $r = 0 ] && [ "$(grep -c "package manager is busy" "$out")" != 1 ]; then
                    REASON="it said more than once that it waits (see $out)"
                    r=1
                elif [ $r = 0 ] && ! grep -q "^install " "$calls"; then
                    REASON="it installed nothing once the package manager was done"
                    r=1
                fi
            fi
        fi
        kill -TERM "$run" 2>/dev/null
        wait "$run" 2>/dev/null
    fi
    [ -n "$holder" ] && kill -TERM "$holder" && wait "$holder" 2>/dev/null
    report $r "$name"
}

# Empties lock table $1 at once, as the kernel's table is when the lock is let go.
free_table() {
    : > "$1.free"
    mv "$1.free" "$1"
}

# Sets the stand-in clock to $1 seconds.
set_clock() {
    echo "$1" > "$WORK/clock.part"
    mv "$WORK/clock.part" "$WORK/clock"
}

# The packages script alone, on a lock table of the test's own (DEPS_LOCK_TABLE) whose one
# line names the stand-in's dpkg lock by its inode, held by a process of the test; the stand-in
# findmnt gives the device of the mount that holds the file. The script waits for the holder
# when the table names the device stat gives the file, or the mount's (as on btrfs, where stat
# gives every file a device of its own), or when the holder has the file open; the same inode
# on another filesystem, whose holder has no such file open, is not waited for. Each holder
# that stands through both waits, before the update and before the installation, is named
# once. The last argument adds: "second", another process takes the lock during the first
# wait; "journal", dpkg was stopped while it unpacked, leaving its journal (with a package
# half-installed in it), which dpkg --configure -a takes in once the lock is free, before the
# half-installed package is reinstalled and the rest installed; "journal-unmet", the same with
# dpkg failing on a package the stopped batch left unpacked, once it has taken its journal in;
# "journal-kept", dpkg failing with its journal left, which stops the script with dpkg's
# status and nothing installed; "bound", the bound of the wait (15 minutes) is reached in the
# first wait; "bound-after", a bound of 2 minutes (DEPS_LOCK_WAIT) is reached in the second,
# counted from the first. The time is the stand-in clock's, which the test moves on: five
# minutes go by in the first wait, and what is left of the bound is apt-get's to wait for the
# lock. With "user" after it, the script runs as a user who is not root (uid 65534, nobody),
# who reaches the stand-in and a copy of the script, not the rest of the test's folder nor a
# checkout in a private home. Every row checks that apt-get and dpkg --configure -a went through
# the stand-in sudo, each of them, when not run as root, and never as root (a minimal root has
# no sudo).
lock_table() {
    name=$1
    tag=$2
    other=$3    # 1: the table names another device than stat gives the file
    opened=$4   # 1: the holder has the lock file open
    mount=$5    # the device findmnt gives: none (as in a chroot), file (stat's) or table
    waits=$6    # 1: the script is to wait
    more=$7
    user=$8
    [ -d "$WORK/apt" ] || stand_in_apt
    lock="$WORK/apt/dpkg/lock-frontend"
    : >> "$lock"
    dir=$WORK
    script=scripts/deps.sh
    as=""
    through_sudo=""
    [ "$(id -u)" = 0 ] || through_sudo=1
    mask=$(umask)
    if [ "$user" = user ] && [ -z "$through_sudo" ]; then
        dir="$WORK/user"
        mkdir -p "$dir"
        cp scripts/deps.sh "$dir/deps.sh"
        script="$dir/deps.sh"
        # The test's folder is mktemp's, open to root alone: the user may pass through it, and
        # reads what the test writes for it.
        chmod 711 "$WORK"
        umask 022
        as="setpriv --reuid=65534 --regid=65534 --clear-groups"
        through_sudo=1
    fi
    table="$dir/locks-$tag"
    calls="$dir/apt-calls-$tag"
    sudo_calls="$dir/sudo-calls-$tag"
    out="$WORK/out-locks-$tag"
    # The holder says its process id once it has the file open (or, with none to open, at once).
    perl -e 'if ($ARGV[2]) { open(F, "<", $ARGV[0]) or die "$ARGV[0]: $!" } open(R, ">", "$ARGV[1].part")
        or die; print R $$; close R; rename("$ARGV[1].part", $ARGV[1]); sleep 300' "$lock" "$WORK/opened-$tag" "$opened" &
    holder=$!
    second=""
    held_port "$WORK/opened-$tag" > /dev/null
    set -- $(stat -c '%i %Hd %Ld' "$lock")
    ino=$1
    minor=$3
    major=$2
    # Another device, whose major number findmnt writes short, as for btrfs and overlays.
    if [ "$other" = 1 ]; then
        if [ "$major" = 0 ]; then major=1; else major=0; fi
    fi
    case $mount in
    none) mount_dev="" ;;
    file) mount_dev="$2:$3" ;;
    table) mount_dev="$major:$minor" ;;
    esac
    printf '1: POSIX  ADVISORY  WRITE %s %02x:%02x:%s 0 EOF\n' "$holder" "$major" "$minor" "$ino" > "$table.held"
    cp "$table.held" "$table"
    : > "$calls"
    : > "$sudo_calls"
    : > "$out"
    rearm=""
    [ "$waits" = 1 ] && rearm="$table.held"
    bound=""
    fails=""
    case $more in
    journal-unmet) fails=after ;;
    journal-kept) fails=before ;;
    esac
    case $more in
    bound-after) bound=120 ;;
    journal*)
        # What dpkg writes to its journal for the package it unpacks.
        printf 'Package: libqt5gui5\nStatus: install reinstreq half-installed\nMaintainer: none\nArchitecture: all\nVersion: 1\nDescription: stand-in\n\n' \
            > "$WORK/apt/dpkg/updates/0000"
        ;;
    esac
    clock=1000000
    set_clock $clock
    [ -n "$as" ] && chown -R 65534:65534 "$WORK/apt" "$dir"
    env APT_CONFIG="$WORK/apt/apt.conf" DPKG_ADMINDIR="$WORK/apt/dpkg" APT_CALLS="$calls" PATH="$WORK/apt/bin:$PATH" \
        DEPS_LOCK_TABLE="$table" REARM_TABLE="$rearm" MOUNT_DEV="$mount_dev" ${bound:+DEPS_LOCK_WAIT=$bound} \
        DPKG_FAILS="$fails" FAKE_CLOCK="$WORK/clock" SUDO_CALLS="$sudo_calls" $as sh "$script" > "$out" 2>&1 &
    run=$!
    r=1
    if [ "$waits" = 1 ]; then
        wait_said_busy "$out" "$run"
        if ! grep -q "package manager is busy (process $holder, perl)" "$out"; then
            REASON="it did not wait for the holder (see $out)"
        elif [ -s "$calls" ]; then
            REASON="apt-get ran while the lock was held: $(head -n 1 "$calls")"
        elif [ "$more" = bound ]; then
            # A second short of the bound it waits on; at the bound it gives up.
            set_clock $((clock + 899))
            sleep 2
            early=1
            running "$run" && early=""
            set_clock $((clock + 900))
            if [ -n "$early" ]; then
                REASON="it gave up before its bound (see $out)"
            elif ! ends_within "$run" 600; then
                REASON="it waited on past its bound (see $out)"
            elif ! grep -q "still busy after 15 minutes (process $holder, perl); run the command again" "$out"; then
                REASON="it did not say that it gave up on the holder (see $out)"
            elif [ -s "$calls" ]; then
                REASON="apt-get ran once the bound was reached: $(head -n 1 "$calls")"
            elif [ "$(grep -c "package manager is busy" "$out")" != 1 ]; then
                REASON="it named the holder $(grep -c "package manager is busy" "$out") times (see $out)"
            else
                r=0
            fi
        else
            if [ "$more" = second ]; then
                # Another process takes the lock in the holder's place, then the holder again.
                perl -e 'open(R, ">", "$ARGV[0].part") or die; print R $$; close R;
                    rename("$ARGV[0].part", $ARGV[0]); sleep 300' "$WORK/second-$tag" &
                second=$!
                held_port "$WORK/second-$tag" > /dev/null
                printf '1: POSIX  ADVISORY  WRITE %s %02x:%02x:%s 0 EOF\n' "$second" "$major" "$minor" "$ino" > "$table.second"
                cp "$table.second" "$table.part"
                mv "$table.part" "$table"
                wait_said_busy "$out" "$run" "busy (process $second, perl)"
                cp "$table.held" "$table.part"
                mv "$table.part" "$table"
            fi
            if [ "$more" = bound-after ]; then
                set_clock $((clock + 118))
            else
                set_clock $((clock + 300))
            fi
            free_table "$table"
            n=0
            while ! grep -q "update" "$calls" && running "$run" && [ $n -lt 600 ]; do
                sleep 0.1
                n=$((n + 1))
            done
            if [ "$more" = bound-after ]; then
                # Two seconds were left of the bound after the first wait.
                set_clock $((clock + 120))
                if ! grep -q "update" "$calls"; then
                    REASON="no update once the lock was free (see $out)"
                elif ! ends_within "$run" 600; then
                    REASON="it waited on past its bound, counted from the first wait (see $out)"
                elif ! grep -q "still busy after 2 minutes (process $holder, perl); run the command again" "$out"; then
                    REASON="it did not say that it gave up on the holder (see $out)"
                elif grep -q "^install " "$calls"; then
                    REASON="it installed once the bound was reached"
                elif [ "$(grep -c "package manager is busy" "$out")" != 1 ]; then
                    REASON="it named the holder $(grep -c "package manager is busy" "$out") times (see $out)"
                else
                    r=0
                fi
            else
                # The update put the lock back: the installation waits for it again.
                sleep 2
                if ! grep -q "update" "$calls"; then
                    REASON="no update once the lock was free (see $out)"
                elif grep -q -e "^install " -e "^dpkg " "$calls"; then
                    REASON="the installation did not wait for the lock put back: $(grep -e "^install " -e "^dpkg " "$calls" | head -n 1)"
                else
                    free_table "$table"
                    if ! ends_within "$run" 300; then
                        REASON="it did not end once the lock was free again (see $out)"
                    elif [ "$more" = journal-kept ]; then
                        steps=$(sed 's/ .*//' "$calls" | tr '\n' ' ')
                        if [ "$steps" != "update dpkg " ]; then
                            REASON="its calls were: $steps(see $calls)"
                        elif [ "$(grep -c "dpkg was stopped during an earlier installation; finishing what it left (dpkg --configure -a), then installing the rest\.$" "$out")" != 1 ]; then
                            REASON="it did not say once that it finishes what dpkg left (see $out)"
                        else
                            r=0
                        fi
                    elif ! grep -q "^install " "$calls"; then
                        REASON="it installed nothing once the lock was free"
                    elif [ "$more" = second ] && [ "$(grep -c "package manager is busy" "$out")" != 2 ]; then
                        REASON="it named two holders $(grep -c "package manager is busy" "$out") times (see $out)"
                    elif [ "$more" != second ] && [ "$(grep -c "package manager is busy" "$out")" != 1 ]; then
                        REASON="it named one holder $(grep -c "package manager is busy" "$out") times (see $out)"
                    elif [ "$more" = second ] && [ "$(grep -c "busy (process $second, perl)" "$out")" != 1 ]; then
                        REASON="it did not name the second holder once (see $out)"
                    elif ! tail -n 1 "$calls" | grep -q -- "-o DPkg::Lock::Timeout=600 "; then
                        REASON="apt-get was not left the 10 minutes left of the bound: $(tail -n 1 "$calls")"
                    else
                        r=0
                    fi
                    if [ $r = 0 ] && { [ "$more" = journal ] || [ "$more" = journal-unmet ]; }; then
                        steps=$(sed -e 's/^install .* --reinstall .*/reinstall/' -e 's/ .*//' "$calls" | tr '\n' ' ')
                        if [ "$steps" != "update dpkg reinstall install " ]; then
                            REASON="its calls were: $steps(see $calls)"
                            r=1
                        elif ! grep -q -- "--reinstall .* libqt5gui5$" "$calls"; then
                            REASON="it did not reinstall the half-installed package (see $calls)"
                            r=1
                        elif [ "$(grep -c "dpkg was stopped during an earlier installation; finishing what it left (dpkg --configure -a), then installing the rest\.$" "$out")" != 1 ]; then
                            REASON="it did not say once that it finishes what dpkg left (see $out)"
                            r=1
                        elif [ "$more" = journal-unmet ] && ! grep -q "what dpkg could not set up above is tried again once the rest is installed\.$" "$out"; then
                            REASON="it did not say that what dpkg could not set up is tried again (see $out)"
                            r=1
                        fi
                    fi
                fi
            fi
        fi
    elif ! ends_within "$run" 300; then
        REASON="it waited for a lock of another file (see $out)"
    elif grep -q "package manager is busy" "$out"; then
        REASON="it said it waits for a lock of another file (see $out)"
    elif ! grep -q "^install " "$calls"; then
        REASON="it installed nothing (see $out)"
    elif ! grep -q -- "^install .* -o DPkg::Lock::Timeout=900 " "$calls"; then
        REASON="apt-get was not left the whole bound to wait for the lock: $(grep "^install " "$calls")"
    else
        r=0
    fi
    if [ $r = 0 ]; then
        wait "$run"
        rc=$?
        case $more in
        bound | bound-after) [ $rc != 0 ] || { REASON="it ended with 0 once the bound was reached (see $out)"; r=1; } ;;
        journal-kept) [ $rc = 2 ] || { REASON="it ended with $rc, not dpkg's 2 (see $out)"; r=1; } ;;
        *) [ $rc = 0 ] || { REASON="it ended with $rc (see $out)"; r=1; } ;;
        esac
    fi
    # What sudo ran, without the environment set past it and apt-get's name, as the stand-ins
    # wrote their calls.
    ran=$(sed -e 's/^env \([A-Za-z_]*=[^ ]* \)*//' -e 's/^apt-get //' "$sudo_calls")
    if [ $r = 0 ] && [ -n "$through_sudo" ] && [ "$ran" != "$(cat "$calls")" ]; then
        REASON="not each call of apt-get and dpkg went through sudo (sudo ran: $(echo "${ran:-nothing}" | tr '\n' ';') called: $(tr '\n' ';' < "$calls"))"
        r=1
    elif [ $r = 0 ] && [ -z "$through_sudo" ] && [ -s "$sudo_calls" ]; then
        REASON="as root it ran through sudo: $(head -n 1 "$sudo_calls")"
        r=1
    fi
    kill -TERM "$run" 2>/dev/null
    wait "$run" 2>/dev/null
    kill -TERM "$holder" $second 2>/dev/null
    wait "$holder" $second 2>/dev/null
    # The stand-in's database as it was for the cases after this one.
    rm -f "$WORK/apt/dpkg/updates/"*
    : > "$WORK/apt/dpkg/status"
    umask "$mask"
    report $r "$name"
}

# Starts short-lived processes one after the other until file $1 exists, as a machine busy with
# other builds does: some end while the run command looks through /proc.
churn() {
    while ! [ -e "$1" ]; do /bin/true; done
}

# With no terminal (started through setsid), SIGTERM or kill -9 ($2) during the build ends the
# whole build, what it started included, and a new start on the tree works at once; the stop
# says nothing of processes that ended while it looked for the build's. The build is held by a
# cmake first on the PATH, which starts a process that stands for make and its compilers and
# waits for it; the two process ids are in $WORK/stalled-$2 once both run.
stopped_during_build() {
    name=$1
    how=$2
    tree="$WORK/build-$how"
    stalled="$WORK/stalled-$how"
    mkdir -p "$tree" "$WORK/stall"
    cat > "$WORK/stall/cmake" <<'EOF'
#!/bin/sh
case " $* " in
*" --build "*)
    sleep 300 < /dev/null > /dev/null 2>&1 &
    echo "$$ $!" > "$STALL_FILE.part"
    mv "$STALL_FILE.part" "$STALL_FILE"
    wait
    exit 1
    ;;
esac
exec "$REAL_CMAKE" "$@"
EOF
    chmod +x "$WORK/stall/cmake"
    (trap '' INT; exec env REAL_CMAKE="$(command -v cmake)" STALL_FILE="$stalled" PATH="$WORK/stall:$PATH" \
        RUN_DIR="$tree" setsid sh scripts/run-sim.sh > "$WORK/out-build-$how" 2>&1) &
    run=$!
    REASON="the build did not start (see $WORK/out-build-$how)"
    r=1
    n=0
    while ! [ -s "$stalled" ] && kill -0 "$run" 2>/dev/null && [ $n -lt 3000 ]; do
        sleep 0.1
        n=$((n + 1))
    done
    if [ -s "$stalled" ]; then
        build=$(cat "$stalled")
        churn "$WORK/churned-$how" &
        churner=$!
        kill -"$how" "$run"
        wait "$run" 2>/dev/null
        : > "$WORK/churned-$how"
        wait "$churner"
        # At once: the command has ended; nothing waits for the build's processes.
        start_again "$WORK/out-after-$how"
        left=""
        for p in $build; do ends_within "$p" 100 || left="$left $p"; done
        if [ -n "$left" ]; then
            REASON="the build runs on:$left"
            grep -q "in use" "$WORK/out-after-$how" && REASON="$REASON; the new start was refused"
            kill -TERM "$again" 2>/dev/null
            wait "$again" 2>/dev/null
        else
            check_again "$WORK/out-after-$how"
        fi
        if [ $r = 0 ] && grep -q '/proc/' "$WORK/out-build-$how"; then
            REASON="the stop printed: $(grep '/proc/' "$WORK/out-build-$how" | head -n 1) (see $WORK/out-build-$how)"
            r=1
        fi
        for p in $build; do kill -KILL "$p" 2>/dev/null; done
    else
        kill -KILL "$run" 2>/dev/null
        wait "$run" 2>/dev/null
    fi
    report $r "$name"
}

in_terminal "Ctrl-C in a terminal" ctrl-c
in_terminal "terminal closed (hang-up)" hangup
from_script "SIGTERM to the run command" sigterm
from_script "SIGINT from a script that started it with SIGINT ignored" sigint
from_script "simulator killed outright: the panel stops too" kill-sim
from_script "panel killed outright: the simulator stops too" kill-panel
from_script "run through a link from another directory, RUN_DIR taken from there" link
from_script "run with STATIONPANEL_RUN_SIM already in the environment" variable-set
package_manager_busy "a start while the package lists are updated waits for it, then goes on" lists/lock lists
package_manager_busy "a start while packages are installed waits for it, then goes on" dpkg/lock-frontend dpkg
lock_table "the packages script waits for a holder of the lock file, naming it once over both its waits" same 0 0 none 1
lock_table "the packages script waits for a holder that has the lock file open, whatever device the table names" opened 1 1 file 1
lock_table "the packages script waits for a holder of the lock file on the device of the mount that holds it" mount 1 0 table 1
lock_table "the packages script does not wait for a lock of the same inode on another filesystem" other 1 0 file 0
lock_table "the packages script names once each of two processes that take the lock in turn" second 0 0 file 1 second
lock_table "the packages script gives up, naming the holder, when the bound of its wait is reached" bound 0 0 file 1 bound
lock_table "the packages script's bound holds over both its waits, counted from the first" bound-after 0 0 file 1 bound-after
lock_table "the packages script finishes what a stopped dpkg left, once the lock is free, then installs" journal 0 0 file 1 journal
lock_table "the packages script installs on when dpkg fails on what the stopped batch left unpacked" journal-unmet 0 0 file 1 journal-unmet
lock_table "the packages script stops with dpkg's status when dpkg fails and keeps its journal" journal-kept 0 0 file 1 journal-kept
lock_table "as a user who is not root, the packages script waits, then updates and installs through sudo" user 0 0 file 1 "" user
lock_table "as a user who is not root, the packages script finishes what a stopped dpkg left through sudo, then installs" user-journal 0 0 file 1 journal user
stopped_during_build "SIGTERM during the build with no terminal: the build ends; a new start works at once" TERM
stopped_during_build "kill -9 during the build with no terminal: the build ends; a new start works at once" KILL
second_start
killed_run
vnc_loopback
vnc_ctrl_c
busy_port
port_taken_during_build
port_bound_not_listening
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]

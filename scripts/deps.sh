#!/bin/sh
# Installs the Debian packages the build, the tests and the run command need, only those missing;
# while another installation or update runs, it first waits for it (up to 15 minutes in all), and
# it finishes what a stopped dpkg left before it installs.
set -e
PKGS="g++ cmake make pkg-config libgtest-dev libgmock-dev qtbase5-dev qttools5-dev qttools5-dev-tools
libqcustomplot-dev fonts-wqy-microhei fonts-font-awesome libmodbus-dev xvfb xauth
tzdata clang libclang-rt-dev tigervnc-standalone-server"
# tzdata: the tests run at TZ=Asia/Shanghai, which without the zone files silently means UTC.
# clang gives clang++ for the fuzz targets; libFuzzer itself is in libclang-rt-dev (the runtime
# of the release's clang), which apt would only bring in as a recommendation, and
# recommendations are not installed here.
# tigervnc-standalone-server: without a display the run command gives the panel its X server,
# whose screen it serves over VNC on the loopback only.
# The panel's "plastique" style is in Qt's style plugins, where the release has them (Debian 12;
# Debian 13 has none for Qt 5, and the panel takes Qt's own Fusion style there).
STYLES=qt5-style-plugins

# Whether package $1 is installed.
installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

# Whether apt has a version of package $1 to install: none on a release without it, and none
# before apt's first update.
has_candidate() {
    LC_ALL=C apt-cache policy "$1" 2>/dev/null | grep -q '^  Candidate: [^(]'
}

# Adds the style plugins to what is missing where the release has them.
want_styles() {
    case " $missing " in *" $STYLES "*) return 0 ;; esac
    installed $STYLES || ! has_candidate $STYLES || missing="$missing $STYLES"
}

missing=""
for p in $PKGS; do
    installed "$p" || missing="$missing $p"
done
want_styles
[ -z "$missing" ] && exit 0

# The package manager may still be at work: a start of the run command stopped during its
# installation with no terminal leaves apt-get to finish, and another apt-get would fail at once
# on its lock. Its locks are found where apt finds them: the dpkg database's (an installation)
# and the package lists' (an update). A process holds one when /proc/locks shows a lock on the
# file taken by it (not one only waiting for it, "->").
eval "$(apt-config shell ADMIN Dir::State::status/f LISTS Dir::State::Lists/d)"
DPKG_DIR=${ADMIN%/*}
LOCKS="$DPKG_DIR/lock-frontend ${LISTS%/}/lock"
# The kernel's table of locks; the script's own tests give it another.
LOCK_TABLE=${DEPS_LOCK_TABLE:-/proc/locks}
# One bound for all the waits, counted from the first: 15 minutes, or DEPS_LOCK_WAIT seconds.
BOUND=${DEPS_LOCK_WAIT:-900}
case $BOUND in
'' | *[!0-9]*)
    echo "deps.sh: DEPS_LOCK_WAIT must be a number of seconds, not '$BOUND'." >&2
    exit 2
    ;;
esac
if [ $((BOUND % 60)) = 0 ]; then BOUND_SAID="$((BOUND / 60)) minutes"; else BOUND_SAID="$BOUND seconds"; fi
DEADLINE=""

# Fixes the end of the bound at its first use.
start_bound() {
    [ -n "$DEADLINE" ] || DEADLINE=$(($(date +%s) + BOUND))
}

# Seconds left of the bound, for apt-get's own wait for the dpkg lock; start_bound first.
time_left() {
    local left
    left=$((DEADLINE - $(date +%s)))
    [ "$left" -gt 0 ] || left=0
    echo "$left"
}

# Whether process $1 has file $2 open.
has_open() {
    local fd
    for fd in /proc/"$1"/fd/*; do
        [ "$fd" -ef "$2" ] && return 0
    done 2>/dev/null
    return 1
}

# The process id of a holder of one of the locks; fails when none is held. The table names a
# lock's file by device (major and minor, in hex) and inode: the same inode on another
# filesystem (a container made from the same image) is another file. Where stat gives the file
# another device than the table does (any file on btrfs, an overlay whose layers lie on other
# filesystems), the device of the mount that holds the file is the table's; findmnt tells it to
# any user, but nothing inside a plain chroot, where the holder's open files tell (root only).
lock_holder() {
    local f id ino dev mount n kind mode access pid where rest major minor
    for f in $LOCKS; do
        id=$(stat -c '%i %Hd:%Ld' "$f" 2>/dev/null) || continue
        ino=${id%% *}
        dev=${id#* }
        mount=$(findmnt -n -o MAJ:MIN -T "$f" 2>/dev/null | tr -d ' ')
        while read -r n kind mode access pid where rest; do
            [ "$kind" != "->" ] && [ "${where##*:}" = "$ino" ] || continue
            case $where in
            *[!0-9a-f:]* | *:*:*:*) continue ;;
            [0-9a-f]*:[0-9a-f]*:[0-9]*) ;;
            *) continue ;;
            esac
            major=${where%%:*}
            minor=${where#*:}
            minor=${minor%%:*}
            where="$((0x$major)):$((0x$minor))"
            if [ "$where" = "$dev" ] || [ "$where" = "$mount" ] || has_open "$pid" "$f"; then
                echo "$pid"
                return 0
            fi
        done < "$LOCK_TABLE"
    done
    return 1
}

# The process $1 by its id and command name.
process() {
    echo "process $1, $(cat "/proc/$1/comm" 2>/dev/null || echo ended)"
}

# Says once for each process that holds the locks that the start waits for it.
SAID=" "
say_busy() {
    case $SAID in *" $1 "*) return 0 ;; esac
    SAID="$SAID$1 "
    echo "deps.sh: the package manager is busy ($(process "$1")), perhaps with the installation of a start that was stopped; waiting for it to finish, up to $BOUND_SAID in all." >&2
}

# Waits until no other process holds the locks, within the bound.
wait_for_package_manager() {
    local pid
    pid=$(lock_holder) || return 0
    start_bound
    say_busy "$pid"
    while pid=$(lock_holder); do
        say_busy "$pid"
        if [ "$(date +%s)" -ge "$DEADLINE" ]; then
            echo "deps.sh: the package manager is still busy after $BOUND_SAID ($(process "$pid")); run the command again once it has finished." >&2
            exit 1
        fi
        sleep 1
    done
}

# Whether dpkg was stopped during an earlier installation (by a signal to the whole process
# group, as timeout or a service manager sends, or by Ctrl-C where apt leaves dpkg in its own
# group): it leaves its journal, files named by numbers in updates/ beside its status file,
# and apt-get installs nothing until dpkg --configure -a has taken it in. While dpkg runs its
# journal is in use, so this is asked only when nothing holds the locks.
dpkg_stopped() {
    local f
    for f in "$DPKG_DIR"/updates/*; do
        case ${f##*/} in
        *[!0-9]*) ;;
        *) return 0 ;;
        esac
    done
    return 1
}

echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
wait_for_package_manager
$SUDO apt-get update -qq
# Only the update may tell that the release has the style plugins.
before=$missing
want_styles
[ "$missing" = "$before" ] || echo "installing also: $STYLES"
# A stopped start's installation goes on from its update to its own installation, which may
# take the dpkg lock between the look and apt-get's: apt-get then waits for it, within the bound.
wait_for_package_manager
# Packages are set up with no questions asked; sudo drops the caller's environment, so the
# frontend is set past it.
if dpkg_stopped; then
    echo "deps.sh: dpkg was stopped during an earlier installation; finishing what it left (dpkg --configure -a), then installing the rest." >&2
    rc=0
    $SUDO env DEBIAN_FRONTEND=noninteractive dpkg --configure -a || rc=$?
    # A package that needs one the stopped batch did not reach stays unpacked, and dpkg fails
    # on it once it has taken its journal in; apt-get sets it up after it has installed the rest.
    if [ $rc != 0 ]; then
        dpkg_stopped && exit $rc
        echo "deps.sh: what dpkg could not set up above is tried again once the rest is installed." >&2
    fi
fi
# What dpkg was unpacking when it was stopped is left half-installed, which apt-get leaves as
# it is (and succeeds) unless told to reinstall it.
broken=$(dpkg-query -W -f='${db:Status-Eflag} ${binary:Package}\n' 2>/dev/null | sed -n 's/^reinstreq //p' | tr '\n' ' ')
if [ -n "$broken" ]; then
    echo "deps.sh: reinstalling what dpkg left half-installed: ${broken% }" >&2
    start_bound
    $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends --reinstall \
        -o DPkg::Lock::Timeout="$(time_left)" $broken
fi
start_bound
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout="$(time_left)" $missing

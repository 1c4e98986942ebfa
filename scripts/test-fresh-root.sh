#!/bin/sh
# Usage: sh scripts/test-fresh-root.sh <release>      (as root; e.g. bookworm, trixie)
# Runs the test command (sh scripts/test-all.sh) as a new user would on a fresh machine of a
# Debian release: in a minimal root made by mmdebstrap --variant=apt <release> from Debian's
# archive, entered with chroot as root, with proc, a /dev/pts of its own, and memory file
# systems on /dev/shm and /tmp. The checkout goes in as the committed state (git archive HEAD):
# what is not committed is not tested. JOBS passes through. The root is made in $TMPDIR
# (/var/tmp by default) and, however the script ends, its processes are ended, its mounts undone
# and it is removed; the script exits with the test command's status.
set -e
RELEASE=$1
if [ -z "$RELEASE" ] || [ $# != 1 ]; then
    echo "usage: sh scripts/test-fresh-root.sh <Debian release, e.g. trixie>" >&2
    exit 2
fi
if [ "$(id -u)" != 0 ]; then
    echo "test-fresh-root.sh: making and entering a root needs root." >&2
    exit 2
fi
for tool in mmdebstrap git findmnt; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "test-fresh-root.sh: $tool is missing (apt-get install mmdebstrap git util-linux)." >&2
        exit 2
    fi
done
cd "$(dirname "$0")/.."
TOP=$(pwd)

WORK=$(mktemp -d "${TMPDIR:-/var/tmp}/sp-fresh-root.XXXXXX")
# A path that findmnt writes as it is: the check that nothing is mounted below it before the
# removal compares paths.
case $WORK in
/*[!A-Za-z0-9/._-]* | [!/]*)
    rmdir "$WORK"
    echo "test-fresh-root.sh: take a TMPDIR whose path has only letters, digits and / . _ -, not '$WORK'." >&2
    exit 2
    ;;
esac
ROOT=$WORK/root
BUILDER=""
RUN=""
STARTED=$(date +%s)

# The process ids of the processes inside the root.
inside() {
    local p
    for p in /proc/[0-9]*; do
        case $(readlink "$p/root" 2>/dev/null) in "$ROOT" | "$ROOT"/*) echo "${p#/proc/}" ;; esac
    done
}

# Ends every process inside the root: TERM, and KILL for those left after ten seconds.
end_inside() {
    local n pids
    n=0
    while pids=$(inside) && [ -n "$pids" ]; do
        if [ $n -lt 100 ]; then kill -TERM $pids 2>/dev/null || true; else kill -KILL $pids 2>/dev/null || true; fi
        sleep 0.1
        n=$((n + 1))
    done
}

# The mount points at or below the root's folder, deepest first.
mounted_below() {
    findmnt -rn -o TARGET | while read -r m; do
        case $m in "$WORK" | "$WORK"/*) echo "$m" ;; esac
    done | sort -r
}

# Undoes every mount (ours and any left by mmdebstrap or a test), then removes the root; nothing
# is removed while anything is still mounted below it, so that the removal never reaches into a
# file system of the machine.
clean_up() {
    local m n left
    trap '' INT TERM
    set +e
    if [ -n "$BUILDER" ] && kill -0 "$BUILDER" 2>/dev/null; then
        # mmdebstrap undoes its own mounts when it is stopped.
        kill -TERM "$BUILDER" 2>/dev/null || true
        wait "$BUILDER" 2>/dev/null || true
    fi
    [ -n "$RUN" ] && kill -TERM "$RUN" 2>/dev/null
    end_inside
    n=0
    while left=$(mounted_below) && [ -n "$left" ] && [ $n -lt 10 ]; do
        for m in $left; do umount "$m" 2>/dev/null || true; done
        n=$((n + 1))
        [ -n "$(mounted_below)" ] && { end_inside; sleep 1; }
    done
    # A file system still busy is detached; it goes once its last user has.
    for m in $(mounted_below); do umount -l "$m" 2>/dev/null || true; done
    left=$(mounted_below)
    if [ -n "$left" ]; then
        echo "test-fresh-root.sh: still mounted, so $WORK is left in place:" $left >&2
        return 1
    fi
    rm -rf --one-file-system "$WORK"
}

trap 'status=$?; clean_up || status=1; echo "test-fresh-root.sh: $RELEASE: exit $status after $(($(date +%s) - STARTED)) s"; exit $status' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A root with only apt and what it needs, from Debian's archive (with the release's updates and
# security updates).
mmdebstrap --variant=apt "$RELEASE" "$ROOT" &
BUILDER=$!
wait $BUILDER
BUILDER=""

mkdir -p "$ROOT/src"
git -C "$TOP" archive --format=tar -o "$WORK/src.tar" HEAD
tar -xf "$WORK/src.tar" -C "$ROOT/src"
rm "$WORK/src.tar"

mount -t proc proc "$ROOT/proc"
# Ptys of the root's own: /dev/ptmx there opens the devpts beside it.
mount -t devpts -o newinstance,ptmxmode=0666,mode=0620,gid=5 devpts "$ROOT/dev/pts"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$ROOT/dev/shm"
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$ROOT/tmp"

# A clean environment, as on a fresh machine, run in the background so that a stop reaches the
# trap at once.
chroot "$ROOT" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    ${JOBS:+JOBS=$JOBS} sh -c 'cd /src && exec sh scripts/test-all.sh' < /dev/null &
RUN=$!
set +e
wait $RUN
rc=$?
RUN=""
exit $rc

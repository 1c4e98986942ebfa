#!/bin/sh
# Usage: sh fuzz/runtest.sh <target> <findings folder> [libFuzzer arguments...]
# Runs a fuzz target as a test of the main build. Its findings (crash-, leak-, timeout-, oom-
# inputs) go to the findings folder of the fuzz build, not to the working directory, and a
# failure names them.
target=$1
findings=$2
shift 2
mkdir -p "$findings" || exit 1
stamp="$findings/.started.$$"
: >"$stamp"
rc=0
"$target" -artifact_prefix="$findings/" "$@" || rc=$?
if [ "$rc" -ne 0 ]; then
    echo "$(basename "$target") failed (exit status $rc); the inputs it kept in $findings/:"
    find "$findings" -type f -newer "$stamp" ! -name ".started.*"
    echo "Repeat one with: $target <input>"
fi
rm -f "$stamp"
exit "$rc"

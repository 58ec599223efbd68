#!/bin/sh
# Records the simulator's state and event files for every shipped level, played by the autoplay
# player on several seeds, so a change to the battle can be checked for byte-identical results:
#
#   bench/record-sim-runs.sh build/release/src/app/lumenfall-sim /tmp/runs-before
#   ... change, rebuild ...
#   bench/record-sim-runs.sh build/release/src/app/lumenfall-sim /tmp/runs-after
#   diff -r /tmp/runs-before /tmp/runs-after && echo identical
#
# Each level runs on seeds 1-3 as shipped, and on seeds 1-3 with three units per growth tick for two
# minutes past the end of the level (many more units, scattered starts, long duels).
set -eu
sim=$1
out=$2
here=$(cd "$(dirname "$0")/.." && pwd)
jobs=${JOBS:-4}
mkdir -p "$out"
list=$(mktemp)
trap 'rm -f "$list"' EXIT
for f in "$here"/data/levels/*.json "$here"/data/levels/*/*.json; do
    case $f in
        */battle/*) mode=battle ;;
        */daily/*) mode=daily ;;
        *) mode=campaign ;;
    esac
    name=$(echo "${f#"$here"/data/levels/}" | tr / _)
    name=${name%.json}
    for seed in 1 2 3; do
        echo "$f $mode $seed plain $out/$name.s$seed"
        echo "$f $mode $seed army3 $out/$name.s$seed.army3"
    done
done >"$list"
# One line: level mode seed variant prefix.
xargs -P "$jobs" -L 1 sh -c '
    if [ "$4" = army3 ]; then extra="--tuning '"$here"'/bench/data/army3.json --continue-after-end --seconds 120"; else extra=""; fi
    "'"$sim"'" --level "$1" --mode "$2" --seed "$3" --autoplay $extra \
        --state-out "$5.state.json" --events-out "$5.events.jsonl" >/dev/null 2>"$5.stderr" || echo "failed: $*" >&2
' sh <"$list"
echo "$(wc -l <"$list") runs recorded in $out"

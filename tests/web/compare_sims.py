#!/usr/bin/env python3
"""Plays every shipped level with two builds of lumenfall-sim and compares their outputs byte for byte.

Each level is played twice: by the bots alone, and with the autoplay player on the blue side. The state
file and the event log of the candidate must equal the reference's exactly. Exit status 0 when every run
matches, 1 when one differs or fails (the first differing line is shown), 2 on bad arguments.

  compare_sims.py --reference "build/release/src/app/lumenfall-sim" \
                  --candidate "node --no-experimental-fetch build/web/src/app/lumenfall-sim.js" \
                  --levels data/levels [--jobs 6] [--seconds 240]
"""
import argparse
import concurrent.futures
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile

MODES = {"bots": [], "autoplay": ["--autoplay"]}


def run(command, level, mode, seconds, out_dir):
    state = out_dir / "state.json"
    events = out_dir / "events.jsonl"
    args = command + ["--level", str(level), "--seconds", str(seconds), "--state-out", str(state),
                      "--events-out", str(events)] + MODES[mode]
    proc = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    if proc.returncode != 0:
        raise RuntimeError(f"{' '.join(args)} exited {proc.returncode}: {proc.stderr.decode(errors='replace')[-400:]}")
    return state.read_bytes(), events.read_bytes()


def first_difference(a, b):
    la, lb = a.splitlines(), b.splitlines()
    for i, (x, y) in enumerate(zip(la, lb)):
        if x != y:
            return f"line {i + 1}: {x.decode(errors='replace')!r} != {y.decode(errors='replace')!r}"
    return f"one output is longer ({len(la)} lines against {len(lb)})"


def compare(reference, candidate, level, mode, seconds, root):
    with tempfile.TemporaryDirectory(dir=root) as tmp:
        ref_dir = pathlib.Path(tmp) / "reference"
        cand_dir = pathlib.Path(tmp) / "candidate"
        ref_dir.mkdir()
        cand_dir.mkdir()
        try:
            ref = run(reference, level, mode, seconds, ref_dir)
            cand = run(candidate, level, mode, seconds, cand_dir)
        except (RuntimeError, subprocess.TimeoutExpired) as e:
            return f"{level} ({mode}): {e}"
        for name, x, y in (("state", ref[0], cand[0]), ("events", ref[1], cand[1])):
            if x != y:
                return f"{level} ({mode}): {name} differs, {first_difference(x, y)}"
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--reference", required=True, help="command line of the reference simulator")
    parser.add_argument("--candidate", required=True, help="command line of the simulator under test")
    parser.add_argument("--levels", required=True, help="folder of level files (searched recursively)")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    parser.add_argument("--seconds", type=float, default=240)
    args = parser.parse_args()

    reference = shlex.split(args.reference)
    candidate = shlex.split(args.candidate)
    for command in (reference, candidate):
        for part in command:
            if os.sep in part and not os.path.exists(part):
                print(f"compare_sims: {part} does not exist (build it first: scripts/test-web builds both)",
                      file=sys.stderr)
                return 2
    levels = sorted(pathlib.Path(args.levels).rglob("*.json"))
    if not levels:
        print(f"compare_sims: no level files under {args.levels}", file=sys.stderr)
        return 2
    jobs = [(level, mode) for level in levels for mode in MODES]
    failures = []
    with tempfile.TemporaryDirectory(prefix="lf-compare-") as root:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            futures = [pool.submit(compare, reference, candidate, level, mode, args.seconds, root)
                       for level, mode in jobs]
            for future in futures:
                problem = future.result()
                if problem:
                    failures.append(problem)
                    print(problem, file=sys.stderr)
    print(f"compare_sims: {len(levels)} levels, {len(jobs)} runs, {len(failures)} differing")
    print(f"{len(jobs) - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Makes the level plans (campaign, battle pool, daily set) by searching seeds and a hardness offset
until the autoplay player's win rate sits on the wanted curve. Writes tools/levelgen/<set>_plan.json;
`levelgen --plan` then writes the level files from the plan alone, so this script is only needed to
re-tune. Usage: [JOBS=6] tune_plan.py BUILD_DIR [campaign|battle|daily ...]
A level of the current plan that is still on the curve is kept, so re-tuning changes few files
(FRESH=1 tunes every level again, for changed knobs)."""
import json, multiprocessing, os, subprocess, sys, tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SEEDS = 12


def campaign_knobs(i, h):
    """Knobs of campaign level i (1-based) at hardness offset h."""
    d = (i - 1) / 59.0
    k = dict(opponents=1, playerBuildings=1, enemyBuildings=1, neutrals=3, types=[0], specialShare=0.4,
             walls=0, mystery=0, flying=0, symmetry="none", size="small", playerScore=20,
             enemyScore=int(10 + 25 * d + 5 * h), neutralMin=4 + int(4 * d), neutralMax=8 + int(8 * d),
             botMinTime=round(max(1.0, 5.5 - 3.5 * d - 0.5 * h), 2), openingMoves=0)
    k["botMaxTime"] = round(k["botMinTime"] * 1.4, 2)
    if i <= 3:
        k.update(neutrals=1 + i)
    elif i <= 5:
        k.update(neutrals=4, symmetry="point")
    elif i <= 10:
        k.update(types=[0, 1], neutrals=4 + (i > 7), size="small" if i < 8 else "medium", minSpecial=1 + (i > 7))
    elif i <= 15:
        k.update(types=[0, 2], neutrals=5, size="medium", symmetry="point" if i % 2 else "none", minSpecial=2)
    elif i <= 20:
        k.update(types=[0, 3] if i <= 18 else [0, 1, 2, 3], neutrals=5 + (i > 17), size="medium",
                 symmetry="mirror" if i % 2 else "none", minSpecial=2)
    elif i <= 25:
        k.update(types=[0, 1, 2, 3], neutrals=6, walls=1 + (i > 22), size="medium",
                 symmetry="point" if i % 2 else "none")
    elif i <= 28:
        k.update(types=[0, 1, 2, 3], neutrals=6, walls=2, flying=2, size="medium", symmetry="mirror")
    elif i <= 30:
        k.update(types=[0, 1, 2, 3], neutrals=6, mystery=2, size="medium", symmetry="point")
    elif i <= 38:
        k.update(opponents=2, types=[0, 1, 2, 3], neutrals=5 + (i > 34), walls=int(i > 35), mystery=2 * (i % 3 == 0),
                 size="medium" if i < 35 else "large", symmetry="mirror" if i % 2 else "none")
    elif i <= 44:
        k.update(opponents=1 + (i > 41), types=[0, 1, 2, 3], neutrals=6, openingMoves=1 + (i % 2), size="medium",
                 walls=int(i % 3 == 0))
    elif i <= 52:
        k.update(opponents=3, types=[0, 1, 2, 3], neutrals=4 + (i > 48) * 2, size="large",
                 symmetry="mirror" if i % 2 else "none", mystery=2 * (i % 4 == 0), flying=2 * (i % 4 == 2))
    else:
        opp = [1, 2, 3][i % 3]
        k.update(opponents=opp, types=[0, 1, 2, 3], neutrals=6, size="large", walls=1 + (i % 2),
                 mystery=2 * (i % 4 == 1), flying=2 * (i % 4 == 3), openingMoves=(i % 5 == 0) * 2)
    if k["opponents"] == 1 and k["symmetry"] == "none":
        k["enemyBuildings"] = 1 + (d > 0.25) + (d > 0.6) + max(0, h // 2)
    elif k["opponents"] >= 2 and k["symmetry"] == "none":
        k["enemyBuildings"] = 1 + (d > 0.75) + max(0, h // 3)
    k["enemyBuildings"] = min(4, max(1, k["enemyBuildings"]))
    if i > 20:
        k.setdefault("minSpecial", 2)
    return k


def battle_knobs(i, h):
    opp = [1, 1, 2, 1, 3][i % 5]
    return dict(opponents=opp, playerBuildings=1 + (i % 3 == 0), enemyBuildings=1 + (i % 3 == 0) if opp != 2 else 1,
                neutrals=[4, 5, 6, 7][i % 4], types=[0, 1, 2, 3], specialShare=0.4, walls=[0, 1, 2][i % 3],
                mystery=2 * (i % 4 == 1), flying=2 * (i % 4 == 3), symmetry=["point", "mirror"][i % 2] if opp == 1 else "mirror",
                size=["medium", "large"][i % 2], playerScore=20, enemyScore=20 + 4 * h, neutralMin=5, neutralMax=14,
                botMinTime=round(max(1.0, 3.0 - 0.4 * h), 2), botMaxTime=round(max(1.0, 3.0 - 0.4 * h) * 1.5, 2))


def daily_knobs(i, h):
    opp = [1, 2, 1, 3, 2, 1, 1][i % 7]
    sym = ["none", "point", "mirror"][i % 3] if opp == 1 else ["none", "mirror"][i % 2]
    k = dict(opponents=opp, playerBuildings=1, enemyBuildings=1, neutrals=4 + i % 4, types=[0, 1, 2, 3],
             specialShare=0.5, walls=i % 3, mystery=2 * (i % 5 == 0), flying=2 * (i % 5 == 2), symmetry=sym,
             size=["medium", "large"][i % 2], playerScore=20, enemyScore=20 + 5 * h, neutralMin=5, neutralMax=15,
             botMinTime=round(max(1.0, 3.0 - 0.4 * h), 2), openingMoves=(i % 6 == 1) * 2)
    k["botMaxTime"] = round(k["botMinTime"] * 1.5, 2)
    if sym == "none" and opp == 1:
        k["enemyBuildings"] = 2 + max(0, h // 2)
    return k


SETS = {
    # name: (count, knobs, file pattern, mode, level number of entry n, wanted win rate of entry n)
    "campaign": (60, campaign_knobs, "campaign/c{:03d}.json", "campaign", lambda n: n,
                 lambda n: 1.0 - 0.15 * (n - 1) / 59.0, lambda n: 16 + 40 * (n - 1) / 59.0),
    "battle": (20, battle_knobs, "battle/b{:03d}.json", "battle", lambda n: 1, lambda n: 0.9, None),
    "daily": (31, daily_knobs, "daily/d{:03d}.json", "daily", lambda n: 1, lambda n: 0.9, None),
}


def measure(build, files, mode, level_number):
    # Campaign levels are played with the campaign catalogue as the game flow's, as in the game: a level
    # allowing variation is shuffled only past the catalogue's end.
    catalogue = ["--catalogue", "control.json"] if mode == "campaign" else []
    out = subprocess.run([os.path.join(build, "tools/levelcheck"), "--seeds", str(SEEDS), "--mode", mode,
                          "--level-number", str(level_number), "--min-win-rate", "0"] + catalogue + files,
                         capture_output=True, text=True).stdout
    broken = {line.split(": ")[0][len("BROKEN "):] for line in out.splitlines() if line.startswith("BROKEN ")}
    res = {}
    for line in out.splitlines():
        cells = [c.strip() for c in line.split("|")]
        if len(cells) > 10 and cells[1].isdigit():
            res[cells[4]] = (float(cells[8].rstrip(" %")) / 100, float(cells[9]))
    return {f: res.get(f) for f in files if f not in broken and f in res}


def generate(build, tmp, name, n, knobs):
    """Writes one candidate level; its path, or None when the generator found no placement."""
    path = os.path.join(tmp, f"{name}_{n}_{knobs['seed']}.json")
    pf = path + ".plan"
    with open(pf, "w") as f:
        json.dump({"levels": [dict(knobs, file=os.path.basename(path))]}, f)
    ok = subprocess.run([os.path.join(build, "tools/levelgen"), "--plan", pf, "--out-dir", tmp],
                        capture_output=True).returncode == 0
    return path if ok else None


def tune_one(args):
    build, name, n, previous = args
    count, knobs, pattern, mode, number, wanted, length = SETS[name]
    tmp = tempfile.mkdtemp(prefix="lf_tune_")
    target = wanted(n)
    # SEEDS seeds give steps of 1/SEEDS: the band keeps the curve falling without a cliff and the hardest
    # level well above the 60 % floor, with room for the players' code to change a little.
    lo, hi = max(0.8, target - 0.1), min(1.0, target + 0.07)

    def fits(t, attempt):
        # The wanted length matters for the first tries only: a level on the win curve beats none.
        return length is None or attempt >= 8 or length(n) - 8 <= t <= length(n) + 12

    # A level of the last plan that is still on the curve stays as it is.
    if previous and not os.environ.get("FRESH"):
        path = generate(build, tmp, name, n, previous)
        got = measure(build, [path], mode, number(n)) if path else {}
        if path in got and lo <= got[path][0] <= hi:
            return n, previous, f"{name} {n}: win {got[path][0]:.2f} len {got[path][1]:.1f} (kept)"
    h, seen = 0, []
    for attempt in range(16):
        cands = {}
        for s in range(6):
            k = dict(knobs(n, h), seed=n * 100 + attempt * 10 + s)
            path = generate(build, tmp, name, n, k)
            if path:
                cands[path] = k
        got = measure(build, list(cands), mode, number(n))
        seen += [(abs(w - target), w, t, cands[f]) for f, (w, t) in got.items() if w >= lo]
        ok = [(abs(w - target) + (abs(t - length(n)) / 40 if length else 0), f)
              for f, (w, t) in got.items() if lo <= w <= hi and fits(t, attempt)]
        if ok:
            f = min(ok)[1]
            return n, cands[f], f"{name} {n}: win {got[f][0]:.2f} len {got[f][1]:.1f} h={h}"
        rates = [w for w, _ in got.values()]
        if length and attempt < 8 and rates and all(lo <= w <= hi for w in rates):
            continue  # right difficulty, wrong length: new seeds
        if rates and min(rates) > hi:
            h += 1
        elif rates and max(rates) < lo:
            h -= 1
    if seen:
        # Nothing inside the band: the closest level that is not too hard.
        _, w, t, best = min(seen, key=lambda x: x[0])
        return n, best, f"{name} {n}: win {w:.2f} len {t:.1f} (closest found)"
    return n, None, f"{name} {n}: no level on the curve found"


def tune(build, name, jobs):
    count, _, pattern, *_ = SETS[name]
    plan_path = os.path.join(ROOT, "tools/levelgen", f"{name}_plan.json")
    previous = {}
    if os.path.exists(plan_path):
        for e in json.load(open(plan_path))["levels"]:
            previous[e["file"]] = {k: v for k, v in e.items() if k != "file"}
    work = [(build, name, n, previous.get(pattern.format(n))) for n in range(1, count + 1)]
    with multiprocessing.Pool(jobs) as pool:
        results = sorted(pool.imap_unordered(tune_one, work))
    for _, _, line in results:
        print(line, flush=True)
    if any(best is None for _, best, _ in results):
        sys.exit(f"{name}: some levels found no place on the curve; the plan is unchanged")
    with open(plan_path, "w") as f:
        json.dump({"levels": [dict(file=pattern.format(n), **best) for n, best, _ in results]}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    for name in sys.argv[2:] or list(SETS):
        tune(sys.argv[1], name, int(os.environ.get("JOBS", "6")))

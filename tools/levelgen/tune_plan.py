#!/usr/bin/env python3
"""Makes the level plans (campaign, battle pool, daily set) by searching seeds and a hardness offset
until the player models' win rates sit where they should. The campaign is steered by the regular
player's win rate (all but sure up to level 15, then down to 60 % at level 100), with the newcomer at
90 % or more on levels 1-10 and 80 % on 11-20 and the expert at 85 % or more everywhere; battle and daily
levels by the expert's (about 90 %). Writes tools/levelgen/<set>_plan.json; `levelgen --plan` then writes
the level files from the plan alone, so this script is only needed to re-tune.
Usage: [JOBS=6] [SEEDS=24] [BAND=0.08] [ONLY=3,17] tune_plan.py BUILD_DIR [campaign|battle|daily ...]
A level of the current plan that still fits is kept, so re-tuning changes few files (FRESH=1 tunes every
level again, for changed knobs; ONLY tunes only those levels of the set)."""
import json, multiprocessing, os, subprocess, sys, tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SEEDS = int(os.environ.get("SEEDS", "24"))
BAND = float(os.environ.get("BAND", "0.08"))  # how far the regular player's win rate may be from the curve


# What each of the first campaign levels teaches, in order; later levels combine them.
LESSONS = {
    1: "link: drag from your tower to a grey one; your units walk the link and take it",
    2: "reinforce: a link between two of your towers sends help (a defence tower's units count double there)",
    3: "attack: link into the red tower to take it (an attack tower's units hit twice as hard)",
    4: "cut: a tower below 10 holds one link; swipe across it to aim the tower elsewhere",
    5: "capacity: a tower holds two links above 9 and three from 30 on",
    6: "walls: a wall blocks the straight way between two towers; go round it through other towers",
    7: "flying: a flying tower's links pass over walls",
    8: "mystery: a tower whose score stays hidden until it is taken",
    9: "golden tower: from this level on it stands at the edge; link it to one of your towers for a short growth boost",
    10: "two opponents: red and green both play against you (and against each other)",
}


def campaign_knobs(i, h):
    """Knobs of campaign level i (1-based) at hardness offset h."""
    d = (i - 1) / 99.0
    k = dict(opponents=1, playerBuildings=1, enemyBuildings=1, neutrals=4, types=[0], specialShare=0.4,
             minSpecial=0, walls=0, mystery=0, flying=0, symmetry="none", size="small", playerScore=20,
             enemyScore=max(5, int(10 + 26 * d + 4 * h)), neutralMin=4 + int(4 * d), neutralMax=8 + int(8 * d),
             botMinTime=round(min(9.0, max(1.0, 6.5 - 4.5 * d - 0.5 * h)), 2), openingMoves=0)
    k["botMaxTime"] = round(k["botMinTime"] * 1.4, 2)
    lesson = {
        1: dict(neutrals=2),
        2: dict(playerBuildings=2, types=[0, 1], minSpecial=1, neutrals=3),
        3: dict(types=[0, 2], minSpecial=1, neutrals=3),
        4: dict(playerScore=8, neutrals=3),
        5: dict(playerScore=32, neutrals=5, size="medium"),
        6: dict(walls=2, neutrals=4, size="medium"),
        7: dict(walls=2, flying=2, neutrals=4, size="medium"),
        8: dict(mystery=2, neutrals=4, size="medium"),
        9: dict(neutrals=4, size="medium"),
        10: dict(opponents=2, neutrals=4, size="medium"),
    }
    if i in lesson:
        # A first-timer is still finding out what a drag does: the opponent starts small and thinks slowly.
        k.update(enemyScore=max(4, (6 if i <= 5 else 8) + 2 * h),
                 botMinTime=round(max(4.0, (9.0 if i <= 5 else 8.0) - 0.5 * h), 2))
        k["botMaxTime"] = round(k["botMinTime"] * 1.4, 2)
        k.update(lesson[i])
        return k
    # Then the lessons in twos and threes, one opponent mostly, before the larger maps.
    r = i % 10
    if i <= 20:
        k.update(types=[0, 1, 2] if i <= 15 else [0, 1, 2, 3], neutrals=4 + (i > 15), size="medium",
                 walls=int(r in (1, 4, 7)), flying=2 * (r == 4), mystery=2 * (r in (3, 8)),
                 opponents=1 + (r in (5, 9)), symmetry="point" if r in (2, 6) else "none", minSpecial=1)
    elif i <= 60:
        opp = 1 + (r in (3, 6, 9) and i <= 50) + (40 < i <= 50 and r == 9)
        k.update(opponents=opp, types=[0, 1, 2, 3], neutrals=5 + (i > 35) + (opp > 1), minSpecial=2,
                 walls=(r in (1, 4, 7)) + (i > 45 and r == 7), flying=2 * (r == 4), mystery=2 * (r in (2, 8)),
                 size="medium" if i <= 40 else "large",
                 symmetry=["none", "point", "mirror"][r % 3] if opp == 1 else ("mirror" if r % 2 else "none"),
                 openingMoves=(r == 5) * (1 + (i > 40)))
    else:
        opp = [1, 1, 1, 2, 1, 1, 1, 3, 1, 1][r]
        k.update(opponents=opp, types=[0, 1, 2, 3], neutrals=6 + (opp > 1) + (i > 80), minSpecial=2,
                 walls=1 + (r % 3 == 0), flying=2 * (r in (2, 7)), mystery=2 * (r in (4, 9)), size="large",
                 symmetry=["none", "point", "mirror"][r % 3] if opp == 1 else ("mirror" if r % 2 else "none"),
                 openingMoves=(r in (0, 5)) * 2)
    # Past the highest start score an opponent may get, more hardness means more opponent towers (the map
    # gives up its symmetry for them), a smaller start for the player and fuller neutral towers.
    raw = 10 + 26 * d + 4 * h
    k["enemyScore"] = max(5, min(60, int(raw)))
    extra = max(0, int(raw) - 57) // 4
    if extra:
        k.update(symmetry="none", playerScore=max(10, 20 - 2 * extra),
                 neutralMin=min(40, k["neutralMin"] + 2 * extra), neutralMax=min(60, k["neutralMax"] + 3 * extra))
    if k["opponents"] == 1 and k["symmetry"] == "none":
        k["enemyBuildings"] = 1 + (d > 0.25) + (d > 0.6) + max(0, h // 2)
    elif k["opponents"] >= 2 and k["symmetry"] == "none":
        k["enemyBuildings"] = 1 + (d > 0.75) + max(0, h // 3) + extra
    if k["symmetry"] != "none" and k["opponents"] == 1:
        k["enemyBuildings"] = k["playerBuildings"]
    k["enemyBuildings"] = min(4, max(1, k["enemyBuildings"]))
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


def lesson_fairness(path):
    """How much nearer the player's first tower than the nearest opponent tower the neutral towers of
    interest stand (the special ones, or every neutral when none is special), in world units: the
    smallest margin over those towers."""
    with open(path) as f:
        doc = json.load(f)
    pos = [(p["x"], p["z"]) for p in doc["buildings_pos"]]
    b = doc["buildings"]
    dist = lambda i, j: ((pos[i][0] - pos[j][0]) ** 2 + (pos[i][1] - pos[j][1]) ** 2) ** 0.5
    player = [i for i, x in enumerate(b) if x["team"] == 1]
    enemy = [i for i, x in enumerate(b) if x["team"] >= 2]
    neutral = [i for i, x in enumerate(b) if x["team"] == 0]
    special = [i for i in neutral if b[i]["type"] != 0 or b[i]["isMystery"] or b[i]["isFlying"]] or neutral
    if not player or not enemy or not special:
        return 0.0
    return min(min(dist(e, i) for e in enemy) - min(dist(p, i) for p in player) for i in special)


def regular_target(n):
    """The regular player's wanted win rate on campaign level n: all but sure through level 15, then down
    in a straight line to 60 % at level 100."""
    return 1.0 - 0.4 * max(0, n - 15) / 85.0


def campaign_ok(n, rates):
    """Whether measured win rates {model: rate} put campaign level n where it belongs."""
    t = regular_target(n)
    if not t - BAND <= rates["regular"] <= min(1.0, t + BAND):
        return False
    if "newcomer" in rates:
        floor = 0.91 if n <= 10 else 0.8 if n <= 20 else 0.0
        if rates["newcomer"] < floor:
            return False
    return rates.get("expert", 1.0) >= 0.85


SETS = {
    # name: (count, knobs, file pattern, mode, level number of entry n, acceptance, distance from the wanted rate)
    "campaign": (100, campaign_knobs, "campaign/c{:03d}.json", "campaign", lambda n: n, campaign_ok,
                 lambda n, rates: abs(rates["regular"] - regular_target(n))),
    "battle": (20, battle_knobs, "battle/b{:03d}.json", "battle", lambda n: 1,
               lambda n, rates: 0.8 <= rates["expert"] <= 0.97, lambda n, rates: abs(rates["expert"] - 0.9)),
    "daily": (31, daily_knobs, "daily/d{:03d}.json", "daily", lambda n: 1,
              lambda n, rates: 0.8 <= rates["expert"] <= 0.97, lambda n, rates: abs(rates["expert"] - 0.9)),
}


def measure(build, files, mode, level_number, models):
    """Win rates {file: {model: rate}} of the files that pass every rule."""
    # Campaign levels are played with the campaign catalogue as the game flow's, as in the game: a level
    # allowing variation is shuffled only past the catalogue's end.
    catalogue = ["--catalogue", "control.json"] if mode == "campaign" else []
    out = subprocess.run([os.path.join(build, "tools/levelcheck"), "--seeds", str(SEEDS), "--mode", mode,
                          "--level-number", str(level_number), "--min-win-rate", "0", "--models", ",".join(models)]
                         + catalogue + files, capture_output=True, text=True).stdout
    broken = {line.split(": ")[0][len("BROKEN "):] for line in out.splitlines() if line.startswith("BROKEN ")}
    res = {}
    for line in out.splitlines():
        cells = [c.strip() for c in line.split("|")]
        if len(cells) > 8 + 2 * len(models) and cells[1].isdigit():
            res[cells[4]] = {m: float(cells[8 + 2 * k].rstrip(" %")) / 100 for k, m in enumerate(models)}
    return {f: res[f] for f in files if f not in broken and f in res}


def generate(build, tmp, name, n, knobs):
    """Writes one candidate level; its path, or None when the generator found no placement."""
    path = os.path.join(tmp, f"{name}_{n}_{knobs['seed']}.json")
    pf = path + ".plan"
    with open(pf, "w") as f:
        json.dump({"levels": [dict(knobs, file=os.path.basename(path))]}, f)
    ok = subprocess.run([os.path.join(build, "tools/levelgen"), "--plan", pf, "--out-dir", tmp],
                        capture_output=True).returncode == 0
    return path if ok else None


def judge(build, name, n, cands):
    """Measures candidates {path: knobs}: the steering model first, the others only where it fits."""
    count, knobs, pattern, mode, number, ok, dist = SETS[name]
    if name != "campaign":
        got = measure(build, list(cands), mode, number(n), ["expert"])
        return got, {f: r for f, r in got.items() if ok(n, r)}
    got = measure(build, list(cands), mode, number(n), ["regular"])
    t = regular_target(n)
    close = [f for f, r in got.items() if t - BAND <= r["regular"] <= min(1.0, t + BAND)]
    fits = {}
    if close:
        others = ["newcomer", "expert"] if n <= 20 else ["expert"]
        more = measure(build, close, mode, number(n), others)
        for f, r in more.items():
            rates = dict(got[f], **r)
            got[f] = rates
            if ok(n, rates):
                fits[f] = rates
    return got, fits


def tune_one(args):
    build, name, n, previous = args
    count, knobs, pattern, mode, number, ok, dist = SETS[name]
    tmp = tempfile.mkdtemp(prefix="lf_tune_")
    steer = "regular" if name == "campaign" else "expert"
    # A level of the last plan that still fits stays as it is (its lesson levels are always made anew).
    fresh = os.environ.get("FRESH") or (name == "campaign" and n in LESSONS)
    if previous and not fresh:
        path = generate(build, tmp, name, n, previous)
        if path:
            got, fits = judge(build, name, n, {path: previous})
            if path in fits:
                return n, previous, f"{name} {n}: {fits[path]} (kept)"
    h = 0
    best = None
    for attempt in range(14):
        cands = {}
        for s in range(10 if name == "campaign" and n in LESSONS else 6):
            k = dict(knobs(n, h), seed=n * 100 + attempt * 10 + s)
            path = generate(build, tmp, name, n, k)
            if path:
                cands[path] = k
        got, fits = judge(build, name, n, cands)
        if fits and name == "campaign" and n in LESSONS:
            # A lesson level shows its new thing to the player first: the map whose towers of interest
            # stand nearest the player, compared with the opponents.
            f = max(fits, key=lesson_fairness)
            return n, cands[f], f"{name} {n}: {fits[f]} h={h} fairness {lesson_fairness(f):.1f}"
        if fits:
            f = min(fits, key=lambda f: dist(n, fits[f]))
            return n, cands[f], f"{name} {n}: {fits[f]} h={h}"
        for f, r in got.items():
            # A level the expert loses too often is never preferred to one it wins.
            d = dist(n, r) + (1.0 if r.get("expert", 0.0) < 0.85 else 0.0)
            if best is None or d < best[0]:
                best = (d, cands[f], r)
        rates = [r[steer] for r in got.values()]
        t = regular_target(n) if name == "campaign" else 0.9
        if rates and min(rates) > t:
            h += 1
        elif rates and max(rates) < t:
            h -= 1
    if best:
        return n, best[1], f"{name} {n}: {best[2]} (closest found)"
    return n, None, f"{name} {n}: no level found"


def tune(build, name, jobs):
    count, _, pattern, *_ = SETS[name]
    plan_path = os.path.join(ROOT, "tools/levelgen", f"{name}_plan.json")
    previous = {}
    if os.path.exists(plan_path):
        for e in json.load(open(plan_path))["levels"]:
            previous[e["file"]] = {k: v for k, v in e.items() if k not in ("file", "lesson")}
    only = {int(x) for x in os.environ.get("ONLY", "").split(",") if x}
    work = [(build, name, n, previous.get(pattern.format(n))) for n in range(1, count + 1)
            if not only or n in only]
    with multiprocessing.Pool(jobs) as pool:
        results = {n: (best, line) for n, best, line in pool.imap_unordered(tune_one, work)}
    for n in sorted(results):
        print(results[n][1], flush=True)
    if any(best is None for best, _ in results.values()):
        sys.exit(f"{name}: some levels found no place on the curve; the plan is unchanged")
    levels = []
    for n in range(1, count + 1):
        knobs = results[n][0] if n in results else previous[pattern.format(n)]
        entry = dict(file=pattern.format(n))
        if name == "campaign" and n in LESSONS:
            entry["lesson"] = LESSONS[n]
        levels.append(dict(entry, **knobs))
    with open(plan_path, "w") as f:
        json.dump({"levels": levels}, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    for name in sys.argv[2:] or list(SETS):
        tune(sys.argv[1], name, int(os.environ.get("JOBS", "6")))

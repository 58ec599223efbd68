#!/usr/bin/env python3
"""Writes the shipped level catalogues (data/catalogues/*.json but cohorts.json) from the level plans:
every experiment group's catalogue holds the same documents in its own order. Run it after a plan gains
or loses levels. Usage: catalogues.py"""
import json, os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, "data", "catalogues")


def plan_files(name):
    with open(os.path.join(ROOT, "tools", "levelgen", f"{name}_plan.json")) as f:
        return [e["file"] for e in json.load(f)["levels"]]


def opponents(level):
    with open(os.path.join(ROOT, "data", "levels", level)) as f:
        return len(json.load(f).get("bots", []))


def write(name, levels, battle, shuffle=None, onboarding=1):
    doc = {"onBoardingLevelCount": onboarding, "levelDatas": levels, "battleModeLevelDatas": battle}
    if shuffle:
        doc["shuffleLevelDatas"] = shuffle
    doc["debugLevel"] = levels[0]
    with open(os.path.join(OUT, name), "w") as f:
        json.dump(doc, f, indent=2)
        f.write("\n")


def main():
    campaign, battle, daily = plan_files("campaign"), plan_files("battle"), plan_files("daily")
    n = len(campaign)
    # The short onboarding skips every second one of the first ten levels.
    small = [campaign[i] for i in range(10) if i % 2 == 0] + campaign[10:]
    # The progression groups play a shorter list, then random picks among the levels after it.
    first40, rest40 = campaign[:40], campaign[40:]
    write("control.json", campaign, battle)
    write("levels100.json", campaign[:100], battle)
    write("long_onboarding.json", campaign, battle)
    write("new_progression.json", campaign, battle, shuffle=campaign[20:])
    write("new_progression2.json", first40, battle, shuffle=rest40)
    write("small_onboarding.json", small, battle)
    write("small_onboarding_new_progression.json", small, battle, shuffle=campaign[20:])
    write("small_onboarding_new_progression2.json", [l for l in small if l in first40], battle, shuffle=rest40)
    write("long_onboarding_new_progression.json", campaign, battle, shuffle=campaign[20:])
    write("long_onboarding_new_progression2.json", first40, battle, shuffle=rest40)
    # More players: after the first five, the levels with two or more opponents come first.
    multi = [l for l in campaign[5:] if opponents(l) > 1]
    single = [l for l in campaign[5:] if opponents(l) <= 1]
    write("more_players.json", campaign[:5] + multi + single, [b for b in battle if opponents(b) > 1])
    write("daily.json", daily, [], onboarding=0)
    print(f"catalogues: {n} campaign levels, {len(battle)} battle maps, {len(daily)} daily levels")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""The round through the economy, step by step, against the backend's records.

    economy-check.py [--data-set FILE] [--aircraft ID] [--barrier-seconds S]
                     RECORDS.db WORK DEVICE...

Follows each device's log (WORK/DEVICE.log). On each "STEP N PLAYER hard=H
soft=S xp=X energy=E lootboxes=L: NAME" line it reads the player's row from
the records database (the backend commits a request before it answers, and
the device waits for the answer, so the row is the step's), prints both,
keeps the row of step 0 (the balances the match left) as
WORK/step0-PLAYER.json, and makes the device's gate, WORK/gate-DEVICE.N, so
that the device goes on.

A step fails when the device's balances (hard, soft, xp, fuel, lootboxes)
are not the records', and when it left the records as they were: each step
has what it must change (a purchase spends hard or soft, the refill fills
the tank, the name and the flag change in the player's row, the lootbox
leaves the records, the clan is founded and left, the quest and the free
item are claimed, the second match is booked with the aircraft it was flown
in). The fuel counts the free recharge the records' start time gives (the
data set's "Energy"). A step the check does not know fails too.

Before the second match each device says "ROUND waiting ..."; once every
device has (or has given up, or --barrier-seconds after the first), each
waiting device's WORK/gate-DEVICE.match is made, so that they all queue
for one match.

It ends once WORK/economy-stop exists and every line is read; the exit code
is 1 when a step failed.
"""
import argparse
import json
import os
import re
import sqlite3
import sys
import time

STEP = re.compile(r"^STEP (\d+) (\S+) hard=(-?\d+) soft=(-?\d+) xp=(-?\d+) energy=(-?\d+) lootboxes=(-?\d+): (.*)$")
RESULT = re.compile(r"^RESULT hasWon=(true|false) xpGain=(-?\d+) softCurrency=(-?\d+) hardCurrency=(-?\d+)")
SHOWN = ("hard", "soft", "xp", "energy", "lootboxes")
SECOND_MATCH = "play a second match with the new aircraft"


def varint(data, at):
    value, shift = 0, 0
    while True:
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        if byte < 0x80:
            return value, at
        shift += 7


def fields(data):
    """The (number, value) pairs of a protobuf message; bytes for length-delimited ones."""
    at = 0
    while at < len(data):
        key, at = varint(data, at)
        number, kind = key >> 3, key & 7
        if kind == 0:
            value, at = varint(data, at)
        elif kind == 1:
            value, at = data[at:at + 8], at + 8
        elif kind == 2:
            size, at = varint(data, at)
            value, at = data[at:at + size], at + size
        elif kind == 5:
            value, at = data[at:at + 4], at + 4
        else:
            raise ValueError("wire type %d" % kind)
        yield number, value


def roster_aircraft(roster, player):
    """The aircraft of the player's seat in a stored roster (MatchInfo: players = 1; id = 1, aircraftId = 6)."""
    for number, seat in fields(bytes(roster)):
        if number != 1:
            continue
        seat_fields = dict((n, v) for n, v in fields(seat) if n in (1, 6))
        if seat_fields.get(1, b"").decode("utf-8", "replace") == player:
            return seat_fields.get(6, b"").decode("utf-8", "replace")
    return None


class Fuel:
    def __init__(self, data_set):
        energy = data_set.get("Energy", {}) if data_set else {}
        self.max = energy.get("MaxCharges")
        self.seconds = energy.get("FreeRechargeDurationSeconds", 0)

    def now(self, energy, started, at):
        """The tank as the records give it at `at`: the stored charges and the periods recharged since."""
        if self.max is None or energy >= self.max or started <= 0 or self.seconds <= 0 or at < started:
            return energy
        return min(self.max, energy + (at - started) // self.seconds)


def records_of(db, player, fuel):
    # Read-only, beside the backend that writes it (WAL).
    c = sqlite3.connect("file:%s?mode=ro" % db, uri=True, timeout=10)
    try:
        row = c.execute("SELECT hard, soft, xp, energy, energy_recharge_started_at, name, flag_id, aircraft_id,"
                        " wins, losses, free_item_claimed_day FROM players WHERE id = ?", (player,)).fetchone()
        if row is None:
            return None
        boxes = c.execute("SELECT COUNT(*) FROM lootboxes WHERE player_id = ?", (player,)).fetchone()[0]
        claimed = c.execute("SELECT COUNT(*) FROM quests WHERE player_id = ? AND claimed != 0", (player,)).fetchone()[0]
        clan = c.execute("SELECT clan_id FROM clan_members WHERE player_id = ?", (player,)).fetchone()
        match = c.execute("SELECT s.match_number, s.match_id, m.roster FROM match_seats s JOIN matches m"
                          " ON m.id = s.match_id WHERE s.player_id = ? ORDER BY s.match_number DESC LIMIT 1",
                          (player,)).fetchone()
    finally:
        c.close()
    return {"hard": row[0], "soft": row[1], "xp": row[2], "energy": fuel.now(row[3], row[4], int(time.time())),
            "lootboxes": boxes, "name": row[5], "flag": row[6], "aircraft": row[7], "wins": row[8],
            "losses": row[9], "freeItemDay": row[10], "questsClaimed": claimed, "clan": clan[0] if clan else None,
            "match": match[1] if match else None,
            "matchAircraft": roster_aircraft(match[2], player) if match else None}


def clan_founded_and_left(work, player):
    """The clan the backend says the player founded and then left, from its log; None when it did not."""
    path = os.path.join(work, "backend.log")
    if not os.path.exists(path):
        return None
    founded = None
    for line in open(path, errors="replace"):
        m = re.match(r"^(createClan|leaveClan) (\S+) clan (\S+)$", line.rstrip("\n"))
        if not m or m.group(2) != player:
            continue
        if m.group(1) == "createClan":
            founded = m.group(3)
        elif founded == m.group(3):
            return founded
    return None


def ranks_reached(data_set, xp0, xp):
    ranks = data_set.get("Ranks", []) if data_set else []
    return [r for r in ranks if xp0 < r.get("XpNeeded", 0) <= xp]


def what_changed(name, before, now, context):
    """Why the step left the records as they were (None when it did its work)."""
    spent = now["hard"] < before["hard"] or now["soft"] < before["soft"]
    if name == "back from the match" or name == "open the leaderboards":
        return None  # what the match left; a look at the boards
    if name == "open the won lootbox":
        return None if now["lootboxes"] == before["lootboxes"] - 1 else "the records hold %d lootboxes, %d before" % (
            now["lootboxes"], before["lootboxes"])
    if name in ("start a part upgrade and skip it", "buy and apply a decal and a paint job"):
        return None if spent else "nothing was spent"
    if name == "buy and equip an aircraft":
        if not spent:
            return "nothing was spent"
        return None if now["aircraft"] != before["aircraft"] else "the aircraft in use is still %s" % now["aircraft"]
    if name == "buy a fuel refill":
        return None if now["energy"] > before["energy"] else "the tank holds %d, %d before" % (
            now["energy"], before["energy"])
    if name == "change the name":
        return None if now["name"] != before["name"] else "the name is still %r" % now["name"]
    if name == "change the flag":
        return None if now["flag"] != before["flag"] else "the flag is still %r" % now["flag"]
    if name == "claim a finished quest":
        return None if now["questsClaimed"] > before["questsClaimed"] else "no quest more is claimed"
    if name == "claim the free item":
        return None if now["freeItemDay"] != before["freeItemDay"] else "the free item was not claimed"
    if name == "found a clan and leave it":
        clan = clan_founded_and_left(context["work"], context["player"])
        if clan is None:
            return "the backend founded no clan of the player's that it then left"
        return None if now["clan"] is None else "the player is still in the clan %s" % now["clan"]
    if name == SECOND_MATCH:
        return second_match_booked(before, now, context)
    return "a step the check does not know"


def second_match_booked(before, now, context):
    if now["match"] is None or now["match"] == before["match"]:
        return "no match after %s is booked for the player" % before["match"]
    want = context["aircraft"] or before["aircraft"]
    if now["matchAircraft"] != want:
        return "the roster of %s gives the player %s, not %s" % (now["match"], now["matchAircraft"], want)
    result = context["result"]
    if result is None:
        return "the device printed no result of the match"
    if now["wins"] + now["losses"] != before["wins"] + before["losses"] + 1:
        return "the records count %d matches, %d before" % (now["wins"] + now["losses"], before["wins"] + before["losses"])
    won, xp_gain, soft_gain, hard_gain = result
    reached = ranks_reached(context["dataSet"], before["xp"], before["xp"] + xp_gain)
    earned = {"xp": before["xp"] + xp_gain,
              "soft": before["soft"] + soft_gain + sum(r.get("SoftCurrencyReward", 0) for r in reached),
              "hard": before["hard"] + hard_gain + sum(r.get("HardCurrencyReward", 0) for r in reached),
              "lootboxes": before["lootboxes"] + (1 if won else 0)}
    off = ["%s=%d (its result earns %d)" % (k, now[k], v) for k, v in earned.items() if now[k] != v]
    return "the records hold " + ", ".join(off) if off else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--data-set")
    parser.add_argument("--aircraft")
    parser.add_argument("--barrier-seconds", type=float, default=120.0)
    parser.add_argument("records")
    parser.add_argument("work")
    parser.add_argument("devices", nargs="+")
    args = parser.parse_args()
    db, work, devices = args.records, args.work, args.devices
    data_set = json.load(open(args.data_set)) if args.data_set else {}
    fuel = Fuel(data_set)
    offsets = dict((d, 0) for d in devices)
    last = {}      # each device's records at its last step
    result = {}    # each device's last match result
    waiting = {}   # the devices waiting for the second match
    out = set()    # the devices that gave up
    released = False
    first_waiting = None
    bad = 0
    stop = os.path.join(work, "economy-stop")
    while True:
        stopping = os.path.exists(stop)
        for d in devices:
            path = os.path.join(work, d + ".log")
            if not os.path.exists(path):
                continue
            with open(path, errors="replace") as log:
                log.seek(offsets[d])
                while True:
                    line = log.readline()
                    if not line.endswith("\n"):
                        break
                    offsets[d] = log.tell()
                    line = line.rstrip("\n")
                    r = RESULT.match(line)
                    if r:
                        result[d] = (r.group(1) == "true", int(r.group(2)), int(r.group(3)), int(r.group(4)))
                        continue
                    if line.startswith("ROUND waiting"):
                        waiting[d] = True
                        first_waiting = first_waiting or time.time()
                        continue
                    if re.match(r"^(STEP \d+ gave up|WAY gave up)", line):
                        out.add(d)
                        continue
                    m = STEP.match(line)
                    if not m:
                        continue
                    n, player, name = m.group(1), m.group(2), m.group(8)
                    shown = dict(zip(SHOWN, (int(m.group(i)) for i in range(3, 8))))
                    booked = records_of(db, player, fuel)
                    same = booked is not None and all(booked[k] == v for k, v in shown.items())
                    why = None
                    if booked is not None and n != "0":
                        if d in last:
                            why = what_changed(name, last[d], booked, {
                                "work": work, "player": player, "aircraft": args.aircraft,
                                "result": result.get(d), "dataSet": data_set})
                        else:
                            why = "no step 0 to compare with"
                    flown = ""
                    if name == SECOND_MATCH and booked is not None:
                        flown = "; %s flown in %s" % (booked["match"], booked["matchAircraft"])
                    print("%s (%s) step %s (%s): device %s; records %s%s%s%s" % (
                        d, player, n, name, " ".join("%s=%d" % (k, shown[k]) for k in SHOWN),
                        "none" if booked is None else " ".join("%s=%d" % (k, booked[k]) for k in SHOWN), flown,
                        "" if same else "  <- not the records",
                        "" if why is None else "  <- the step changed nothing: " + why), flush=True)
                    if not same or why is not None:
                        bad += 1
                    if booked is not None:
                        last[d] = booked
                        if n == "0":
                            json.dump(dict((k, booked[k]) for k in SHOWN),
                                      open(os.path.join(work, "step0-%s.json" % player), "w"))
                    open(os.path.join(work, "gate-%s.%s" % (d, n)), "w").close()
        if waiting and not released:
            everyone = all(d in waiting or d in out for d in devices)
            late = first_waiting is not None and time.time() - first_waiting > args.barrier_seconds
            if everyone or late:
                released = True
                print("the second match: %s queue together%s" % (
                    ", ".join(sorted(waiting)), "" if everyone else " (the others were not ready after %.0f s)" %
                    args.barrier_seconds), flush=True)
        if released:
            # A device later than the rest goes on alone rather than wait for nobody.
            for d in waiting:
                open(os.path.join(work, "gate-%s.match" % d), "w").close()
        if stopping:
            break
        time.sleep(0.2)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

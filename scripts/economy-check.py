#!/usr/bin/env python3
"""The round through the economy, step by step, against the backend's records.

    economy-check.py RECORDS.db WORK DEVICE...

Follows each device's log (WORK/DEVICE.log). On each "STEP N PLAYER hard=H
soft=S xp=X energy=E: NAME" line it reads the player's row from the records
database (the backend commits a request before it answers, and the device
waits for the answer, so the row is the step's), prints both, keeps the row
of step 0 (the balances the match left) as WORK/step0-PLAYER.json, and makes
the device's gate, WORK/gate-DEVICE.N, so that the device goes on. It ends
once WORK/economy-stop exists and every line is read; the exit code is 1
when a step's balances are not the records'.
"""
import json
import os
import re
import sqlite3
import sys
import time

STEP = re.compile(r"^STEP (\d+) (\S+) hard=(-?\d+) soft=(-?\d+) xp=(-?\d+) energy=(-?\d+): (.*)$")


def records_of(db, player):
    # Read-only, beside the backend that writes it (WAL).
    c = sqlite3.connect("file:%s?mode=ro" % db, uri=True, timeout=10)
    try:
        row = c.execute("SELECT hard, soft, xp, energy FROM players WHERE id = ?", (player,)).fetchone()
        boxes = c.execute("SELECT COUNT(*) FROM lootboxes WHERE player_id = ?", (player,)).fetchone()[0]
    finally:
        c.close()
    if row is None:
        return None
    return {"hard": row[0], "soft": row[1], "xp": row[2], "energy": row[3], "lootboxes": boxes}


def main():
    db, work, devices = sys.argv[1], sys.argv[2], sys.argv[3:]
    offsets = dict((d, 0) for d in devices)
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
                    m = STEP.match(line.rstrip("\n"))
                    if not m:
                        continue
                    n, player = m.group(1), m.group(2)
                    shown = {"hard": int(m.group(3)), "soft": int(m.group(4)), "xp": int(m.group(5))}
                    booked = records_of(db, player)
                    same = booked is not None and all(booked[k] == v for k, v in shown.items())
                    print("%s (%s) step %s (%s): device hard=%d soft=%d xp=%d; records %s%s" % (
                        d, player, n, m.group(7), shown["hard"], shown["soft"], shown["xp"],
                        "none" if booked is None else "hard=%d soft=%d xp=%d" % (
                            booked["hard"], booked["soft"], booked["xp"]),
                        "" if same else "  <- not the records"), flush=True)
                    if not same:
                        bad += 1
                    if n == "0" and booked is not None:
                        json.dump(booked, open(os.path.join(work, "step0-%s.json" % player), "w"))
                    open(os.path.join(work, "gate-%s.%s" % (d, n)), "w").close()
        if stopping:
            break
        time.sleep(0.2)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())

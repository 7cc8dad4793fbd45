#!/usr/bin/env python3
"""Prepares the viewer's per-user store for a run nobody can type in: the login dialog
accepts by itself (AutoLogin), and a channel is chosen (DefaultTV) so that the viewer
starts live on it. A channel already stored is kept; otherwise the first of the user's
channels by name, as the channel box lists them.

Usage: seed_store.py --db DEMO_DB --user NAME STORE_INI
"""

import argparse
import os
import sqlite3
import sys


def first_channel(db: str, user: str):
    with sqlite3.connect(db) as con:
        row = con.execute(
            "select c.Name from channels c"
            " join users_channels uc on uc.channel_id = c.ID"
            " join Users u on u.ID = uc.user_id"
            " where u.username = ? order by c.Name limit 1", (user,)).fetchone()
    return row[0] if row else None


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("--db", required=True)
    ap.add_argument("--user", required=True)
    ap.add_argument("store")
    args = ap.parse_args()

    lines = []
    if os.path.exists(args.store):
        with open(args.store, encoding="utf-8") as f:
            lines = f.read().splitlines()
    # Qt keeps the store's top-level values in [General]; edit only the two keys there.
    if "[General]" not in lines:
        lines = ["[General]"] + ([""] if lines else []) + lines
    start = lines.index("[General]") + 1
    end = next((i for i in range(start, len(lines)) if lines[i].startswith("[")), len(lines))
    values = {}
    for i in range(start, end):
        key, sep, value = lines[i].partition("=")
        if sep:
            values[key.strip()] = (i, value.strip().strip('"'))

    wanted = {"AutoLogin": "true"}
    if not values.get("DefaultTV", (0, ""))[1]:
        channel = first_channel(args.db, args.user)
        if channel is None:
            print(f"seed_store: user {args.user!r} has no channel", file=sys.stderr)
        else:
            wanted["DefaultTV"] = '"' + channel.replace("\\", "\\\\").replace('"', '\\"') + '"'
    for key, value in wanted.items():
        if key in values:
            lines[values[key][0]] = f"{key}={value}"
        else:
            lines.insert(start, f"{key}={value}")

    os.makedirs(os.path.dirname(os.path.abspath(args.store)), exist_ok=True)
    fd = os.open(args.store, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    channel = values.get("DefaultTV", (0, ""))[1] or wanted.get("DefaultTV", "").strip('"')
    print(f"Viewer store: {args.store} (auto login, channel {channel or 'none'})")
    return 0


if __name__ == "__main__":
    sys.exit(main())

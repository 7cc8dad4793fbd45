#!/usr/bin/env python3
"""Writes the demo's face-recognition hits: for every demo channel with pictures, hits at
moments of the demo archive (yesterday's window and the last minutes of today), each with
a small generated face picture, as the recogniser outside the viewer would leave them.

The recogniser names its pictures under its own folder (--local, the TConfig.ini key
[SnapShots] Local); the pictures themselves are written under --pictures, the folder the
viewer reaches them by ([SnapShots] Network).

Example:
  make_faces.py --db demo/run/demo.db --pictures demo/run/faces --local 'D:\\FaceRec'
"""

from __future__ import annotations

import argparse
import sqlite3
import subprocess
import sys
from datetime import datetime, timedelta
from pathlib import Path

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
# Skin, hair, background per person (by the order of the person table).
LOOKS = [("#f1c27d", "#3b2a1a", "#2b3a55"), ("#e0ac69", "#111111", "#3a5530"),
         ("#c68642", "#2a1a10", "#553030"), ("#ffdbac", "#a0522d", "#40305a"),
         ("#8d5524", "#050505", "#2f4f4f")]
# Seconds into yesterday's 09:50-10:10 window and back from now, and hit lengths.
YESTERDAY = [(9, 52, 10), (9, 55, 30), (9, 58, 45), (10, 2, 15), (10, 6, 40)]
TODAY_BACK = [timedelta(minutes=8, seconds=40), timedelta(minutes=6, seconds=10),
              timedelta(minutes=4, seconds=25)]
LENGTHS = [7, 12, 4, 21, 9, 15, 5, 30]


def face(path: Path, look: tuple[str, str, str], caption: str, long_hair: bool) -> None:
    skin, hair, back = look
    hair_draw = ["-fill", hair, "-draw", "ellipse 80,46 48,30 180,360"]
    if long_hair:
        hair_draw += ["-draw", "rectangle 32,46 44,118", "-draw", "rectangle 116,46 128,118"]
    cmd = ["convert", "-size", "160x160", f"xc:{back}", *hair_draw,
           "-fill", skin, "-draw", "ellipse 80,82 42,52 0,360",
           "-fill", "white", "-draw", "ellipse 63,74 9,6 0,360", "-draw", "ellipse 97,74 9,6 0,360",
           "-fill", "#202020", "-draw", "circle 63,74 67,74", "-draw", "circle 97,74 101,74",
           "-fill", "none", "-stroke", "#8a3b3b", "-strokewidth", "3",
           "-draw", "arc 64,98 96,116 20,160", "-stroke", "none",
           "-fill", "white", "-font", FONT, "-pointsize", "10", "-gravity", "south",
           "-annotate", "+0+3", caption, "-quality", "85", str(path)]
    subprocess.run(cmd, check=True)


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--db", required=True)
    ap.add_argument("--pictures", required=True, help="folder the viewer reads the pictures from")
    ap.add_argument("--local", required=True, help="the recogniser's name for that folder")
    ap.add_argument("--now", help="'YYYY-MM-DD HH:MM:SS' instead of the clock")
    args = ap.parse_args(argv)

    now = datetime.strptime(args.now, "%Y-%m-%d %H:%M:%S") if args.now else datetime.now()
    now = now.replace(microsecond=0)
    yesterday = (now - timedelta(days=1)).date()
    moments = [datetime.combine(yesterday, datetime.min.time()).replace(hour=h, minute=m, second=s)
               for h, m, s in YESTERDAY]
    moments += [now - back for back in TODAY_BACK if (now - back).date() == now.date()]

    pictures = Path(args.pictures)
    (pictures / "shots").mkdir(parents=True, exist_ok=True)
    (pictures / "training").mkdir(parents=True, exist_ok=True)
    local = args.local.rstrip("\\/")
    db = sqlite3.connect(args.db)
    people = db.execute("select personId, personName from person order by personId").fetchall()
    channels = [(name, epg) for name, epg in
                db.execute("select Name, EPGID from channels order by ID").fetchall()
                if not name.lower().startswith("radio")]  # no faces on the radio

    # Training pictures: one per person, named as the recogniser names them.
    db.execute("delete from TrainingImages")
    for i, (pid, name) in enumerate(people):
        slug = name.split()[0].lower().replace("'", "")
        face(pictures / "training" / f"{slug}-1.jpg", LOOKS[i % len(LOOKS)], name, i % 2 == 0)
        db.execute("insert into TrainingImages (personId, imgName) values (?, ?)",
                   (pid, f"{local}\\training\\{slug}-1.jpg"))

    count = 0
    for c, (channel, epg) in enumerate(channels):
        slug = channel.lower().replace(" ", "")
        for k, start in enumerate(moments):
            start = start + timedelta(seconds=13 * c)  # channels do not share moments
            p = (c + k) % len(people)
            pid, name = people[p]
            length = LENGTHS[(c * 3 + k) % len(LENGTHS)]
            file = f"{slug}-{start:%Y%m%d-%H%M%S}.jpg"
            face(pictures / "shots" / file, LOOKS[p % len(LOOKS)],
                 f"{name} {start:%H:%M:%S}", p % 2 == 0)
            # Recognisers write either separator.
            sep = "/" if k % 2 else "\\"
            address = sep.join([local.replace("\\", sep), "shots", file])
            stamp = f"{start:%Y-%m-%d %H:%M:%S}"
            db.execute(
                "insert into FaceRecognitionHistory (EPGID, startDateTime, endDateTime, Datetime,"
                " ImgAddress, PersonName, personId, isLabeled, recognitionScore, isRecordedTraffic)"
                " values (?, ?, ?, ?, ?, ?, NULL, 0, ?, 1)",
                (epg, stamp, f"{start + timedelta(seconds=length):%Y-%m-%d %H:%M:%S}", stamp,
                 address, name, round(0.55 + 0.4 * ((c + 2 * k) % 5) / 4, 2)))
            count += 1
    db.commit()
    print(f"make_faces: {count} hits on {len(channels)} channels, pictures in {pictures}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

#!/usr/bin/env python3
"""Writes a week of programme guide into the demo database: for every channel, from three
days ago to three days ahead, a day of programmes with titles, descriptions and keywords
(T_EPG), a few partnership rows a day (T_PPG, Shamsi dates), and some rows edited by the
demo user (" *" in the grid, older revisions kept in the description).

Every channel has a short programme at 09:55 each day, inside the window of yesterday
that the demo archive records, so that playing it from the guide shows a picture.

Example:
  make_guide.py --db demo/run/demo.db
"""

from __future__ import annotations

import argparse
import sqlite3
from datetime import date, datetime, timedelta

MARKER = "\r\n*****  Older Revision  *****\r\n"

# (start, minutes, title, description, keywords) per kind of channel.
TV = [
    ("06:00", 90, "Morning Show", "Live talk and music from the studio, with the day's guests.", ["Music", "Interview"]),
    ("07:30", 30, "Cartoon Time", "Animated series for children.", ["Children"]),
    ("08:00", 60, "Breakfast News", "Morning headlines, weather and traffic.", ["News", "Weather"]),
    ("09:00", 55, "Home and Garden", "Repairs, plants and a kitchen makeover.", []),
    ("09:55", 10, "News in Brief", "Ten minutes of headlines.", ["News"]),
    ("10:05", 85, "Documentary: Rivers", "A river from its source to the sea.", []),
    ("11:30", 30, "Quiz Hour", "Three teams, one trophy.", []),
    ("12:00", 30, "Midday News", "Headlines at noon.", ["News"]),
    ("12:30", 90, "Afternoon Film", "A classic comedy.", []),
    ("14:00", 60, "Studio Talk", "Guests talk about the week.", ["Interview"]),
    ("15:00", 105, "Football: Harbour v Hill", "League match, live.", ["Sport", "Football"]),
    ("16:45", 75, "Travel Diaries", "A week on the islands.", []),
    ("18:00", 30, "Evening News", "The day's news.", ["News", "Weather"]),
    ("18:30", 90, "Family Drama", "Episode of the weekly series.", []),
    ("20:00", 95, "Evening Film", "A family drama.", []),
    ("21:35", 25, "Late News", "Headlines before midnight.", ["News"]),
    ("22:00", 60, "Music Night", "Concert recorded last summer.", ["Music"]),
    ("23:00", 60, "Night Talk", "Callers and guests until midnight.", ["Interview"]),
]
NEWS = [
    ("06:00", 60, "Breakfast News", "Morning headlines, weather and traffic.", ["News", "Weather"]),
    ("07:00", 60, "Business Today", "Markets before the opening.", ["News"]),
    ("08:00", 115, "News Hour", "News on the hour, reports and interviews.", ["News", "Interview"]),
    ("09:55", 10, "News in Brief", "Ten minutes of headlines.", ["News"]),
    ("10:05", 115, "Morning Report", "Correspondents across the country.", ["News"]),
    ("12:00", 30, "Midday News", "Headlines at noon.", ["News"]),
    ("12:30", 150, "Live Coverage", "Press conferences as they happen.", ["News"]),
    ("15:00", 60, "Sport Desk", "Results and previews.", ["Sport"]),
    ("16:00", 120, "Afternoon Report", "The afternoon's stories.", ["News"]),
    ("18:00", 30, "Weather Special", "The week ahead.", ["Weather"]),
    ("18:30", 45, "World Report", "Correspondents from abroad.", ["News"]),
    ("19:15", 105, "Evening Debate", "Two sides, one question.", ["Interview"]),
    ("21:00", 60, "News at Nine", "The main evening bulletin.", ["News"]),
    ("22:00", 120, "Night News", "Rolling news through the night.", ["News"]),
]
RADIO = [
    ("06:00", 180, "Morning Music", "Songs and requests.", ["Music"]),
    ("09:00", 55, "Classical Hour", "Chamber music.", ["Music"]),
    ("09:55", 10, "News in Brief", "Ten minutes of headlines.", ["News"]),
    ("10:05", 115, "Open Line", "Listeners call in.", ["Interview"]),
    ("12:00", 30, "Midday News", "Headlines at noon.", ["News"]),
    ("12:30", 210, "Afternoon Music", "Hits old and new.", ["Music"]),
    ("16:00", 120, "Drive Time", "Traffic, weather and music.", ["Weather", "Music"]),
    ("18:00", 60, "Evening Concert", "A live concert from the hall.", ["Music"]),
    ("19:00", 300, "Night Music", "Quiet music until midnight.", ["Music"]),
]
SPORT = [
    ("06:00", 120, "Sport Replay", "Yesterday's matches again.", ["Sport"]),
    ("08:00", 115, "Training Ground", "Inside a club's week.", ["Sport", "Interview"]),
    ("09:55", 10, "Sport in Brief", "Results in ten minutes.", ["Sport", "News"]),
    ("10:05", 115, "Tennis: Open Round 2", "Live from the centre court.", ["Sport"]),
    ("12:00", 180, "Cycling: Mountain Stage", "The climb to the summit finish.", ["Sport"]),
    ("15:00", 105, "Football: Harbour v Hill", "League match, live.", ["Sport", "Football"]),
    ("16:45", 75, "Match Analysis", "The goals and the chances.", ["Sport", "Football"]),
    ("18:00", 120, "Basketball Tonight", "Two games of the evening.", ["Sport"]),
    ("20:00", 120, "Football: Cup Night", "The cup quarter-final.", ["Sport", "Football"]),
    ("22:00", 60, "Highlights", "The day's goals.", ["Sport", "Football"]),
    ("23:00", 60, "Sport Late", "News and results.", ["Sport", "News"]),
]
PARTNERS = [("Harbour Bank", "Sponsorship"), ("Northern Tea", "Product placement"),
            ("Hill Motors", "Sponsorship"), ("City Water", "Public notice")]


def schedule_for(name: str) -> list:
    low = name.lower()
    if "news" in low:
        return NEWS
    if "radio" in low:
        return RADIO
    if "sport" in low:
        return SPORT
    return TV


# The Solar Hijri leap years the viewer knows (its calendar's fixed table).
LEAP = {1197, 1201, 1205, 1210, 1214, 1218, 1222, 1226, 1230, 1234, 1238, 1243, 1247, 1251,
        1255, 1259, 1263, 1267, 1271, 1276, 1280, 1284, 1288, 1292, 1296, 1300, 1304, 1309,
        1313, 1317, 1321, 1325, 1329, 1333, 1337, 1342, 1346, 1350, 1354, 1358, 1362, 1366,
        1370, 1375, 1379, 1383, 1387, 1391, 1395, 1399, 1403, 1408, 1412, 1416, 1420, 1424,
        1428, 1432, 1436, 1441, 1445, 1449, 1453}


def shamsi(day: date) -> str:
    """The Shamsi date "YYYY/MM/DD" of a Gregorian day (1358/01/01 is 1979-03-21)."""
    days = (day - date(1979, 3, 21)).days
    year = 1358
    while days >= (366 if year in LEAP else 365):
        days -= 366 if year in LEAP else 365
        year += 1
    lengths = [31] * 6 + [30] * 5 + [30 if year in LEAP else 29]
    month = 0
    while days >= lengths[month]:
        days -= lengths[month]
        month += 1
    return f"{year}/{month + 1:02d}/{days + 1:02d}"


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--db", required=True)
    ap.add_argument("--days-before", type=int, default=3)
    ap.add_argument("--days-after", type=int, default=3)
    args = ap.parse_args()

    db = sqlite3.connect(args.db)
    channels = db.execute("select ID, Name, EPGID from channels order by ID").fetchall()
    today = datetime.now().date()
    days = [today + timedelta(days=d) for d in range(-args.days_before, args.days_after + 1)]
    epg_rows = []
    ppg_rows = []
    eid = 10000
    for ci, (cid, name, epgid) in enumerate(channels):
        bid, tid, c = (int(x) for x in (epgid or "0-0-0").split("-"))
        for di, day in enumerate(days):
            for si, (start, minutes, title, desc, words) in enumerate(schedule_for(name)):
                eid += 1
                user = 0
                description = desc
                keywords = "".join(w + "\r\n" for w in words) or None
                # Some rows corrected by the demo operator, the feed's text kept below.
                if (si + di + ci) % 9 == 4:
                    user = 1
                    description = desc + " Corrected: guest list confirmed." + MARKER + desc
                epg_rows.append((bid, tid, c, eid, day.strftime("%Y/%m/%d"), start + ":00",
                                 f"{minutes:03d}:00", name, title, description, keywords, user))
            sh = shamsi(day)
            for pi, (start, minutes, title, desc, words) in enumerate(schedule_for(name)[2::4]):
                partner, kind = PARTNERS[(pi + ci + di) % len(PARTNERS)]
                ppg_rows.append((bid, tid, c, name, title, partner, kind,
                                 f"P-{day:%m%d}-{cid}{pi}", sh, start + ":00",
                                 f"{minutes // 60:02d}:{minutes % 60:02d}:00",
                                 f"{kind} during {title}.", 1 if (pi + di) % 5 == 2 else 0,
                                 "".join(w + "\r\n" for w in words) or None))
    db.executemany("insert into T_EPG (BID, TID, CID, EID, EDate, ETime, EDuration, CName, "
                   "Title, Description, KeyWords, UserID) values (?,?,?,?,?,?,?,?,?,?,?,?)",
                   epg_rows)
    db.executemany("insert into T_PPG (BID, TID, CID, CName, Title, PPG, AgreementKind, "
                   "AgreementNumber, EDate, ETime, EDuration, Description, UserID, KeyWords) "
                   "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)", ppg_rows)
    db.commit()
    print(f"Guide: {len(epg_rows)} EPG rows, {len(ppg_rows)} PPG rows, "
          f"{days[0]} to {days[-1]}")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes what the demo archive's burnt-in clock looks like for given texts, so that a
test can read the time off a picture: the clock strip of the demo signal (480x270) as one
byte per pixel, 1 where the yellow text is, 0 elsewhere.

  clock_reference.py OUT_DIR "YYYY-MM-DD HH:MM:SS" ...
prints "y height" of the strip; writes OUT_DIR/<text with ':' and ' ' as '-'>.strip."""

import subprocess
import sys
from datetime import datetime
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "demo" / "tools"))
import demo_media as dm  # noqa: E402


def main() -> None:
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    fmt = dm.SignalFormat()
    y, h = dm.clock_area(fmt)
    channel = dm.Channel(2, "News 24", "", "")
    for text in sys.argv[2:]:
        cmd = dm.signal_command(channel, 0, datetime(2000, 1, 1), fmt, None, False,
                                fixed_clock=text)
        graph = cmd[cmd.index("-i") + 1]
        data = subprocess.run(
            ["ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", graph,
             "-vf", f"crop={fmt.width}:{h}:0:{y},format=gray", "-frames:v", "1",
             "-f", "rawvideo", "pipe:1"], capture_output=True, check=True, timeout=60).stdout
        name = text.replace(":", "-").replace(" ", "-") + ".strip"
        (out / name).write_bytes(bytes(1 if v > 110 else 0 for v in data))
    print(y, h)


if __name__ == "__main__":
    main()

#!/usr/bin/python3
"""Server time stamps from UTC date-times, with the standard library only:
100-ns ticks since 1601-01-01 00:00:00 UTC.

Usage: time64_ticks.py ISO...
  prints, per argument (YYYY-MM-DDTHH:MM:SS, UTC), one line: its ticks.
"""
import datetime
import sys

EPOCH = datetime.datetime(1601, 1, 1, tzinfo=datetime.timezone.utc)

for text in sys.argv[1:]:
    moment = datetime.datetime.fromisoformat(text).replace(tzinfo=datetime.timezone.utc)
    delta = moment - EPOCH
    print((delta.days * 86400 + delta.seconds) * 10_000_000 + delta.microseconds * 10)

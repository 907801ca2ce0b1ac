#!/usr/bin/python3
"""The n-th and the last weekday of each month, from Python's calendar module.

Usage: weekdays.py FIRST_YEAR LAST_YEAR
Prints one line per year, month and weekday (0 Sunday to 6 Saturday):
  YEAR MONTH WEEKDAY D1 D2 D3 D4 D5 LAST
where Dn is the day of the month of the n-th such weekday, or - when the
month has none, and LAST the day of the last one.
"""
import calendar
import sys

first, last = int(sys.argv[1]), int(sys.argv[2])
for year in range(first, last + 1):
    for month in range(1, 13):
        length = calendar.monthrange(year, month)[1]
        for weekday in range(7):
            # calendar counts Monday as 0, the schedules Sunday as 0.
            wanted = (weekday + 6) % 7
            days = [d for d in range(1, length + 1) if calendar.weekday(year, month, d) == wanted]
            nth = [str(days[n]) if n < len(days) else "-" for n in range(5)]
            print(year, month, weekday, *nth, days[-1])

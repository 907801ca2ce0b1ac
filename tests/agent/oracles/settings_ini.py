#!/usr/bin/python3
"""Reads an INI file as configparser does (no interpolation, keys as they are)
and prints one JSON line per key: [group, key, value], with the double
quotes that QSettings puts around some values removed.

Usage: settings_ini.py FILE
"""
import configparser
import json
import sys

parser = configparser.ConfigParser(interpolation=None, strict=True)
parser.optionxform = str
with open(sys.argv[1], encoding="utf-8") as f:
    parser.read_file(f)
for group in parser.sections():
    for key, value in parser.items(group):
        if len(value) >= 2 and value[0] == '"' and value[-1] == '"':
            value = value[1:-1]
        print(json.dumps([group, key, value], ensure_ascii=False))

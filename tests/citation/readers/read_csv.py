#!/usr/bin/env python3
"""Reads a CSV export with Python's csv module (skipinitialspace, as the
layout puts a space after each comma) and prints its rows as one JSON array
of arrays of texts."""
import csv
import json
import sys

with open(sys.argv[1], newline='', encoding='utf-8') as file:
    rows = list(csv.reader(file, skipinitialspace=True))
json.dump(rows, sys.stdout, ensure_ascii=False)

#!/usr/bin/env python3
"""Generates a tree of FILES empty files in FOLDERS folders whose names are
made of words, for name searches: "<stem>_<number>[_<word>].<ext>", where one
name in ten thousand holds "zorblax" (rare), one in ten "quorvex" (common),
and "holiday" is one of the ten stems (so "holiday quorvex" finds one in a
hundred).

usage: make_named_tree.py ROOT FILES FOLDERS
"""
import os
import sys

root, files, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
stems = ["report", "holiday", "track", "invoice", "backup", "scan", "notes", "img", "song", "draft"]
exts = [".txt", ".jpg", ".mp3", ".doc", ".png", ".pdf"]
top = max(1, int(folders ** 0.5))
paths = []
for i in range(folders):
    p = os.path.join(root, "group%04d" % (i % top), "album %06d" % i)
    os.makedirs(p, exist_ok=True)
    paths.append(p)
seed = 12345
for i in range(files):
    seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
    word = ""
    if seed % 10000 == 7:
        word = "_zorblax"
    elif (seed >> 4) % 10 == 3:
        word = "_quorvex"
    name = "%s_%07d%s%s" % (stems[(seed >> 8) % 10], i, word, exts[(seed >> 12) % 6])
    os.close(os.open(os.path.join(paths[i % folders], name), os.O_CREAT | os.O_WRONLY, 0o644))

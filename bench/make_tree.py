#!/usr/bin/env python3
"""Generates the benchmark tree: FILES files spread over FOLDERS folders.

usage: make_tree.py ROOT FILES FOLDERS
Folders sit two levels deep (groupNNNN/folder NNNNNN); six files in seven get
a size (sparse), the seventh is empty.
"""
import os
import sys

root, files, folders = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
top = max(1, int(folders ** 0.5))
paths = []
for i in range(folders):
    p = os.path.join(root, "group%04d" % (i % top), "folder %06d" % i)
    os.makedirs(p, exist_ok=True)
    paths.append(p)
for i in range(files):
    p = paths[i % folders]
    fd = os.open(os.path.join(p, "file-%07d.dat" % i), os.O_CREAT | os.O_WRONLY, 0o644)
    if i % 7:
        os.ftruncate(fd, (i * 7919) % 100000)
    os.close(fd)

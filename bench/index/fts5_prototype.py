#!/usr/bin/env python3
"""The losing prototype of the name index, kept to show the numbers it was
dropped for: SQLite FTS5 with the trigram tokenizer over the same folded
names bench_index writes, entry for entry.

Usage: fts5_prototype.py ENTRIES [DIR]
Prints build time, database size and the time of each query kind."""
import os, sqlite3, sys, tempfile, time

STEMS = ["report", "holiday", "Track", "invoice", "song", "Scan", "notes", "IMG", "draft", "photo"]
EXTS = [".txt", ".jpg", ".mp3", ".doc", ".zip", ".pdf"]


def chosen(i, n, count):
    # bench_index.cpp's Chosen: `count` of n entries, evenly spread.
    return (i + 1) * count // n > i * count // n


def names(count):
    # The names of bench/index/bench_index.cpp, entry for entry, as folded
    # keys (upper case): the common word in 130,000 names, the rare one in 10.
    seed = 12345
    for i in range(count):
        seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
        r = seed >> 8
        name = STEMS[r % 10] + "_" + str(r % 100000)
        if chosen(i, count, 130000):
            name += "_backup"
        if chosen(i, count, 10):
            name += "_zorblax"
        if i % 10 != 0:
            name += EXTS[(r >> 7) % 6]
        yield name.upper()


def main():
    count = int(sys.argv[1])
    folder = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="dorv-fts5-")
    path = os.path.join(folder, "names.db")
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("PRAGMA journal_mode=OFF")
    db.execute("PRAGMA synchronous=OFF")
    db.execute("CREATE VIRTUAL TABLE n USING fts5(name, tokenize='trigram')")
    t = time.perf_counter()
    db.executemany("INSERT INTO n(rowid, name) VALUES (?, ?)", ((i, s) for i, s in enumerate(names(count))))
    db.commit()
    db.execute("INSERT INTO n(n) VALUES ('optimize')")
    db.commit()
    build = time.perf_counter() - t
    print(f"fts5 entries={count} build_s={build:.2f} size_MiB={os.path.getsize(path) / 2**20:.1f}")
    # Row ids only: the result lines would still have to be read from the
    # contents file, so these are lower bounds of a whole search.
    queries = [
        ("rare word", "SELECT rowid FROM n WHERE n MATCH '\"ZORBLAX\"' ORDER BY rowid"),
        ("common word", "SELECT rowid FROM n WHERE n MATCH '\"BACKUP\"' ORDER BY rowid"),
        ("common word, first 200", "SELECT rowid FROM n WHERE n MATCH '\"BACKUP\"' ORDER BY rowid LIMIT 200"),
        ("wildcard *.jpg", "SELECT rowid FROM n WHERE name LIKE '%.JPG' ORDER BY rowid"),
        ("wildcard song_12*", "SELECT rowid FROM n WHERE name GLOB 'SONG_12*' ORDER BY rowid"),
        ("two words (AND)", "SELECT rowid FROM n WHERE n MATCH '\"INVOICE\" AND \"BACKUP\"' ORDER BY rowid"),
        ("regex (no index: every name)", "SELECT rowid FROM n WHERE name GLOB 'SONG_123*.MP3' ORDER BY rowid"),
    ]
    for label, sql in queries:
        best = None
        for _ in range(3):
            t = time.perf_counter()
            rows = db.execute(sql).fetchall()
            e = time.perf_counter() - t
            best = e if best is None else min(best, e)
        print(f"fts5 query={label!r} hits={len(rows)} ms={best * 1000:.1f}")
    db.close()
    if len(sys.argv) <= 2:
        os.remove(path)
        os.rmdir(folder)


if __name__ == "__main__":
    main()

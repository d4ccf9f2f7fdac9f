#!/usr/bin/env python3
"""Builds made-up station directories for the benchmark.

  gen_station.py messages DIR --count N [--stations S] [--lower] [--seed K]
      message files 1..N (BB<n>.MSG, or bb<n>.msg with --lower), each with 3 to 8 route
      lines at its head naming S distinct stations in all, then a header and a body.
  gen_station.py worst DIR [--files F]
      F unrelated files and no message file.
  gen_station.py names DIR --files F [--crafted]
      50 message files beside F other files whose names differ only in bit 0x20 of a
      character that is no letter ('[' or '{' in 17 places; with --crafted), or in one of
      the digits '0' and '1' in those places (plain names of the same length).
  gen_station.py lookup DIR --records R [--harvest H] [--seed K]
      HLOOKUP.BB with R sorted lookup records and LOOKUP.IN with H harvested route lines:
      new stations spread over the whole file, stations of the file with a changed address,
      and a few with the address the file already holds.

Every call is invented: a "Q" prefix (Q, QA..QZ), a digit and a suffix of two or three
letters. Every file is written with CR LF line ends.
"""

import argparse
import os
import random
import string
import sys

LETTERS = string.ascii_uppercase

# Prefixes in byte order of the call field's first two characters: " Q" sorts first.
PREFIXES = ["Q"] + ["Q" + c for c in LETTERS]

# Addresses that pass through the updater's normalisation unchanged, with a zip in range.
ADDRESSES = [
    (".#SOCAL.CA.USA.NA", "92001"),
    (".#NOCAL.CA.USA.NA", "94501"),
    (".#NTX.TX.USA.NA", "75001"),
    (".#STX.TX.USA.NA", "77001"),
    (".#WTX.TX.USA.NA", "79901"),
    (".NY.USA.NA", "12001"),
    (".#WPA.PA.USA.NA", "15001"),
    (".#NFL.FL.USA.NA", "32001"),
    (".OH.USA.NA", "43001"),
    (".#EMA.MA.USA.NA", "01801"),
    (".AZ.USA.NA", "85001"),
    (".#WWA.WA.USA.NA", "98001"),
]

TOWNS = ["ANYTOWN", "OTHERVILLE", "LAKESIDE", "HILLCREST", "MILLBROOK", "RIVERBEND"]

WORDS = ("the net meets on tuesday evening at the usual time please check in with your "
         "station call and location traffic for the region is listed below").split()


def crlf(lines):
    return "".join(line + "\r\n" for line in lines).encode("ascii")


# --- calls ---------------------------------------------------------------------------------

def suffixes():
    """Two- and three-letter suffixes, each padded to 3 characters, in byte order."""
    out = [a + b + " " for a in LETTERS for b in LETTERS]
    out += [a + b + c for a in LETTERS for b in LETTERS for c in LETTERS]
    out.sort()
    return out


SUFFIXES = suffixes()
KEYS_PER_DIGIT = len(SUFFIXES)
KEY_COUNT = 10 * KEYS_PER_DIGIT
CALL_SPACE = KEY_COUNT * len(PREFIXES)


def call_of(index):
    """The call for an index into the call space; indices ascend in lookup-file order."""
    key_index, prefix_index = divmod(index, len(PREFIXES))
    digit, suffix_index = divmod(key_index, KEYS_PER_DIGIT)
    return PREFIXES[prefix_index] + str(digit) + SUFFIXES[suffix_index].rstrip()


def call_field(call):
    """The call aligned so that column 3 holds its digit, blank-filled to 6 characters."""
    field = call if call[2].isdigit() else " " + call
    return field.ljust(6)


def record(call, address):
    return call_field(call) + " " * 6 + address


def route_line(rng, call, address, zip_code):
    date = "9%d%02d%02d/%02d%02dZ" % (rng.randrange(10), rng.randrange(1, 13), rng.randrange(1, 29),
                                      rng.randrange(24), rng.randrange(60))
    return "R:%s @:%s%s [%s] Z:%s" % (date, call, address, rng.choice(TOWNS), zip_code)


# --- messages ------------------------------------------------------------------------------

def make_messages(args):
    rng = random.Random(args.seed)
    os.makedirs(args.dir, exist_ok=True)
    picks = rng.sample(range(CALL_SPACE), args.stations)
    stations = []
    for index in picks:
        address, zip_code = rng.choice(ADDRESSES)
        stations.append((call_of(index), address, zip_code))
    body_lines = [" ".join(rng.choice(WORDS) for _ in range(10)) for _ in range(64)]
    for n in range(1, args.step * (args.count - 1) + 2, args.step):
        hops = rng.sample(stations, rng.randint(3, 8))
        lines = [route_line(rng, *hop) for hop in hops]
        sender = hops[-1][0]
        lines += [
            "From: %s" % sender,
            "To: ALL",
            "Subject: Bulletin %d" % n,
            "",
        ]
        start = rng.randrange(len(body_lines))
        for i in range(rng.randint(5, 40)):
            lines.append(body_lines[(start + i) % len(body_lines)])
        lines.append("73 de %s" % sender)
        name = ("bb%d.msg" if args.lower else "BB%d.MSG") % n
        with open(os.path.join(args.dir, name), "wb") as f:
            f.write(crlf(lines))
    make_others(args.dir, args.others)


# --- worst case ----------------------------------------------------------------------------

def make_others(directory, count):
    patterns = ["NOTE%05d.TXT", "LOG%05d.DAT", "BB%d.BAK", "user%05d.dat"]
    for i in range(count):
        name = patterns[i % len(patterns)] % (i // len(patterns) + 1)
        open(os.path.join(directory, name), "wb").close()


def make_worst(args):
    os.makedirs(args.dir, exist_ok=True)
    make_others(args.dir, args.files)


# --- names beside a few messages ----------------------------------------------------------

def make_names(args):
    if args.files > 1 << 17:
        sys.exit("gen_station: at most 131,072 names")
    messages = argparse.Namespace(dir=args.dir, count=50, step=1, others=0, stations=40,
                                  lower=False, seed=3)
    make_messages(messages)
    pair = "[{" if args.crafted else "01"
    for i in range(args.files):
        places = "".join(pair[i >> bit & 1] for bit in range(17))
        open(os.path.join(args.dir, "N" + places + ".DAT"), "wb").close()


# --- lookup file and harvest ---------------------------------------------------------------

def make_lookup(args):
    rng = random.Random(args.seed)
    os.makedirs(args.dir, exist_ok=True)
    if args.records > CALL_SPACE // 2:
        sys.exit("gen_station: too many records for the call space")
    chosen = sorted(rng.sample(range(CALL_SPACE), args.records))
    addresses = [rng.randrange(len(ADDRESSES)) for _ in chosen]
    with open(os.path.join(args.dir, "HLOOKUP.BB"), "wb") as f:
        chunk = []
        for index, a in zip(chosen, addresses):
            chunk.append(record(call_of(index), ADDRESSES[a][0]))
            if len(chunk) == 65536:
                f.write(crlf(chunk))
                chunk = []
        f.write(crlf(chunk))

    # The harvest: 70 % new stations, 20 % stations with another address, 10 % unchanged.
    new_count = args.harvest * 7 // 10
    changed_count = args.harvest * 2 // 10
    same_count = args.harvest - new_count - changed_count
    taken = set(chosen)
    lines = []
    while len(lines) < new_count:
        index = rng.randrange(CALL_SPACE)
        if index in taken:
            continue
        taken.add(index)
        address, zip_code = rng.choice(ADDRESSES)
        lines.append(route_line(rng, call_of(index), address, zip_code))
    positions = rng.sample(range(len(chosen)), changed_count + same_count)
    for i, pos in enumerate(positions):
        a = addresses[pos]
        if i < changed_count:
            a = (a + rng.randrange(1, len(ADDRESSES))) % len(ADDRESSES)
        address, zip_code = ADDRESSES[a]
        lines.append(route_line(rng, call_of(chosen[pos]), address, zip_code))
    rng.shuffle(lines)
    with open(os.path.join(args.dir, "LOOKUP.IN"), "wb") as f:
        f.write(crlf(lines))


def main():
    parser = argparse.ArgumentParser(description="Builds made-up station directories.")
    sub = parser.add_subparsers(dest="what", required=True)
    m = sub.add_parser("messages", help="numbered message files")
    m.add_argument("dir")
    m.add_argument("--count", type=int, required=True)
    m.add_argument("--stations", type=int, default=400)
    m.add_argument("--lower", action="store_true", help="lower-case file names (bb1.msg)")
    m.add_argument("--seed", type=int, default=1)
    m.add_argument("--step", type=int, default=1, help="numbers 1, 1 + step, ... (a gapped numbering)")
    m.add_argument("--others", type=int, default=0, help="unrelated files beside the messages")
    w = sub.add_parser("worst", help="unrelated files and no message")
    w.add_argument("dir")
    w.add_argument("--files", type=int, default=20000)
    n = sub.add_parser("names", help="a few messages beside many other names")
    n.add_argument("dir")
    n.add_argument("--files", type=int, required=True)
    n.add_argument("--crafted", action="store_true",
                   help="names that differ only in bit 0x20 of a character that is no letter")
    k = sub.add_parser("lookup", help="lookup file and harvest file")
    k.add_argument("dir")
    k.add_argument("--records", type=int, required=True)
    k.add_argument("--harvest", type=int, default=500)
    k.add_argument("--seed", type=int, default=2)
    args = parser.parse_args()
    {"messages": make_messages, "worst": make_worst, "names": make_names,
     "lookup": make_lookup}[args.what](args)


if __name__ == "__main__":
    main()

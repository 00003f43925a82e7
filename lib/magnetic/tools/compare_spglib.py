#!/usr/bin/python3
"""Compares the 1651 magnetic groups that Set_Shubnikov_Group builds with spglib's
magnetic database (Debian python3-spglib; a development check, not part of the tests).

    RIVANO=<suite folder> /usr/bin/python3 compare_spglib.py <build>/bin/magnetic_group_dump

Each group is compared as the set {(R, t mod 1, theta)}; grey groups are completed with
the primed copies of their operators (the builder keeps the unprimed half). A group that
differs in spglib's default setting is tried in every Hall setting of its space-group
type; groups equal in none are listed.
"""
import subprocess
import sys
from fractions import Fraction

import spglib


def key(rot, tr, theta):
    t = tuple(Fraction(x).limit_denominator(24) % 1 for x in tr)
    return (tuple(int(x) for x in rot), t, int(theta))


def ours(dump):
    groups = {}
    lines = dump.splitlines()
    i = 0
    while i < len(lines):
        g, n, kind = map(int, lines[i].split())
        ops = set()
        for line in lines[i + 1:i + 1 + n]:
            v = line.split()
            ops.add(key(v[0:9], map(float, v[9:12]), v[12]))
        if kind == 2:
            ops |= {(r, t, -th) for (r, t, th) in ops}
        groups[g] = (kind, ops)
        i += 1 + n
    return groups


def theirs(g, hall=0):
    d = spglib.get_magnetic_symmetry_from_database(g, hall)
    if d is None:
        return None
    return {key(r.flatten(), t, -1 if tr else 1)
            for r, t, tr in zip(d["rotations"], d["translations"], d["time_reversals"])}


def main():
    dump = subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout
    groups = ours(dump)
    halls = {}
    for h in range(1, 531):
        halls.setdefault(spglib.get_spacegroup_type(h)["number"], []).append(h)
    default = other = 0
    unequal = []
    for g in range(1, 1652):
        kind, ops = groups[g]
        if theirs(g) == ops:
            default += 1
            continue
        info = spglib.get_magnetic_spacegroup_type(g)
        number = int(info["bns_number"].split(".")[0])
        if any(theirs(g, h) == ops for h in halls.get(number, [])):
            other += 1
        else:
            unequal.append(info["bns_number"])
    print("groups equal in spglib's default setting: %d" % default)
    print("groups equal in another Hall setting:     %d" % other)
    print("groups equal in no setting (%d): %s" % (len(unequal), " ".join(unequal)))


if __name__ == "__main__":
    main()

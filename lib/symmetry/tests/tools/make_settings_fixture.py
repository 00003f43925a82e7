#!/usr/bin/python3
"""Writes tests/data/spgr_settings_expected.txt: for every tabulated setting whose Hall symbol
python3-spglib knows (or whose rotation parts it knows on a primitive lattice, the centring
and centre then added and the set closed here), the complete operator set (modulo integral translations), the
multiplicity, lattice letter, centre code, crystal system, Laue class and point group, all
derived from spglib's operators. Run once while developing; the build never needs spglib.

For the few settings whose rotation parts spglib does not list at all, an optional third
argument names a dump of the operators this library builds for them ("ROW r number mult"
lines, then one "R11 .. R33 t1 t2 t3" line per operator); spglib's symmetry search on a
crystal made of the orbit of a general point then gives the expected group, whose type
must be the tabulated one.

Usage: make_settings_fixture.py <settings rows .cpp> <output> [<operator dump>]
"""
import re
import sys

import numpy as np
import spglib

rows_src, out_path = sys.argv[1], sys.argv[2]
dump_path = sys.argv[3] if len(sys.argv) > 3 else None

hall_numbers = {}
for h in range(1, 531):
    t = spglib.get_spacegroup_type(h)
    hall_numbers.setdefault(' '.join(t['hall_symbol'].upper().split()), h)

rows = []
for line in open(rows_src):
    m = re.match(r'\s*\{\s*(\d+),\s*"([^"]*)",\s*"((?:[^"\\]|\\.)*)"', line)
    if m:
        rows.append((int(m.group(1)), m.group(2), m.group(3).replace('\\"', '"')))
assert len(rows) == 612

DIG = '0123456789abcdefghijklmn'


def crystal_system(n):
    for lim, name in ((2, 'Triclinic'), (15, 'Monoclinic'), (74, 'Orthorhombic'),
                      (142, 'Tetragonal'), (167, 'Trigonal'), (194, 'Hexagonal'), (230, 'Cubic')):
        if n <= lim:
            return name


def has(rots, txt):
    m = np.zeros((3, 3), dtype=int)
    for i, f in enumerate(txt.split(',')):
        s = 1
        for ch in f:
            if ch == '-':
                s = -1
            elif ch == '+':
                s = 1
            elif ch in 'xyz':
                m[i, 'xyz'.index(ch)] = s
                s = 1
    return any((r == m).all() for r in rots)


def point_group(pg, rots, hex_axes):
    # orientation of the settings, from the rotations themselves
    if pg == 'mm2':
        if has(rots, 'x,-y,-z'):
            return '2mm'
        if has(rots, '-x,y,-z'):
            return 'm2m'
        return 'mm2'
    if pg in ('-42m', '-4m2'):
        return '-4m2' if has(rots, '-x,y,z') else '-42m'
    if pg in ('-62m', '-6m2'):
        return '-62m' if has(rots, 'y,x,-z') else '-6m2'
    if hex_axes and pg == '32':
        return '312' if has(rots, '-y,-x,-z') else '32'
    if hex_axes and pg == '3m':
        return '31m' if has(rots, 'y,x,z') else '3m'
    if hex_axes and pg == '-3m':
        return '-31m' if has(rots, 'y,x,z') else '-3m'
    return pg


def laue(pg, hex_axes):
    table = {'1': '-1', '-1': '-1', '2': '2/m', 'm': '2/m', '2/m': '2/m',
             '222': 'mmm', 'mm2': 'mmm', 'm2m': 'mmm', '2mm': 'mmm', 'mmm': 'mmm',
             '4': '4/m', '-4': '4/m', '4/m': '4/m',
             '422': '4/mmm', '4mm': '4/mmm', '-42m': '4/mmm', '-4m2': '4/mmm', '4/mmm': '4/mmm',
             '6': '6/m', '-6': '6/m', '6/m': '6/m',
             '622': '6/mmm', '6mm': '6/mmm', '-62m': '6/mmm', '-6m2': '6/mmm', '6/mmm': '6/mmm',
             '23': 'm-3', 'm-3': 'm-3', '432': 'm-3m', '-43m': 'm-3m', 'm-3m': 'm-3m'}
    if pg in table:
        return table[pg]
    if pg in ('3', '-3'):
        return '-3' if hex_axes else '-3_R'
    if not hex_axes:
        return '-3m_R'
    return '-31m' if pg in ('312', '31m', '-31m') else '-3m1'


CENTRING = {'P': [], 'A': [(0, 12, 12)], 'B': [(12, 0, 12)], 'C': [(12, 12, 0)],
            'I': [(12, 12, 12)], 'R': [(16, 8, 8), (8, 16, 16)],
            'F': [(0, 12, 12), (12, 0, 12), (12, 12, 0)]}
LETTERS = {'A': (12, 0, 0), 'B': (0, 12, 0), 'C': (0, 0, 12), 'N': (12, 12, 12),
           'U': (6, 0, 0), 'V': (0, 6, 0), 'W': (0, 0, 6), 'D': (6, 6, 6)}


def close(ops):
    """Closure of operators (rotation tuple, translation in 24ths) modulo integral translations."""
    ops = set(ops)
    while True:
        new = set()
        for R1, t1 in ops:
            A = np.array(R1).reshape(3, 3)
            for R2, t2 in ops:
                B = np.array(R2).reshape(3, 3)
                R = tuple((A @ B).flatten())
                t = tuple(int(x) % 24 for x in (A @ np.array(t2) + np.array(t1)))
                if (R, t) not in ops:
                    new.add((R, t))
        if not new:
            return ops
        ops |= new


def derived_ops(hall):
    """Settings spglib does not list: the group of the same rotation parts on a primitive
    lattice (from spglib), with the centring translations and a centre part added."""
    s = ' '.join(hall.upper().split())
    neg = s.startswith('-')
    if neg:
        s = s[1:]
    lat, parts = s[0], s[1:].split()
    centre = None
    if parts and parts[-1].startswith('-1'):
        centre = parts[-1][2:]
        parts = parts[:-1]
    key = ('-' if neg else '') + 'P ' + (' '.join(parts) if parts else '1')
    if key not in hall_numbers:
        return None
    sym = spglib.get_symmetry_from_database(hall_numbers[key])
    ops = {(tuple(R.flatten()), tuple(int(round(24 * x)) % 24 for x in t))
           for R, t in zip(sym['rotations'], sym['translations'])}
    ident = tuple(np.identity(3, dtype=int).flatten())
    for v in CENTRING[lat]:
        ops.add((ident, v))
    if centre is not None:
        v = np.zeros(3, dtype=int)
        for ch in centre:
            v += np.array(LETTERS[ch])
        ops.add((tuple((-np.identity(3, dtype=int)).flatten()), tuple(int(x) % 24 for x in v)))
    return close(ops)


def searched_ops(dump, row, number):
    """The symmetry spglib finds in a crystal built from the dumped operators of a row."""
    ops = dump.get(row)
    if ops is None:
        return None
    rng = np.random.default_rng(row)
    p = rng.random(3)
    pos = []
    for R, t in ops:
        q = (R @ p + t) % 1.0
        if not any(np.allclose((q - x + 0.5) % 1 - 0.5, 0, atol=1e-6) for x in pos):
            pos.append(q)
    lat = np.diag([5.0, 5.3, 7.0]) if number < 75 else np.diag([5.0, 5.0, 7.0])
    ds = spglib.get_symmetry_dataset((lat, pos, [1] * len(pos)), symprec=1e-4)
    assert ds['number'] == number, (row, ds['number'], number)
    return {(tuple(R.flatten()), tuple(int(round(24 * x)) % 24 for x in (t % 1.0)))
            for R, t in zip(ds['rotations'], ds['translations'])}


dump = {}
if dump_path:
    for blk in open(dump_path).read().split('ROW')[1:]:
        lines = blk.strip().split('\n')
        r = int(lines[0].split()[0])
        ops = []
        for l in lines[1:]:
            v = list(map(float, l.split()))
            ops.append((np.array(v[:9]).reshape(3, 3).astype(int), np.array(v[9:])))
        dump[r] = ops

rot_index = {}
entries = []
for r, (num, hm, hall) in enumerate(rows, start=1):
    key = ' '.join(hall.upper().split())
    if key in hall_numbers:
        sym = spglib.get_symmetry_from_database(hall_numbers[key])
        rots, trs = sym['rotations'], sym['translations']
        ops = set()
        for R, t in zip(rots, trs):
            t24 = tuple(int(round(24 * x)) % 24 for x in t)
            ops.add((tuple(R.flatten()), t24))
        pg0 = spglib.get_spacegroup_type(hall_numbers[key])['pointgroup_international']
    else:
        ops = derived_ops(hall)
        if ops is None:
            ops = searched_ops(dump, r, num)
        if ops is None:
            continue
        rots = [np.array(R).reshape(3, 3) for R in {R for R, _ in ops}]
        pg0 = spglib.get_pointgroup(np.array(rots))[0].strip()
    centred = 1
    minus = (-np.identity(3, dtype=int)).flatten()
    cent = [t for (R, t) in ops if R == tuple(minus)]
    if cent:
        # centre at the origin when the inversion without translation is in the set
        centred = 2 if (0, 0, 0) in cent else 0
    lat = hall.lstrip('-')[0].upper()
    hex_axes = any(abs(R[0, 0]) + abs(R[1, 0]) + abs(R[2, 0]) > 1 or
                   abs(R[0, 1]) + abs(R[1, 1]) + abs(R[2, 1]) > 1 for R in rots)
    pg = point_group(pg0, rots, hex_axes)
    if lat in 'CF' and pg in ('-42m', '-4m2') and 75 <= num <= 142:
        # a C or F cell of a tetragonal group has its a and b axes along the diagonals of
        # the conventional cell: the point group keeps the label of that cell
        pg = '-4m2' if pg == '-42m' else '-42m'
    entries.append((r, len(ops), lat, centred, crystal_system(num), laue(pg, hex_axes), pg, sorted(ops)))
    for R, _ in ops:
        rot_index.setdefault(R, None)

rot_list = sorted(rot_index)
for k, R in enumerate(rot_list):
    rot_index[R] = k

with open(out_path, 'w') as f:
    f.write('# Expected space groups of the tabulated settings, from python3-spglib %s\n' % spglib.__version__)
    f.write('# (lib/symmetry/tests/tools/make_settings_fixture.py).\n')
    f.write('# R lines: rotation index and its 9 entries by rows.\n')
    f.write('# S lines: row multiplicity lattice centred crystal-system laue point-group, then the\n')
    f.write('# operators modulo integral translations: 2 hex digits of the rotation index and the\n')
    f.write('# translation in 24ths as three digits of base 24 (0-9, a-n).\n')
    for k, R in enumerate(rot_list):
        f.write('R %d %s\n' % (k, ' '.join(str(x) for x in R)))
    for (r, mult, lat, cen, cs, lc, pg, ops) in entries:
        toks = ['%02x%s%s%s' % (rot_index[R], DIG[t[0]], DIG[t[1]], DIG[t[2]]) for R, t in ops]
        f.write('S %d %d %s %d %s %s %s %s\n' % (r, mult, lat, cen, cs, lc, pg, ' '.join(toks)))

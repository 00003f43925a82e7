#!/usr/bin/env python3
"""Builds the 256-entry isosurface table of lib/maps (isosurface_table.inc).

Each entry lists the polygons that cut a cube whose corners at or above the level form the
configuration index. The side with fewer corners is cut off corner group by corner group
(corners joined along cube edges only, so the two corners of an ambiguous face are cut off
apart); on a tie of four corners the side holding corner 8 is cut off. Entries 0-127 give
the polygons by type, entries 128-255 the same surfaces as triangles.

Usage: make_isosurface_table.py > isosurface_table.inc
"""
import sys

# corners 1..8 offsets; edges 1..12 as corner pairs (the table of the density-map module)
EDGES = {1: (1, 2), 2: (2, 3), 3: (3, 4), 4: (4, 1), 5: (5, 6), 6: (6, 7), 7: (7, 8), 8: (8, 5),
         9: (1, 5), 10: (2, 6), 11: (4, 8), 12: (3, 7)}
FACES = [(1, 2, 3, 4), (5, 6, 7, 8), (1, 2, 6, 5), (2, 3, 7, 6), (3, 4, 8, 7), (4, 1, 5, 8)]

def edge_of(a, b):
    for e, (p, q) in EDGES.items():
        if {p, q} == {a, b}:
            return e
    return None

NEIGH = {c: [q if p == c else p for (p, q) in EDGES.values() if c in (p, q)] for c in range(1, 9)}

def components(s):
    s = set(s)
    out = []
    while s:
        start = min(s)
        comp, todo = {start}, [start]
        while todo:
            c = todo.pop()
            for d in NEIGH[c]:
                if d in s and d not in comp:
                    comp.add(d)
                    todo.append(d)
        s -= comp
        out.append(sorted(comp))
    return out

def cycle(comp):
    """The cut edges around a corner group, in the order they are joined across the faces."""
    comp = set(comp)
    cut = [e for e, (p, q) in EDGES.items() if (p in comp) != (q in comp)]
    links = {e: [] for e in cut}
    for f in FACES:
        for c in f:
            if c not in comp:
                continue
            i = f.index(c)
            a, b = f[i - 1], f[(i + 1) % 4]
            ea, eb = edge_of(c, a), edge_of(c, b)
            if a in comp and b in comp:
                continue
            if a in comp:      # the cut runs from c's other face edge to the edge beyond a
                continue
            if b in comp:
                continue
            links[ea].append(eb)
            links[eb].append(ea)
        # two neighbouring corners of the group on the face: the two outer cut edges join
        for i in range(4):
            c, d = f[i], f[(i + 1) % 4]
            if c in comp and d in comp:
                a, b = f[i - 1], f[(i + 2) % 4]
                if a not in comp and b not in comp:
                    ea, eb = edge_of(c, a), edge_of(d, b)
                    links[ea].append(eb)
                    links[eb].append(ea)
        # three corners of the group on the face: the two cut edges of the fourth corner join
        inside = [c for c in f if c in comp]
        if len(inside) == 3:
            out = [c for c in f if c not in comp][0]
            i = f.index(out)
            ea, eb = edge_of(out, f[i - 1]), edge_of(out, f[(i + 1) % 4])
            links[ea].append(eb)
            links[eb].append(ea)
    start = min(cut)
    order, prev, cur = [start], None, start
    while True:
        nxt = [e for e in links[cur] if e != prev]
        if not nxt:
            break
        n = min(nxt) if prev is None else nxt[0]
        if n == start:
            break
        order.append(n)
        prev, cur = cur, n
    assert len(order) == len(cut), (comp, cut, order)
    return order

def polygons(index):
    above = [c for c in range(1, 9) if index >> (c - 1) & 1]
    below = [c for c in range(1, 9) if c not in above]
    if not above or not below:
        return []
    if len(above) < len(below):
        side = above
    elif len(below) < len(above):
        side = below
    else:
        side = below if 8 in below else above
    return [cycle(c) for c in components(side)]

def triangles(poly):
    # a fan from the first vertex
    return [[poly[0], poly[k], poly[k + 1]] for k in range(1, len(poly) - 1)]

def split_pentagon(p):
    # a triangle, then the four points of the rest
    return [p[0], p[1], p[2]], [p[2], p[3], p[4], p[0]]

# Entries given explicitly by the module's documentation.
GIVEN = {
    1: (1, [[1, 4, 9]]), 254: (1, [[1, 4, 9]]), 3: (2, [[2, 4, 9, 10]]), 252: (1, [[2, 4, 9], [2, 9, 10]]),
    7: (3, [[9, 10, 12, 3, 4, 9, 12]]), 248: (1, [[3, 4, 12], [4, 9, 12], [9, 10, 12]]),
    15: (2, [[9, 10, 12, 11]]), 240: (1, [[9, 10, 11], [10, 11, 12]]),
    228: (1, [[2, 3, 5], [2, 5, 8], [2, 5, 10], [3, 8, 11]]),
    30: (4, [[5, 8, 9, 10, 11, 12, 1, 10, 11, 4]]), 31: (6, [[5, 10, 8, 11, 12, 10, 8]]),
    90: (1, [[1, 4, 9], [2, 3, 12], [5, 6, 10], [7, 8, 11]]),
    165: (1, [[1, 4, 9], [2, 3, 12], [5, 6, 10], [7, 8, 11]]),
    127: (1, [[7, 8, 11]]), 128: (1, [[7, 8, 11]]),
}
TYPE6 = {31, 55, 59}

def polygon_entry(index):
    polys = polygons(index)
    tris = [p for p in polys if len(p) == 3]
    quads = [p for p in polys if len(p) == 4]
    pents = [p for p in polys if len(p) == 5]
    hexes = [p for p in polys if len(p) == 6]
    if not polys:
        return 0, []
    if hexes:
        h = hexes[0]
        assert len(polys) == 1
        if index in (27, 39, 78, 114):
            return 5, [[h[0], h[1], h[2], h[3]], [h[3], h[4], h[5], h[0]]]
        # the other hexagons (a chain of four corners) as four triangles
        return 1, triangles(h)
    if pents:
        p = pents[0]
        t, q = split_pentagon(p)
        if tris:
            assert len(pents) == 1 and len(tris) == 1 and not quads
            return 4, [tris[0] + t + q]
        assert len(polys) == 1
        return (6 if index in TYPE6 else 3), [t + q]
    if tris and quads:
        assert len(quads) == 1 and len(tris) == 1, index
        return 3, [tris[0] + quads[0]]
    if quads:
        return 2, quads
    return 1, tris

def entry(index):
    if index in GIVEN:
        t, groups = GIVEN[index]
        return len(groups), t, [e for g in groups for e in g]
    if index <= 127:
        t, groups = polygon_entry(index)
        return len(groups), t, [e for g in groups for e in g]
    tris = [t for p in polygons(index) for t in triangles(p)]
    return len(tris), 1, [e for g in tris for e in g]

def main():
    counts = {}
    lines = []
    for i in range(256):
        n, t, edges = entry(i)
        if i == 0 or i == 255:
            t = 1
        assert len(edges) <= 12, (i, edges)
        if 0 < i < 128:
            counts[t] = counts.get(t, 0) + 1
        row = [n, t] + edges + [0] * (12 - len(edges))
        lines.append("    {" + ", ".join("%2d" % v for v in row) + "},   // %3d" % i)
    print("// Generated by lib/maps/tools/make_isosurface_table.py: the 256 entries of the isosurface")
    print("// table (groups, type, 12 edges). Do not edit by hand.")
    print("\n".join(lines))
    sys.stderr.write("types of entries 1-127: %s\n" % sorted(counts.items()))

main()

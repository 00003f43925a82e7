#!/usr/bin/python3
"""Blocks of irreps tables of our own, written from group theory.

For the symmorphic groups P1, P-1, P2/m (b unique) and Pmmm every point operation has
order 1 or 2, so the little group of a k-vector with 2k a reciprocal-lattice vector is
the whole point group, and its irreps are the real one-dimensional characters: one sign
for each generator, times exp(2 pi i k.t) for a translation t. The operators come from
spglib's database (standard settings); the blocks are written in the layout of
PIR_data.txt under irrep numbers inside each group's range of the published numbering,
with labels of ours.

The non-symmorphic group P2_1/c (b unique) adds two-dimensional irreps: at Y = (0,1/2,0)
and Z = (0,0,1/2) the translations of the screw axis and the glide plane make the matrices
of the twofold axis and of the inversion anticommute, so each point has one irrep of
dimension 2 (sum of d^2 = 4 = |G_k/T|). Its matrices are built from those of the two
generators and checked here against the multiplication table of spglib's operators, with
the phase exp(-2 pi i k.L) of every lattice translation L, and by character orthogonality.
Usage:

    make_pir_blocks.py OUT                 the test tables
    make_pir_blocks.py --synthetic OUT     a full-size file of 10294 blocks for the loading benchmark
"""
import itertools
import sys

import numpy as np
import spglib

def first_irreps():
    """First irrep number of each group, from the irrep counts of tools/irreps/pir_groups.h."""
    import os
    import re
    text = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "irreps", "pir_groups.h")).read()
    counts = [int(c) for c in re.findall(r'\{"[^"]+", (\d+)\}', text)]
    assert len(counts) == 230 and sum(counts) == 10294
    return [1 + sum(counts[:g]) for g in range(230)]


FIRST = first_irreps()
# space group number -> (Hall number of the standard setting, compact symbol, first irrep number)
GROUPS = {1: (1, "P1", FIRST[0]), 2: (2, "P-1", FIRST[1]), 10: (57, "P2/m", FIRST[9]), 47: (227, "Pmmm", FIRST[46])}
# the non-symmorphic group with two-dimensional irreps at the zone boundary
P21C = (81, "P2_1/c", FIRST[13])
TRIM = [np.array(k) for k in itertools.product([0, 0.5], repeat=3)]
LETTERS = {(0, 0, 0): "GM", (0.5, 0, 0): "X", (0, 0.5, 0): "Y", (0, 0, 0.5): "Z", (0.5, 0.5, 0): "S",
           (0.5, 0, 0.5): "U", (0, 0.5, 0.5): "T", (0.5, 0.5, 0.5): "R"}


def operators(hall):
    s = spglib.get_symmetry_from_database(hall)
    return [(r, t) for r, t in zip(s["rotations"], s["translations"])]


def generators(rots):
    """A minimal set of rotations generating the group (all of order <= 2: an elementary 2-group)."""
    gens, span = [], {tuple(np.eye(3, dtype=int).ravel())}
    for r in rots:
        if tuple(r.ravel()) in span:
            continue
        gens.append(r)
        span |= {tuple((np.array(x).reshape(3, 3) @ r).ravel()) for x in span}
    return gens


def decompose(r, gens):
    for bits in itertools.product([0, 1], repeat=len(gens)):
        m = np.eye(3, dtype=int)
        for b, g in zip(bits, gens):
            if b:
                m = m @ g
        if (m == r).all():
            return bits
    raise ValueError("not in the group")


def block(n, symbol, label, ops, k, chars, dim=1):
    kd = [int(round(2 * x)) for x in k]
    krec = [kd[0], kd[1], kd[2], 2] if any(kd) else [0, 0, 0, 1]
    lines = ['%5d%4d "%-10s" "%-8s"%3d%3d%3d%3d%3d' % (n, 0, symbol, label, dim, 1, 1, 1, len(ops))]
    lines.append("".join("%3d" % v for v in krec + [0] * 12))
    for (r, t), c in zip(ops, chars):
        d = next(d for d in (1, 2, 3, 4, 6, 12) if np.allclose(d * np.asarray(t), np.round(d * np.asarray(t))))
        m = [[d * r[i][0], d * r[i][1], d * r[i][2], int(round(d * t[i]))] for i in range(3)] + [[0, 0, 0, d]]
        lines.append("".join("%4d" % v for row in m for v in row))
        lines.append(" " + " ".join("%d" % v for v in np.ravel(c)))
    return lines


def phase(k, lattice_vector):
    return np.exp(-2j * np.pi * np.dot(k, lattice_vector))


def two_dimensional_irreps_p21c(ops):
    """The 2-D irreps of P2_1/c at Y and Z from the matrices of the twofold axis and of the
    inversion; the mirror's matrix follows from {2|t2}{-1|0} = {E|L}{m|tm}."""
    rot = {"E": np.eye(3, dtype=int), "2": np.diag([-1, 1, -1]), "-1": -np.eye(3, dtype=int), "m": np.diag([1, -1, 1])}
    index = {name: next(i for i, (r, _) in enumerate(ops) if (r == m).all()) for name, m in rot.items()}
    I2 = np.eye(2)
    gens = {(0, 0.5, 0): ("Y1", np.array([[0, -1], [1, 0]]), np.array([[1, 0], [0, -1]])),
            (0, 0, 0.5): ("Z1", np.array([[1, 0], [0, -1]]), np.array([[0, 1], [1, 0]]))}
    result = []
    for k, (label, d2, dinv) in gens.items():
        k = np.array(k)
        t2, tm = ops[index["2"]][1], ops[index["m"]][1]
        L = t2 - tm
        assert np.allclose(L, np.round(L))
        D = [None] * len(ops)
        D[index["E"]], D[index["2"]], D[index["-1"]] = I2, d2, dinv
        dm = d2 @ dinv / phase(k, L)
        assert np.allclose(dm.imag, 0)
        D[index["m"]] = dm.real
        check_multiplication(ops, D, k)
        result.append((label, k, [np.round(d).astype(int) for d in D]))
    return result


def check_multiplication(ops, D, k):
    """D(a) D(b) = exp(-2 pi i k.L) D(c) where {Ra|ta}{Rb|tb} = {E|L}{Rc|tc}."""
    for a, (ra, ta) in enumerate(ops):
        for b, (rb, tb) in enumerate(ops):
            r, t = ra @ rb, ra @ tb + ta
            c = next(i for i, (rc, _) in enumerate(ops) if (rc == r).all())
            L = t - ops[c][1]
            assert np.allclose(L, np.round(L)), "not a lattice vector"
            assert np.allclose(D[a] @ D[b], phase(k, np.round(L)) * D[c]), "matrices do not multiply like the operators"
    chars = [np.trace(d) for d in D]
    assert abs(sum(abs(c) ** 2 for c in chars) - len(ops)) < 1e-9, "not irreducible"
    return True


def test_tables():
    out = ["Irreps tables of our own for the tests", "(written by make_pir_blocks.py from group theory)", "-"]
    for number, (hall, symbol, first) in GROUPS.items():
        ops = operators(hall)
        rots = [r for r, _ in ops]
        gens = generators(rots)
        assert len(rots) == 2 ** len(gens)
        n = first
        for k in TRIM:
            if number == 1 and k.any():
                continue   # P1: the point Gamma alone
            for signs in itertools.product([1, -1], repeat=len(gens)):
                chars = [int(np.prod([s for s, b in zip(signs, decompose(r, gens)) if b])) for r in rots]
                label = LETTERS[tuple(k)] + str(1 + sum(1 << i for i, s in enumerate(signs) if s < 0))
                out += block(n, symbol, label, ops, k, chars)
                n += 1
    hall, symbol, n = P21C
    ops = operators(hall)
    assert spglib.get_spacegroup_type(hall)["number"] == 14 and len(ops) == 4
    rots = [r for r, _ in ops]
    gens = generators(rots)
    for signs in itertools.product([1, -1], repeat=len(gens)):   # Gamma: the characters of 2/m
        chars = [int(np.prod([s for s, b in zip(signs, decompose(r, gens)) if b])) for r in rots]
        check_multiplication(ops, [np.array([[c]]) for c in chars], np.zeros(3))
        out += block(n, symbol, "GM" + str(1 + sum(1 << i for i, s in enumerate(signs) if s < 0)), ops, np.zeros(3), chars)
        n += 1
    for label, k, D in two_dimensional_irreps_p21c(ops):
        out += block(n, symbol, label, ops, k, D, dim=2)
        n += 1
    return out


def synthetic():
    out = ["Synthetic irreps tables", "(for the loading benchmark only)", "-"]
    rng = np.random.default_rng(7)
    for n in range(1, 10295):
        dim, nops = 6, 12
        out.append('%5d%4d "%-10s" "%-8s"%3d%3d%3d%3d%3d' % (n, 0, "P1", "SYN", dim, 1, 1, 1, nops))
        out.append("".join("%3d" % v for v in [0, 0, 0, 1] + [0] * 12))
        for _ in range(nops):
            out.append("".join("%4d" % v for v in [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]))
            vals = rng.choice([0, 1, -1, 0.5, -0.5, 0.86603, -0.86603], size=dim * dim)
            out.append(" " + " ".join("%g" % v for v in vals))
    return out


if __name__ == "__main__":
    if sys.argv[1] == "--synthetic":
        open(sys.argv[2], "w").write("\n".join(synthetic()) + "\n")
    else:
        open(sys.argv[1], "w").write("\n".join(test_tables()) + "\n")

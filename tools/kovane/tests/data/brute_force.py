# Brute-force reference of the propagation-vector search for kovane_test.cpp: for every
# trial k (the special vectors a primitive lattice tries, then the grid), every parent
# reflection of a generous box (-8..8 on each axis, far beyond any satellite of the
# observations) gives the satellite H - k; a k is admissible when each observation has a
# satellite within its window, and R = 100 sum |s - s_closest| / s. Prints the satellites of
# the orthorhombic fixture (five decimals, as committed) and the admissible vectors with
# their R. Run with the Debian python3 (python3-numpy); the tests do not run it.
import itertools
import numpy as np

c2 = 0.008726646


def metric(a, b, c):
    return np.diag([1 / a ** 2, 1 / b ** 2, 1 / c ** 2])


def dstar(G, v):
    return np.sqrt(np.einsum('...i,ij,...j->...', v, G, v))


def search(G, s, lam, t, trials):
    e = np.sqrt(4 - (lam * s) ** 2) * t * c2 / lam
    box = np.array(list(itertools.product(range(-8, 9), repeat=3)), dtype=float)
    out = []
    for k in trials:
        d = dstar(G, box - np.asarray(k))
        diff = np.abs(d[None, :] - s[:, None])
        ok = (diff <= e[:, None]).any(axis=1)
        if ok.all():
            out.append((tuple(k), 100 * np.sum(diff.min(axis=1) / s)))
    return out, 200 * np.sum(e / s)


# Orthorhombic cell, k = (0, 0.35, 0): the satellites of the parents (0,0,0), (0,1,0),
# (0,-1,0), (0,0,1), (1,0,0), (0,1,1), (1,1,0) and, the largest d*, (0,2,0).
G = metric(5.21, 7.64, 5.43)
k = np.array([0, 0.35, 0])
parents = [(0, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (1, 0, 0), (0, 1, 1), (1, 1, 0), (0, 2, 0)]
sat = sorted(round(float(dstar(G, np.array(p) - k)), 5) for p in parents)
print('satellites', sat)
grid = [(0.0, j * 0.5 / 50, 0.0) for j in range(51)]
special_p = [(0.5, 0, 0), (0, 0.5, 0), (0, 0, 0.5), (0.25, 0, 0), (0, 0.25, 0), (0, 0, 0.25)]
for n in (7, 8):
    sols, racc = search(G, np.array(sat[:n]), 1.5406, 0.05, grid)
    print(n, 'satellites: R_acc %.4f' % racc, ['k=(%.2f %.2f %.2f) R=%.4f' % (*k_, r) for k_, r in sols if r <= racc])

# The cubic fixture of GridFindsTheGeneralVector: a = 5 A, lambda 1.0, tolerance 0.05, the
# special vectors of a primitive lattice, then the grid 0..0.492 (4 divisions) x 0 x
# 0..0.5 (2 divisions).
t1, t2 = 0.33333, 0.66667
special = [(0, 0, 0), (0.5, 0, 0), (0, 0.5, 0), (0, 0, 0.5), (0.5, 0.5, 0), (0.5, 0, 0.5), (0, 0.5, 0.5),
           (0.5, 0.5, 0.5), (0.25, 0, 0), (0, 0.25, 0), (0, 0, 0.25), (0.25, 0.25, 0), (0.25, 0, 0.25),
           (0, 0.25, 0.25), (0.25, 0.25, 0.25), (0.5, 0.25, 0.25), (0.25, 0.5, 0.25), (0.25, 0.25, 0.5),
           (0.5, 0.5, 0.25), (0.25, 0.5, 0.5), (0.5, 0.25, 0.5), (0.5, 0, 0.25), (0, 0.5, 0.25), (0.5, 0.25, 0),
           (0, 0.25, 0.5), (0.25, 0, 0.5), (0.25, 0.5, 0), (1.5, 0, 0), (0, 1.5, 0), (0, 0, 1.5), (1, 0, 0),
           (0, 1, 0), (0, 0, 1), (t1, 0, 0), (0, t1, 0), (0, 0, t1), (t1, t1, 0), (t1, 0, t1), (0, t1, t1),
           (t1, t1, t1), (t1, t2, 0), (t2, t1, 0), (t2, t2, 0), (t2, 0, t2), (0, t2, t2), (t2, t1, t2),
           (t2, t2, t1), (t1, t2, t2), (0.125, 0, 0), (0, 0.125, 0), (0, 0, 0.125), (0.125, 0.125, 0),
           (0.125, 0, 0.125), (0, 0.125, 0.125), (0.125, 0.125, 0.125), (0.125, 0.25, 0), (0.125, 0, 0.25),
           (0, 0.125, 0.25), (0.25, 0.125, 0), (0.25, 0, 0.125), (0, 0.25, 0.125), (0.25, 0.25, 0.125),
           (0.25, 0.125, 0.25), (0.125, 0.25, 0.25), (0.125, 0.25, 0.125), (0.125, 0.125, 0.25),
           (0, 0.5, 0.125), (0.5, 0, 0.125), (0.5, 0.125, 0), (0, 0.125, 0.5), (0.125, 0, 0.5),
           (0.125, 0.5, 0), (0.125, 0.5, 0.5), (0.5, 0.125, 0.5), (0.5, 0.5, 0.125), (0.5, 0.125, 0.125),
           (0.125, 0.5, 0.125), (0.125, 0.125, 0.5), (t1, 0.5, 0), (t1, 0, 0.5), (0, t1, 0.5), (0.5, t1, 0),
           (0.5, 0, t1), (0, 0.5, t1), (0.5, t1, 0.5), (0.5, 0.5, t1), (t1, 0.5, 0.5), (t1, 0.5, t1),
           (t1, t1, 0.5), (0.5, t1, t1)]
tried = [v for v in special if max(v) <= 0.51]
G = metric(5, 5, 5)
s = np.array([0.10298, 0.2019, 0.22496, 0.28419])
grid = [(i * 0.492 / 4, 0.0, l * 0.5 / 2) for i in range(5) for l in range(3)]
for name, trials in (('special', tried), ('grid', grid)):
    sols, racc = search(G, s, 1.0, 0.05, trials)
    print('cubic', name, 'R_acc %.4f' % racc,
          ['%d:(%.4f %.4f %.4f) R=%.4f' % (trials.index(k_) + 1, *k_, r) for k_, r in sols if r <= racc])

#!/usr/bin/python3
# Reference least-squares fit of the nickel test: the observed G(r) is the numpy G(r) of
# fcc Ni (a 3.524, B 0.40, scale 1, Qdamp 0.03) on 1.5..12.0 step 0.01 plus 0.05 times the
# test's normal deviates (64-bit LCG, seed 11, Box-Muller), written with six decimals;
# scipy.optimize.least_squares(method="lm") fits scale, a and B from 0.9, 3.49, 0.55 with
# the number density following the cell (4 atoms per a^3). Prints the values for the test.
import math
import numpy as np
from scipy.optimize import least_squares

M = 2 ** 64
def normals(seed, n):
    s = seed
    out = []
    def uni():
        nonlocal s
        s = (s * 6364136223846793005 + 1442695040888963407) % M
        return ((s >> 11) + 0.5) / 9007199254740992.0
    for _ in range(n):
        u1 = uni(); u2 = uni()
        out.append(math.sqrt(-2.0 * math.log(u1)) * math.cos(6.283185307179586 * u2))
    return np.array(out)

rmin, dr, rmax, qd = 1.5, 0.01, 12.0, 0.03
npts = int(round((rmax - rmin) / dr)) + 1
r = rmin + np.arange(npts) * dr
cen = np.array([[0, 0, 0], [0, .5, .5], [.5, 0, .5], [.5, .5, 0]], float)

def model(p):
    scale, a, b = p
    dmax = math.sqrt(3) * a
    rlo, rhi = max(rmin - dmax, 0.1), rmax + dmax
    m = int(round(rhi / a)) + 2
    rng = np.arange(-m, m + 1)
    T = np.array(np.meshgrid(rng, rng, rng, indexing='ij')).reshape(3, -1).T.astype(float)
    h = 2.35482 * math.sqrt(2 * b / (8 * math.pi ** 2))
    C = np.zeros(npts)
    for xi in cen:
        for xj in cen:
            d = (T + xj - xi) * a
            rr = np.sqrt((d * d).sum(1))
            rr = rr[(rr >= rlo) & (rr <= rhi)]
            for q in rr:
                i1 = min(max(int(math.floor((q - 2.15 * h - rmin) / dr + 1 + 0.5)), 1), npts)
                i2 = min(max(int(math.floor((q + 2.15 * h - rmin) / dr + 1 + 0.5)), 1), npts)
                k = np.arange(i1 - 1, i2)
                C[k] += (0.93943727 / h) * np.exp(-2.7725887 * (r[k] - q) ** 2 / h ** 2)
    G = C / 4 / r - 4 * math.pi * (4 / a ** 3) * r
    return scale * np.exp(-0.5 * (qd * r) ** 2) * G

obs = np.round(model([1.0, 3.524, 0.40]) + 0.05 * normals(11, npts), 6)
fit = least_squares(lambda p: (obs - model(p)) / 0.05, [0.9, 3.49, 0.55], method="lm", xtol=1e-12, ftol=1e-12)
J = fit.jac
chi2 = (fit.fun ** 2).sum() / (npts - 3)
sig = np.sqrt(np.diag(np.linalg.inv(J.T @ J)) * chi2)
for name, v, s in zip(("Scalef_01", "Cell-a_01", "B_Ni1"), fit.x, sig):
    print(f'{{"{name}", {{{v:.7f}, {s:.7f}}}}},')
print("chi2", chi2)

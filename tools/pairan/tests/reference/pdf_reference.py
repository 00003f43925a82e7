#!/usr/bin/python3
# Reference G(r) of small isotropic crystals computed with numpy straight from the
# definition: every atom of the cell paired with every atom within reach, a unit-area
# Gaussian of FWHM 2.35482 sqrt((Bi+Bj)/(8 pi^2)) per pair weighted by fi fj / <f>^2, cut
# to +-2.15 FWHM on the grid, divided by N r, minus 4 pi rho r.
# Prints C++ literals for the tests.
import numpy as np

def gr(a, atoms, rmin, dr, rmax, picks):
    # atoms: (label, Z, fractional position, B); F-centred cubic cell
    cen = np.array([[0, 0, 0], [0, .5, .5], [.5, 0, .5], [.5, .5, 0]])
    cell = []
    for (lab, z, x, b) in atoms:
        seen = []
        for c in cen:
            p = np.mod(np.array(x) + c, 1.0)
            if not any(np.allclose(p, q) for q in seen):
                seen.append(p)
                cell.append((z, p, b))
    n = len(cell)
    vol = a ** 3
    rho = n / vol
    fmean = np.mean([z for (z, p, b) in cell])
    npts = int(round((rmax - rmin) / dr)) + 1
    r = (rmin + np.arange(npts) * dr).astype(np.float64)
    C = np.zeros(npts)
    dmax = np.sqrt(3) * a
    rlo, rhi = max(rmin - dmax, 0.1), rmax + dmax
    m = int(round(rhi / a)) + 2
    rng = np.arange(-m, m + 1)
    T = np.array(np.meshgrid(rng, rng, rng, indexing='ij')).reshape(3, -1).T
    for (zi, xi, bi) in cell:
        for (zj, xj, bj) in cell:
            d = (T + xj - xi) * a
            rr = np.sqrt((d * d).sum(1))
            rr = rr[(rr >= rlo) & (rr <= rhi)]
            h = 2.35482 * np.sqrt((bi + bj) / (8 * np.pi ** 2))
            w = zi * zj / fmean ** 2
            for p in rr:
                i1 = int(np.floor((p - 2.15 * h - rmin) / dr + 1 + 0.5))
                i1 = 1 if i1 < 2 else i1
                i1 = min(i1, npts)
                i2 = int(np.floor((p + 2.15 * h - rmin) / dr + 1 + 0.5))
                i2 = max(min(i2, npts), 1)
                k = np.arange(i1 - 1, i2)
                C[k] += w * (2 / h) * np.sqrt(np.log(2) / np.pi) * np.exp(-4 * np.log(2) * (r[k] - p) ** 2 / h ** 2)
    G = C / n / r - 4 * np.pi * rho * r
    return [(r[k], G[k]) for k in picks], rho, np.abs(G).max()

ni = gr(3.524, [("Ni1", 28, (0, 0, 0), 0.40)], 1.0, 0.01, 8.0,
        [0, 140, 149, 150, 151, 152, 200, 252, 316, 352, 500, 700])
nacl = gr(5.64, [("Na1", 11, (0, 0, 0), 1.0), ("Cl1", 17, (.5, .5, .5), 0.8)], 1.0, 0.01, 10.0,
          [0, 170, 180, 182, 190, 299, 399, 490, 564, 700, 900])
for name, (pts, rho, gmax) in (("Ni", ni), ("NaCl", nacl)):
    print(f"// {name}: number density {rho:.9f}, max |G| {gmax:.6f}")
    for (r, g) in pts:
        print(f"  {{{r:.2f}f, {g:.9g}}},")

# Writes the NiO reflection files of the sifterc tests (our own data): F^2 of NiO in
# F m -3 m (a = 4.17 A, neutrons, Ni at 0,0,0 and O at 1/2,1/2,1/2) from cctbx, each
# unique reflection measured as two or three symmetry-equivalent copies with seeded
# Gaussian noise, plus one systematic absence; and magnetic satellites of
# k = (1/2,1/2,1/2). Run with /usr/bin/python3 from this folder.
import math
import numpy as np
from cctbx import crystal, miller, xray
from cctbx.array_family import flex

rng = np.random.default_rng(20261227)
cs = crystal.symmetry(unit_cell=(4.17, 4.17, 4.17, 90, 90, 90), space_group_symbol="F m -3 m")
xs = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer([
    xray.scatterer("Ni", site=(0, 0, 0), u=0.005, scattering_type="Ni"),
    xray.scatterer("O", site=(0.5, 0.5, 0.5), u=0.007, scattering_type="O")]))
xs.scattering_type_registry(table="neutron")
f2 = xs.structure_factors(d_min=0.9, algorithm="direct").f_calc().intensities()
wave = 1.2
ops = cs.space_group().all_ops()
rows = []
for h, i in zip(f2.indices(), f2.data()):
    # two or three equivalent copies chosen by rotation
    copies = []
    for op in list(ops)[: 1 + int(rng.integers(1, 3))]:
        r = op.r().as_double()
        # a reflection index row vector transforms by the transpose
        hh = tuple(int(round(sum(r[3 * b + a] * h[b] for b in range(3)))) for a in range(3))
        copies.append(hh)
    for hh in copies:
        s = max(1.0, 0.03 * i)
        i = float(i)
        rows.append((hh, i + rng.normal(0, s), s))
rows.append(((1, 0, 0), 2.0, 1.0))   # absent in F
rows.sort(key=lambda r: r[0])
uc = cs.unit_cell()

def tth(h):
    d = uc.d(h)
    return 2 * math.degrees(math.asin(wave / (2 * d)))

with open("nio_kind0.hkl", "w") as f:
    for h, i, s in rows:
        f.write("%4d%4d%4d%8.2f%8.2f\n" % (h[0], h[1], h[2], i, s))
    f.write("%4d%4d%4d%8.2f%8.2f\n" % (0, 0, 0, 0, 0))
with open("nio_kind1.hkl", "w") as f:
    for h, i, s in rows:
        f.write("%d %d %d %.3f %.3f\n" % (h[0], h[1], h[2], i, s))
with open("nio_kind4.col", "w") as f:
    for n, (h, i, s) in enumerate(rows):
        t = tth(h)
        f.write("%6d%4d%4d%4d%10.2f%10.2f%8.2f%8.2f%8.2f%8.2f\n" % (1000 + n, h[0], h[1], h[2], i, s, t, t / 2, 0.0, 0.0))
with open("nio_kind7.sxd", "w") as f:
    f.write("NiO measured on a time-of-flight Laue instrument (synthetic)\n")
    f.write("(3i4,2f10.2,i4,4f8.4)\n")
    f.write("  1.0000  0  0\n")
    for h, i, s in rows:
        lam = 1.0 + 0.01 * ((h[0] + 2 * h[1] + 3 * h[2]) % 7)
        f.write("%4d%4d%4d%10.2f%10.2f%4d%8.4f%8.4f%8.4f%8.4f\n" % (h[0], h[1], h[2], i, s, 1, lam, 90.0, 0.95, 0.12))
# Satellites of k = (1/2,1/2,1/2), each seen as two copies, and the nuclear ones.
with open("nio_kvec.hkl", "w") as f:
    for h, i, s in rows[:30]:
        f.write("%d %d %d %.3f %.3f\n" % (h[0], h[1], h[2], i, s))
    for h in [(0, 0, 0), (0, 0, 2), (2, 0, 0), (2, 2, 0)]:
        for sign in (1, -1):
            for c in range(2):
                hh = tuple(x + sign * 0.5 for x in h)
                m = 500.0 / (1 + sum(x * x for x in hh))
                f.write("%.1f %.1f %.1f %.3f %.3f\n" % (hh[0], hh[1], hh[2], m + rng.normal(0, 5), 5.0))

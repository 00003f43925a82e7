# Relative integrated intensities of the ten strongest X-ray powder lines of rutile.cif
# (Cu K-alpha1, 1.5406 A, 2theta up to 140 degrees), committed as literals in
# sablon_test.cpp (XrayIntensitiesAgainstCctbx). Structure factors from cctbx (it1992
# form factors, Sasaki f' and f'' at the wavelength); the intensity of a line is
# m |F|^2 / V x 1/(2 sin^2 theta cos theta) x (1 + cos^2 2theta)/2, normalised to 100.
# Run with the Debian python3 (python3-cctbx, python3-numpy); the tests do not run it.
import numpy as np
from cctbx import xray, crystal, miller
from cctbx.eltbx import sasaki
from cctbx.array_family import flex

lam = 1.5406
cs = crystal.symmetry(unit_cell=(4.5937, 4.5937, 2.9587, 90, 90, 90), space_group_symbol='P 42/m n m')


def scatterer(label, kind, site, b):
    s = xray.scatterer(label=label, site=site, b=b, scattering_type=kind)
    f = sasaki.table(kind).at_angstrom(lam)
    s.fp, s.fdp = f.fp(), f.fdp()
    return s


xs = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer(
    [scatterer('Ti1', 'Ti', (0, 0, 0), 0.42), scatterer('O1', 'O', (0.3048, 0.3048, 0), 0.55)]))
xs.scattering_type_registry(table='it1992')
ms = miller.build_set(cs, anomalous_flag=False, d_min=lam / 2 / np.sin(np.radians(70)))
f = ms.structure_factors_from_scatterers(xs, algorithm='direct').f_calc()
V = cs.unit_cell().volume()
lines = []
for hkl, F, m, d in zip(f.indices(), f.data(), ms.multiplicities().data(), ms.d_spacings().data()):
    st = lam / (2 * d)
    th = np.arcsin(st)
    lines.append((hkl, m / V * abs(F) ** 2 * 0.5 / (np.cos(th) * st ** 2) * (1 + np.cos(2 * th) ** 2) / 2,
                  np.degrees(2 * th)))
lines.sort(key=lambda x: -x[1])
top = lines[0][1]
for hkl, i, tt in lines[:10]:
    print('{%d, %d, %d, %.2f},   // 2theta %.3f' % (hkl[0], hkl[1], hkl[2], 100 * i / top, tt))

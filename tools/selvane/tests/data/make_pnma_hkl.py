# Writes pnma.hkl: the squared structure factors of a small Pnma structure of ours, every
# hkl of the mmm asymmetric unit to d = 1.1 A (absent ones included, at zero), in the
# fixed-column layout (3i4, 2f8.2). Run with /usr/bin/python3 (cctbx).
from cctbx import crystal, xray, miller
from cctbx.array_family import flex

cs = crystal.symmetry(unit_cell=(7.1, 5.3, 8.9, 90, 90, 90), space_group_symbol="P n m a")
xs = xray.structure(crystal_symmetry=cs, scatterers=flex.xray_scatterer([
    xray.scatterer("Fe1", (0.0, 0.0, 0.0), b=0.5),
    xray.scatterer("O1", (0.11, 0.25, 0.62), b=0.8),
    xray.scatterer("O2", (0.31, 0.07, 0.19), b=0.8),
    xray.scatterer("Ca1", (0.43, 0.25, 0.03), b=0.6)]))
p1 = xs.expand_to_p1()
ms = miller.build_set(crystal_symmetry=crystal.symmetry(unit_cell=cs.unit_cell(), space_group_symbol="P m m m"),
                      anomalous_flag=False, d_min=1.1)
f = ms.customized_copy(crystal_symmetry=p1.crystal_symmetry()).structure_factors_from_scatterers(
    p1, algorithm="direct").f_calc()
i = f.intensities()
scale = 9999.0 / flex.max(i.data())
with open("pnma.hkl", "w") as out:
    for (h, k, l), v in zip(i.indices(), i.data()):
        v *= scale
        out.write("%4d%4d%4d%8.2f%8.2f\n" % (h, k, l, v, 0.01 * v + 0.5))

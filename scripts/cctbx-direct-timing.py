#!/usr/bin/python3
# The cost per atom-reflection of cctbx's direct summation of structure factors, to set
# beside the structure-factor benchmark (bench/structure_factors.cpp, BM_Strf_P1_Calculation):
# a random P 1 structure of 1,000 atoms (C, N, O, S, Fe, isotropic B) in a 21 x 23 x 25 A
# cell, X-ray form factors, 10,000 reflections, one thread. Run by hand with the system
# Python, where cctbx is installed:
#
#   /usr/bin/python3 scripts/cctbx-direct-timing.py
import random
import time

from cctbx import crystal, miller, xray
from cctbx.array_family import flex

random.seed(29)
symm = crystal.symmetry(unit_cell=(21, 23, 25, 90, 90, 90), space_group_symbol="P 1")
scatterers = flex.xray_scatterer()
for j in range(1000):
    el = ["C", "N", "O", "S", "Fe"][j % 5]
    scatterers.append(xray.scatterer(label="%s%d" % (el, j), site=(random.random(), random.random(), random.random()),
                                     b=0.5 + random.random(), scattering_type=el))
xs = xray.structure(crystal_symmetry=symm, scatterers=scatterers)
xs.scattering_type_registry(table="it1992")
# Reflections of increasing d* up to 10,000.
ms = miller.build_set(crystal_symmetry=symm, anomalous_flag=False, d_min=1.0)
d = ms.d_spacings().data()
perm = flex.sort_permutation(d, reverse=True)
ms = ms.select(perm[:10000])
best = None
for _ in range(3):
    t0 = time.perf_counter()
    f = ms.structure_factors_from_scatterers(xray_structure=xs, algorithm="direct").f_calc()
    t = time.perf_counter() - t0
    best = t if best is None else min(best, t)
print("cctbx direct: %d atoms x %d reflections: %.3f s, %.1f ns per atom-reflection"
      % (xs.scatterers().size(), ms.size(), best, 1e9 * best / (xs.scatterers().size() * ms.size())))

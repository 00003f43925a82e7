# Neutron |F|^2 of reflections of the anisotropic structure bitio_aniso.cif (P 4/m m m, Bi
# and O with U_ij, Ti with Uiso), committed as literals in sablon_window_test.cpp. gemmi
# reads the CIF and gives the operators of the group and the scattering lengths
# (Neutron92, fm); the sum over the distinct images of every site, each with its own tensor
# R beta R^T, is numpy's. Also printed: the betas of the two tensors (the job-file form of
# the structure). Run with the Debian python3 (python3-gemmi, python3-numpy), optionally
# with z of Bi and an isotropic Biso of Bi in place of its tensor:
#   make_aniso_structure_factors.py bitio_aniso.cif [Z_BI [BISO_BI]]
import sys

import gemmi
import numpy as np

st = gemmi.read_small_structure(sys.argv[1])
z_bi = float(sys.argv[2]) if len(sys.argv) > 2 else None
b_bi = float(sys.argv[3]) if len(sys.argv) > 3 else None
ops = list(st.find_spacegroup().operations())
rc = st.cell.reciprocal()
astar = np.array([rc.a, rc.b, rc.c])
hkls = [(0, 0, 1), (0, 0, 2), (1, 0, 0), (1, 1, 0), (1, 1, 1), (1, 0, 5), (0, 0, 10), (2, 2, 6), (4, 0, 0),
        (0, 0, 15), (3, 1, 8), (2, 1, 11)]


def images(x, beta):
    seen = []
    for op in ops:
        R = np.array(op.rot) / op.DEN
        y = R @ x + np.array(op.tran) / op.DEN
        y = y - np.floor(y + 1e-6)
        if not any(np.allclose(y, z, atol=1e-4) for z, _ in seen):
            seen.append((y, None if beta is None else R @ beta @ R.T))
    return seen


sites = []
for s in st.sites:
    x = np.array([s.fract.x, s.fract.y, s.fract.z])
    beta = None
    if s.label == "Bi1" and z_bi is not None:
        x[2] = z_bi
    if s.aniso.nonzero() and not (s.label == "Bi1" and b_bi is not None):
        a = s.aniso
        U = np.array([[a.u11, a.u12, a.u13], [a.u12, a.u22, a.u23], [a.u13, a.u23, a.u33]])
        beta = 2 * np.pi ** 2 * np.outer(astar, astar) * U
        print("# %s betas: %s" % (s.label, " ".join("%.7g" % v for v in (beta[0, 0], beta[1, 1], beta[2, 2],
                                                                           beta[0, 1], beta[0, 2], beta[1, 2]))))
    biso = b_bi if (s.label == "Bi1" and b_bi is not None) else 8 * np.pi ** 2 * s.u_iso
    sites.append((s, images(x, beta), biso))
for h in hkls:
    h = np.array(h)
    s2 = 0.25 * st.cell.calculate_1_d2(h.tolist())
    F = 0j
    for s, imgs, biso in sites:
        b = s.element.neutron92.get_coefs()[0] / 10.0   # 10^-12 cm, the suite's unit
        for y, beta in imgs:
            T = np.exp(-h @ beta @ h) if beta is not None else np.exp(-biso * s2)
            F += s.occ * b * T * np.exp(2j * np.pi * h @ y)
    print("{%d, %d, %d, %.6f}," % (h[0], h[1], h[2], abs(F) ** 2))

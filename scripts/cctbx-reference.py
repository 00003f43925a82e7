#!/usr/bin/python3
# Reference intensity factors for the structure-factor tests of the run (run by hand with
# the system Python, where cctbx is installed; make test never runs it):
#
#   /usr/bin/python3 scripts/cctbx-reference.py > /tmp/table.txt
#
# Each structure below is the one of a control file in refine/run/tests/data. It is built
# in cctbx with the scattering data our program uses: the X-ray form-factor coefficients,
# the anomalous terms at Cu K-alpha (column 3) and the neutron scattering lengths are read
# from our own tables in lib/tables, and given to cctbx as custom Gaussians, fp, fdp and
# constant "Gaussians", so the comparison tests the structure factor and not the tables.
#
# Conventions met on the way:
# - our occupancy is site multiplicity / general multiplicity; cctbx wants the fraction of
#   the site that is filled, on the expanded cell: occ * order_z / site multiplicity;
# - our betas enter exp(-h' beta h'), cctbx takes u_star = beta / (2 pi^2) (adptbx);
# - our fc2 is K^2 <|F|^2>, the Friedel average (|F(h)|^2 + |F(-h)|^2) / 2 over the cell,
#   so both F(h) and F(-h) are computed in cctbx (an anomalous set) and averaged;
# - positions and cell constants go through 32-bit floats, as our model holds them.
#
# The output is the C++ table the test holds, one block per structure.

import os
import re
import struct
import sys

from cctbx import adptbx, crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import xray_scattering

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLES = os.path.join(ROOT, "lib", "tables")
CU_COLUMN = 3   # anomalous column of Cu K-alpha1 (1.54056 A)


def f32(x):
    return struct.unpack("f", struct.pack("f", float(x)))[0]


def floats(text):
    return [float(v.rstrip("f")) for v in re.findall(r"-?\d+(?:\.\d*)?(?:[eE][-+]?\d+)?f?", text)]


def table_rows(name, row):
    """The matches of the row pattern in one of our table sources in lib/tables."""
    with open(os.path.join(TABLES, name)) as f:
        return list(re.finditer(row, f.read()))


def read_xray():
    """Symbol (lower case, blank-stripped) -> (a[4], b[4], c, Z)."""
    row = r'\{"([^"]*)",\s*(\d+),\s*\{([^}]*)\},\s*\{([^}]*)\},\s*([-0-9.eEf+]+)\}'
    return {m.group(1).strip(): (floats(m.group(3)), floats(m.group(4)), floats(m.group(5))[0], int(m.group(2)))
            for m in table_rows("xray_form_factor_data.cpp", row)}


def read_anomalous():
    """Symbol (lower case) -> (fp[5], fpp[5])."""
    row = r'\{"([^"]*)",\s*\{([^}]*)\},\s*\{([^}]*)\}\}'
    return {m.group(1).strip(): (floats(m.group(2)), floats(m.group(3)))
            for m in table_rows("anomalous_scattering_data.cpp", row)}


def read_lengths():
    """Element symbol (upper case) -> bound coherent scattering length."""
    row = r'\{"([^"]*)",\s*"[^"]*",\s*(\d+),\s*([^{]*)\{[^}]*\},\s*\{[^}]*\},\s*([-0-9.eEf+]+),'
    return {m.group(1).strip(): floats(m.group(4))[0] for m in table_rows("element_table_data.cpp", row)}


XRAY, ANOMALOUS, LENGTHS = read_xray(), read_anomalous(), read_lengths()

# (label, element, x, y, z, Biso, our Occ, betas or None)
# The perovskite of the control files of both radiations.
PEROVSKITE = dict(symbol="P n m a", cell=(5.4423, 7.6401, 5.3796, 90, 90, 90),
                  atoms=[("Ca", "Ca", 0.0065, 0.25, 0.9935, 0.0, 0.5, (0.0030, 0.0015, 0.0032, 0.0, 0.0002, 0.0)),
                         ("Ti", "Ti", 0.0, 0.0, 0.5, 0.35, 0.5, None),
                         ("O1", "O", 0.5711, 0.25, 0.0086, 0.60, 0.5, None),
                         ("O2", "O", 0.2897, 0.0373, 0.7108, 0.62, 1.0, None)])

STRUCTURES = [
    dict(code="strf_rutile_xray", radiation="xray", symbol="P 42/m n m",
         cell=(4.5937, 4.5937, 2.9587, 90, 90, 90),
         atoms=[("Ti", "Ti", 0.0, 0.0, 0.0, 0.42, 0.125, None),
                ("O", "O", 0.3048, 0.3048, 0.0, 0.55, 0.25, None)]),
    dict(code="strf_perovskite_neutron", radiation="neutron", **PEROVSKITE),
    dict(code="strf_perovskite_xray", radiation="xray", **PEROVSKITE),
    dict(code="strf_trigonal_xray", radiation="xray", symbol="P 32 2 1",
         cell=(4.9134, 4.9134, 5.4052, 90, 90, 120),
         atoms=[("Si", "Si", 0.3800, 0.1100, 0.5800, 0.45, 1.0, None),
                ("O", "O", 0.2135, 0.3669, 0.8857, 0.0, 1.0, (0.0100, 0.0080, 0.0060, 0.0030, -0.0010, -0.0015))]),
    # Lattice centrings and a centre off the origin, by their Hall symbols (the settings
    # our space-group tables give "F d -3 m:1", "I 41/a m d" and "R 3 c").
    dict(code="strf_diamond_xray", radiation="xray", symbol="Hall: F 4d 2 3 -1d", d_min=0.55,
         cell=(5.4309, 5.4309, 5.4309, 90, 90, 90),
         atoms=[("Si", "Si", 0.0, 0.0, 0.0, 0.46, 0.0416667, None)]),
    dict(code="strf_anatase_xray", radiation="xray", symbol="Hall: -I 4bd 2",
         cell=(3.7845, 3.7845, 9.5143, 90, 90, 90),
         atoms=[("Ti", "Ti", 0.0, 0.75, 0.125, 0.39, 0.125, None),
                ("O", "O", 0.0, 0.25, 0.0833, 0.61, 0.25, None)]),
    dict(code="strf_rhombohedral_xray", radiation="xray", symbol='Hall: R 3 -2"c',
         cell=(5.1483, 5.1483, 13.8631, 90, 90, 120),
         atoms=[("Nb", "Nb", 0.0, 0.0, 0.0, 0.30, 0.333333, None),
                ("O", "O", 0.0492, 0.3446, 0.0647, 0.55, 1.0, None)]),
]

COUNT = 32   # reflections per structure


def build(s):
    cs = crystal.symmetry(unit_cell=tuple(f32(v) for v in s["cell"]), space_group_symbol=s["symbol"])
    sps = crystal.special_position_settings(cs, min_distance_sym_equiv=0.01)
    scatterers = flex.xray_scatterer()
    custom = {}
    for label, el, x, y, z, b, occ, betas in s["atoms"]:
        site = tuple(f32(v) for v in (x, y, z))
        sc = xray.scatterer(label=label, site=site, u=adptbx.b_as_u(f32(b)), occupancy=1.0, scattering_type=el)
        if betas is not None:
            # Our atom with betas carries its Biso as well; here it is zero.
            assert b == 0.0
            sc = xray.scatterer(label=label, site=site, u=adptbx.beta_as_u_star(tuple(f32(v) for v in betas)),
                                occupancy=1.0, scattering_type=el)
        if s["radiation"] == "xray":
            a, bb, c, _ = XRAY[el.lower()]
            custom[el] = xray_scattering.gaussian(a, bb, c)
            fp, fpp = ANOMALOUS[el.lower()]
            sc.fp, sc.fdp = fp[CU_COLUMN - 1], fpp[CU_COLUMN - 1]
        else:
            custom[el] = xray_scattering.gaussian(LENGTHS[el.upper()])
        scatterers.append(sc)
    xs = xray.structure(special_position_settings=sps, scatterers=scatterers)
    # Occupancies: ours are site / general multiplicity of a filled site.
    order = xs.space_group().order_z()
    for sc, (_, _, _, _, _, _, occ, _) in zip(xs.scatterers(), s["atoms"]):
        sc.occupancy = f32(occ) * order / sc.multiplicity()
    xs.scattering_type_registry(custom_dict=custom)
    return xs


def reflections(xs, count, d_min):
    """The first `count` reflections by d, one of each Friedel pair and Laue class,
    systematic absences left out."""
    ms = xs.build_miller_set(anomalous_flag=False, d_min=d_min)
    ms = ms.remove_systematic_absences()
    d = ms.d_spacings().data()
    order = sorted(range(ms.size()), key=lambda i: (-d[i], ms.indices()[i]))
    return [ms.indices()[i] for i in order[:count]]


def fc2(xs, hkls):
    both = flex.miller_index(list(hkls) + [tuple(-v for v in h) for h in hkls])
    ms = miller.set(xs.crystal_symmetry(), both, anomalous_flag=True)
    f = ms.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
    n = len(hkls)
    return [0.5 * (abs(f[i]) ** 2 + abs(f[n + i]) ** 2) for i in range(n)]


def main():
    out = sys.stdout
    out.write("// Made by scripts/cctbx-reference.py (cctbx, direct summation, our scattering data).\n")
    for s in STRUCTURES:
        xs = build(s)
        hkls = reflections(xs, COUNT, s.get("d_min", 0.8))
        values = fc2(xs, hkls)
        out.write('    {"%s",\n     {' % s["code"])
        items = ["{%d, %d, %d, %.9g}" % (h[0], h[1], h[2], v) for h, v in zip(hkls, values)]
        for k, item in enumerate(items):
            if k and k % 4 == 0:
                out.write("\n      ")
            elif k:
                out.write(" ")
            out.write(item + ("," if k + 1 < len(items) else ""))
        out.write("}},\n")


if __name__ == "__main__":
    main()

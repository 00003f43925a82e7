#!/usr/bin/env python3
"""Volume of the convex hull of the points of ConvexHull.NearlyCoplanarImagesGiveOneHull
(geometry_test.cpp), found apart from the incremental hull: every plane through three of
the points with all the others on one side is a face; the volume is the sum over the faces
of area * distance from the centroid / 3. Prints the number of faces and the volume.
"""
import itertools

POINTS = [-0.181141064, -1.4007417, -1.47944999, -0.115908682, -1.4007417, -1.47944999, -0.115908749, -1.40074182, 0.00029589, -0.181141183, -1.40074193, 1.47944999, -0.181141123, -1.40074182, 0.00029589, -0.115908816, -1.40074193, 1.47944999, -0.478191197, 1.40074193, -1.47944999, -0.412958801, 1.40074193, -1.47944999, -0.41295886, 1.40074182, 0.0, -0.478191316, 1.4007417, 1.47944999, -0.478191257, 1.40074182, 0.00029589, -0.41295892, 1.4007417, 1.47944999, 0.41295892, -1.4007417, -1.47944999, 0.478191316, -1.4007417, -1.47944999, 0.478191257, -1.40074182, 0.00029589, 0.412958801, -1.40074193, 1.47944999, 0.41295886, -1.40074182, 0.00029589, 0.478191197, -1.40074193, 1.47944999, 0.115908816, 1.40074193, -1.47944999, 0.181141183, 1.40074193, -1.47944999, 0.181141123, 1.40074182, 0.0, 0.115908682, 1.4007417, 1.47944999, 0.115908749, 1.40074182, 0.00029589, 0.181141064, 1.4007417, 1.47944999, 1.07229125, -1.40074182, 0.00029589, 1.00705898, -1.40074182, 0.00029589, 0.775241137, 1.40074182, 0.0, 0.71000874, 1.40074182, 0.00029589]


def sub(a, b): return (a[0] - b[0], a[1] - b[1], a[2] - b[2])
def cross(a, b): return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])
def dot(a, b): return sum(x * y for x, y in zip(a, b))


def area_2d(pts):
    pts = sorted(set(pts))
    if len(pts) < 3:
        return 0.0
    def turn(o, a, b): return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])
    lo, up = [], []
    for p in pts:
        while len(lo) >= 2 and turn(lo[-2], lo[-1], p) <= 0: lo.pop()
        lo.append(p)
    for p in reversed(pts):
        while len(up) >= 2 and turn(up[-2], up[-1], p) <= 0: up.pop()
        up.append(p)
    h = lo[:-1] + up[:-1]
    return abs(sum(h[i][0] * h[(i + 1) % len(h)][1] - h[(i + 1) % len(h)][0] * h[i][1] for i in range(len(h)))) / 2


def main():
    p = [tuple(POINTS[3 * i:3 * i + 3]) for i in range(len(POINTS) // 3)]
    c = tuple(sum(q[i] for q in p) / len(p) for i in range(3))
    planes = []
    for i, j, k in itertools.combinations(range(len(p)), 3):
        n = cross(sub(p[j], p[i]), sub(p[k], p[i]))
        length = dot(n, n) ** 0.5
        if length < 1e-9:
            continue
        n = tuple(x / length for x in n)
        d = dot(n, p[i])
        side = [dot(n, q) - d for q in p]
        if all(x >= -1e-6 for x in side):
            n, d = tuple(-x for x in n), -d
        elif not all(x <= 1e-6 for x in side):
            continue
        if not any(abs(dot(n, m) - 1) < 1e-6 and abs(d - e) < 1e-5 for m, e in planes):
            planes.append((n, d))
    volume = 0.0
    for n, d in planes:
        on = [q for q in p if abs(dot(n, q) - d) < 1e-5]
        a = (1, 0, 0) if abs(n[0]) < 0.9 else (0, 1, 0)
        u = cross(n, a)
        u = tuple(x / dot(u, u) ** 0.5 for x in u)
        w = cross(n, u)
        volume += area_2d([(round(dot(q, u), 7), round(dot(q, w), 7)) for q in on]) * (d - dot(n, c)) / 3
    print(len(planes), volume)


if __name__ == "__main__":
    main()

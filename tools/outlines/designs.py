"""The silhouettes. Each drawing function takes the artboard's width and
height and returns the outline's subpaths as lists of segments, in artboard
points with y downwards."""

import math
import random

from geometry import (Outline, arc, arc_between, fit_box, function_points, lerp,
                      mirrored, profile, smax, snap_centre, spline, stroke)

DESIGNS = {}


def design(id, width, height, bottom_up=False):
    def register(draw):
        DESIGNS[id] = (width, height, bottom_up, draw)
        return draw
    return register


def half_outline(W):
    """The right half of a symmetric outline: from the top centre along the top
    edge to the right edge, to be continued round to the bottom centre."""
    o = Outline()
    o.corner((W / 2, 0))
    o.line((W, 0))
    return o


def within(o, W):
    """Keeps a flank that swells at the artboard's edge inside it."""
    o.points = [(min(max(p[0], 0.0), W), p[1]) for p in o.points]
    return o


def symmetric(o, W, tolerance, smooth_bottom=True):
    within(o, W)
    half = o.segments(tolerance, end_tangent=(-1, 0) if smooth_bottom else None)
    return [mirrored(snap_centre(half, W), W)]


def band_outline(W):
    o = Outline()
    o.corner((0, 0))
    o.line((W, 0))
    return o


def closed(o, tolerance, W=None):
    if W is not None:
        within(o, W)
    return [o.segments(tolerance)]


def lock(o, root_r, root_l, tip, power=1.4, swell=0.0, sway=(0.0, 0.0), n=60):
    """A lock tapering from a root on the edge (right and left points) to a
    sharp tip: a strand of hair or a tongue of flame. The centre line runs from
    the root's middle to the tip, pushed sideways by sway[0]·sin(πt) (a bow)
    and sway[1]·sin(2πt) (an S); power above 1 draws the tip out thin, swell
    makes the lock fuller just below the root."""
    w0 = (root_r[0] - root_l[0]) / 2
    mid_x = (root_r[0] + root_l[0]) / 2

    def flank(root, sign):
        pts = []
        for i in range(n + 1):
            t = i / n
            x = (mid_x + (tip[0] - mid_x) * t + sway[0] * math.sin(math.pi * t)
                 + sway[1] * math.sin(2 * math.pi * t))
            w = w0 * (1 - t) ** power * (1 + swell * t)
            pts.append((x + sign * w, root[1] + (tip[1] - root[1]) * t))
        return pts

    o.add(flank(root_r, 1), corner_first=True, corner_last=True)
    o.add(list(reversed(flank(root_l, -1))), corner_first=True, corner_last=True)


def locks(o, valleys, tips, power, swell=0.0, sways=None):
    for i, tip in enumerate(tips):
        lock(o, valleys[i], valleys[i + 1], tip, power, swell, sways[i] if sways else (0, 0))

# ================================================================= ink


def drip(o, band, cx, bottom, s, r, ry=None, rho=14, taper=0.25, sway=0.0):
    """A drip from the band's edge: a fillet, a stream narrowing on its way
    down and a drop at the end whose lowest point is at bottom."""
    ry = ry or r
    yc = bottom - ry

    def side(sign):
        y0 = band(cx + sign * (s + rho))
        pts = [(cx + sign * (s + rho - rho * math.sin(a)), y0 + rho - rho * math.cos(a))
               for a in (math.pi / 2 * i / 24 for i in range(25))]
        top = y0 + rho
        n = max(8, int((yc - top) / 0.5))
        for i in range(1, n + 1):
            y = top + (yc - top) * i / n
            u = (y - top) / max(yc - top, 1e-6)
            stream = s * (1 - taper * math.sin(math.pi * u) - 0.15 * u)
            e = (y - yc) / ry
            bulb = r * math.sqrt(max(0.0, 1 - e * e))
            pts.append((cx + sway * u * u + sign * smax(stream, bulb, 0.9 * r), y))
        return pts

    right, left = side(1), side(-1)
    rx = right[-1][0] - cx - sway
    o.add(right)
    o.add(arc((cx + sway, yc), rx, ry, 0, math.pi, 64)[1:])
    o.add(list(reversed(left))[1:])
    return left[0][0]


def ink(W, H, band, drips, tolerance):
    o = band_outline(W)
    o.line((W, band(W)))
    x = W
    for d in sorted(drips, key=lambda d: -d['cx']):
        xr = d['cx'] + d['s'] + d.get('rho', 14)
        o.add(function_points(band, x, xr, 1.0))
        x = drip(o, band, **d)
    o.add(function_points(band, x, 0, 1.0))
    o.line((0, 0))
    return closed(o, tolerance)


def sags(base, items):
    """A band edge with rounded sags, drops about to form."""
    def f(x):
        y = base(x)
        for cx, depth, width in items:
            y += depth * math.exp(-((x - cx) / width) ** 4)
        return y
    return f


@design(6, 726.335, 233.139)
def midnight_drip(W, H):
    band = sags(lambda x: 50 + 7 * math.sin(x / 52 + 0.6) + 5 * math.sin(x / 23 + 2.1),
                [(196, 22, 22), (426, 18, 20), (706, 16, 16)])
    drips = [
        dict(cx=40, bottom=150, s=13, r=19),
        dict(cx=118, bottom=H, s=16, r=24),
        dict(cx=268, bottom=170, s=12, r=18),
        dict(cx=350, bottom=208, s=15, r=22),
        dict(cx=498, bottom=H - 6, s=14, r=21),
        dict(cx=578, bottom=128, s=12, r=17),
        dict(cx=648, bottom=190, s=14, r=20),
    ]
    return ink(W, H, band, drips, 0.8)


@design(41, 759.9, 245.412)
def slow_drip(W, H):
    band = sags(lambda x: 36 + 5 * math.sin(x / 70 + 1.3) + 3 * math.sin(x / 31),
                [(150, 16, 24), (470, 12, 20), (700, 14, 18)])
    drips = [
        dict(cx=72, bottom=204, s=11, r=17, ry=25, taper=0.35),
        dict(cx=268, bottom=H, s=12, r=19, ry=28, taper=0.4),
        dict(cx=392, bottom=156, s=10, r=16, ry=22, taper=0.3),
        dict(cx=566, bottom=H - 6, s=11, r=18, ry=27, taper=0.4),
    ]
    return ink(W, H, band, drips, 0.8)

# ================================================================= hair


@design(44, 193.957, 81)
def bowl_cut(W, H):
    o = half_outline(W)
    fringe = 0.58 * H
    # the sides fall straight over the ears and are cut level
    o.line((W, H - 8))
    o.add(spline([(W, H - 8), (W - 2.5, H - 1.5), (W - 9, H)]))
    o.add(spline([(W - 9, H), (W - 19, H - 0.5), (W - 25, H - 3), (W - 27, H - 10)]))
    o.add(spline([(W - 27, H - 10), (W - 27.5, fringe + 10), (W - 30, fringe + 2), (W - 37, fringe)]))
    # the fringe: cut straight across, the ends of the hair just showing
    x0, x1 = W - 37, W / 2
    count = 9
    step = (x0 - x1) / (count - 0.5)
    o.corner((x0, fringe))
    for i in range(count):
        a = x0 - i * step
        b = a - step
        depth = 2.2 + 0.5 * math.sin(i * 2.1)
        if i < count - 1:
            o.add(spline([(a, fringe), (a - step * 0.3, fringe + depth * 0.85),
                          ((a + b) / 2, fringe + depth), (b + step * 0.3, fringe + depth * 0.85),
                          (b, fringe)]), corner_last=True)
        else:
            o.add(spline([(a, fringe), (a - step * 0.3, fringe + depth * 0.85), (x1, fringe + depth)]))
    return symmetric(o, W, 0.15)


@design(73, 291, 81)
def bad_hair_day(W, H):
    o = half_outline(W)
    o.line((W, 10))
    # spikes in two layers: long ones rooted high, short ones between them
    # rooted lower, each pointing its own way
    valleys = [(W, 10), (277, 24), (264, 16), (251, 33), (238, 20), (225, 35), (212, 18),
               (199, 33), (186, 21), (173, 36), (160, 22)]
    tips = [(W - 2, 62), (276, 48), (268, 79), (243, 54), (236, 81), (214, 58), (202, 79),
            (189, 55), (176, 81), (163, 60)]
    sways = [(-1.5, 0), (1, 0), (2.5, 0), (-1.5, 0), (-2, 0), (1.5, 0), (-2, 0), (1.5, 0), (-1.5, 0), (1, 0)]
    locks(o, valleys, tips, 1.3, 0.15, sways)
    root = valleys[-1]
    o.add([(lerp(root, (W / 2, 77), t)[0] + (root[0] - W / 2) * ((1 - t) ** 1.3 * (1 + 0.15 * t) - (1 - t)),
            lerp(root, (W / 2, 77), t)[1]) for t in (i / 40 for i in range(41))],
          corner_first=True, corner_last=True)
    return symmetric(o, W, 0.15, smooth_bottom=False)


def clump(o, root_r, root_l, ends, bow=0.0):
    """A chunk of hair whose end was cut unevenly: ends alternate tips and
    notches, right to left; bow curves its sides."""
    first, last = ends[0], ends[-1]
    o.add(spline([root_r, (lerp(root_r, first, 0.5)[0] + bow, lerp(root_r, first, 0.5)[1]), first]),
          corner_first=True, corner_last=True)
    for a, b in zip(ends, ends[1:]):
        o.add(spline([a, lerp(a, b, 0.5), b], 8), corner_last=True)
    o.add(spline([last, (lerp(last, root_l, 0.5)[0] + bow, lerp(last, root_l, 0.5)[1]), root_l]),
          corner_last=True)


@design(74, 242, 81)
def bedhead(W, H):
    o = half_outline(W)
    o.line((W, 12))
    # thick clumps of uneven length, each with a chopped, split end
    clump(o, (W, 12), (216, 36), [(W - 3, 62), (232, 54), (224, 68)])
    clump(o, (216, 36), (190, 28), [(212, 81), (204, 70), (196, 76)])
    clump(o, (190, 28), (163, 40), [(184, 58), (176, 51), (167, 62)])
    clump(o, (163, 40), (138, 32), [(160, 76), (150, 66), (142, 72)])
    o.add(spline([(138, 32), (132, 48), (128, 62)]), corner_first=True, corner_last=True)
    o.add(spline([(128, 62), (124.5, 55), (W / 2, 56)], 8), corner_last=True)
    return symmetric(o, W, 0.15, smooth_bottom=False)


# ================================================================= fire


@design(56, 210.938, 90)
def hot_take(W, H):
    o = band_outline(W)
    o.line((W, 4))
    # a small lick each side of the flame
    lock(o, (W, 4), (178, 12), (197, 44), 1.6, 1.4, (-3, 3))
    # the flame sweeps down to the left and its tip rolls up into a curl
    curl = spline([(120, 62), (100, 76), (82, 82), (64, 80), (53, 70), (54, 59), (63, 54),
                   (71, 59)], 24)
    outer, inner = stroke(curl, profile([15, 12.5, 10, 8, 6, 4.5, 3, 0]))
    j = len(outer) // 8
    o.add(spline([(178, 12), (176, 24), (170, 38), (156, 54), (138, 66), outer[j]]),
          corner_first=True)
    o.add(outer[j + 1:], corner_last=True)
    o.add(list(reversed(inner[j + 1:])))
    o.add(spline([inner[j], (98, 48), (88, 36), (70, 24), (52, 18), (36, 12)]), corner_last=True)
    lock(o, (36, 12), (0, 4), (15, 42), 1.6, 1.4, (3, -3))
    o.line((0, 0))
    return closed(o, 0.15, W)


@design(75, 220, 104)
def spicy_mode(W, H):
    o = band_outline(W)
    o.line((W, 8))
    # tall tongues leaning every way, each flicking back at its tip
    valleys = [(W, 8), (193, 24), (160, 16), (128, 28), (94, 14), (60, 26), (26, 18), (0, 8)]
    tips = [(212, 58), (172, 100), (150, 66), (106, 104), (84, 74), (38, 96), (8, 56)]
    sways = [(-4, 3), (6, -7), (-5, 5), (7, -8), (-6, 6), (6, -7), (4, -3)]
    locks(o, valleys, tips, 1.6, 1.8, sways)
    o.line((0, 0))
    return closed(o, 0.15, W)


@design(76, 219, 87)
def campfire_gossip(W, H):
    o = band_outline(W)
    o.line((W, 0.55 * H))
    # a low row of small flames over a deep bed of embers, little ones
    # crackling up between the bigger ones
    rng = random.Random(76)
    xs, x, i = [W], W, 0
    while x > 0:
        x = max(x - (rng.uniform(17, 22) if i % 2 == 0 else rng.uniform(8, 10)), 0)
        xs.append(x)
        i += 1
    if xs[-2] < 8:
        del xs[-2]
    valleys = [(x, 0.55 * H if x in (0, W) else rng.uniform(0.56, 0.64) * H) for x in xs]
    tips, sways = [], []
    for i, (a, b) in enumerate(zip(xs, xs[1:])):
        big = a - b > 12
        depth = rng.uniform(0.86, 0.96) * H if big else rng.uniform(0.72, 0.78) * H
        tips.append(((a + b) / 2 + rng.uniform(-3, 3), depth))
        sways.append((rng.uniform(-2.5, 2.5), rng.uniform(-2, 2)))
    tallest = max(range(len(tips)), key=lambda i: tips[i][1])
    tips[tallest] = (tips[tallest][0], H)
    locks(o, valleys, tips, 1.6, 1.6, sways)
    o.line((0, 0))
    return closed(o, 0.12, W)


# ================================================================= moustaches


def moustache(W, H, keys, upper, lower, tolerance=0.25, notch=True):
    """A moustache from its right half: a brush stroke from the centre line
    out to the tip, held on the top edge near the centre. keys place the
    centre line, upper and lower its half widths above and below, all as
    fractions of the half width and the height."""
    centre = spline([(W / 2 + k[0] * W / 2, k[1] * H) for k in keys], 24)
    up, down = profile(upper), profile(lower)
    top, bottom = stroke(centre, lambda t: up(t) * H, lambda t: down(t) * H)
    pts = [(p[0], max(p[1], 0.0)) for p in top] + list(reversed(bottom))
    pts = fit_box(pts, W, H, keep_centre=True)
    o = Outline()
    o.corner((W / 2, 0))
    o.add(pts[:len(top)], corner_last=True)
    o.add(pts[len(top):])
    o.corners[-1] = notch
    return symmetric(o, W, tolerance, smooth_bottom=not notch)


@design(34, 266.836, 69)
def the_gentleman(W, H):
    return moustache(W, H,
                     [(0.0, 0.42), (0.25, 0.5), (0.55, 0.52), (0.8, 0.44), (1.0, 0.3)],
                     [0.42, 0.4, 0.3, 0.18, 0.08, 0.0],
                     [0.22, 0.44, 0.42, 0.3, 0.15, 0.0])


@design(77, 294, 100)
def handlebar_hero(W, H):
    return moustache(W, H,
                     [(0.0, 0.3), (0.18, 0.34), (0.4, 0.48), (0.62, 0.56), (0.78, 0.52),
                      (0.9, 0.38), (0.93, 0.22), (0.88, 0.12), (0.8, 0.14), (0.78, 0.24),
                      (0.83, 0.3)],
                     [0.3, 0.24, 0.15, 0.1, 0.08, 0.065, 0.05, 0.035, 0.02, 0.0],
                     [0.2, 0.28, 0.2, 0.12, 0.09, 0.07, 0.055, 0.04, 0.02, 0.0])


@design(78, 488, 138)
def your_majesty(W, H):
    return moustache(W, H,
                     [(0.0, 0.36), (0.2, 0.44), (0.42, 0.54), (0.62, 0.52), (0.78, 0.38),
                      (0.9, 0.2), (1.0, 0.03)],
                     [0.36, 0.36, 0.28, 0.18, 0.12, 0.07, 0.0],
                     [0.28, 0.46, 0.4, 0.28, 0.16, 0.08, 0.0], tolerance=0.3)

# ================================================================= bats


@design(33, 261, 87)
def night_shift(W, H):
    o = Outline()
    o.corner((W / 2, 0))
    # the head hangs from the top edge; the wings are raised, their tips
    # holding the top corners
    o.line((0.535 * W, 0))
    o.add(spline([(0.535 * W, 0), (0.54 * W, 0.14 * H), (0.555 * W, 0.26 * H), (0.585 * W, 0.34 * H)]),
          corner_last=True)
    o.add(spline([(0.585 * W, 0.34 * H), (0.68 * W, 0.3 * H), (0.8 * W, 0.2 * H), (0.91 * W, 0.1 * H),
                  (W, 0)]), corner_last=True)
    # the finger bones end in points; the skin between them sags upwards
    fingers = [(W, 0), (0.955 * W, 0.52 * H), (0.84 * W, 0.7 * H), (0.72 * W, 0.84 * H),
               (0.6 * W, 0.72 * H)]
    for a, b in zip(fingers, fingers[1:]):
        o.add(arc_between(a, b, 0.13 * math.dist(a, b)), corner_last=True)
    # the body, with its feet tucked together at the bottom
    o.add(spline([fingers[-1], (0.57 * W, 0.84 * H), (0.53 * W, 0.94 * H), (0.515 * W, H)]),
          corner_last=True)
    o.add(spline([(0.515 * W, H), (0.508 * W, 0.96 * H), (0.5 * W, 0.95 * H)], 8))
    return symmetric(o, W, 0.15)


@design(55, 192.969, 65)
def fang_club(W, H):
    o = half_outline(W)
    lip = lambda x: 0.22 * H + 0.12 * H * (1 - ((x - W / 2) / (W / 2)) ** 2)
    o.line((W, lip(W)))

    def tooth(x0, x1, depth):
        mid = (x0 + x1) / 2
        o.add(spline([(x0, lip(x0)), (x0 - 0.5, lip(x0) + depth * 0.7), (mid, lip(mid) + depth),
                      (x1 + 0.5, lip(x1) + depth * 0.7), (x1, lip(x1))]), corner_last=True)

    o.add(function_points(lip, W, 0.92 * W, 0.5))
    tooth(0.92 * W, 0.845 * W, 0.09 * H)
    tooth(0.845 * W, 0.77 * W, 0.12 * H)
    # the fang: broad at the gum, curving in to a needle point
    lock(o, (0.77 * W, lip(0.77 * W)), (0.65 * W, lip(0.65 * W)), (0.675 * W, H), 1.5, 0.5, (2, 0))
    tooth(0.65 * W, 0.575 * W, 0.2 * H)
    o.add(spline([(0.575 * W, lip(0.575 * W)), (0.572 * W, lip(0.57 * W) + 0.18 * H),
                  (0.54 * W, lip(0.54 * W) + 0.25 * H), (0.506 * W, lip(0.506 * W) + 0.18 * H),
                  (0.5 * W, lip(0.5 * W) + 0.02 * H)]), corner_last=True)
    return symmetric(o, W, 0.15, smooth_bottom=False)

# ================================================================= mountains
# Mountains hang like the rest: their foot is on the top edge, their summits
# point down. (The writer turns them bottom-up.)


def ridge(vertices, rng, roughness, levels):
    """A jagged ridge line: each slope broken by midpoint displacement."""
    pts = list(vertices)
    for _ in range(levels):
        out = [pts[0]]
        for a, b in zip(pts, pts[1:]):
            span = math.dist(a, b)
            m = lerp(a, b, 0.5 + rng.uniform(-0.12, 0.12))
            nx, ny = -(b[1] - a[1]) / span, (b[0] - a[0]) / span
            k = rng.uniform(-1, 1) * roughness * span
            out += [(m[0] + nx * k, m[1] + ny * k), b]
        pts = out
        roughness *= 0.6
    return pts


def slopes(pts, rng, bow):
    """Each straight slope bowed a little into a curve."""
    segs = []
    for a, b in zip(pts, pts[1:]):
        span = math.dist(a, b)
        nx, ny = -(b[1] - a[1]) / span, (b[0] - a[0]) / span
        k = rng.uniform(-bow, bow) * span
        c1 = lerp(a, b, 1 / 3)
        c2 = lerp(a, b, 2 / 3)
        segs.append(('C', a, (c1[0] + nx * k, c1[1] + ny * k), (c2[0] + nx * k, c2[1] + ny * k), b))
    return segs


def mountain_range(left, right, vertices, rng, roughness, levels, bow=0.05):
    """A range hanging from the top edge between x = left and x = right; its
    ridge runs right to left through vertices."""
    pts = ridge(vertices, rng, roughness, levels)
    segs = [('L', (left, 0), (right, 0)), ('L', (right, 0), pts[0])]
    segs += slopes(pts, rng, bow)
    segs.append(('L', pts[-1], (left, 0)))
    return segs


@design(21, 682, 134, bottom_up=True)
def base_camp(W, H):
    rng = random.Random(21)
    v = [(W, 0.32 * H), (0.93 * W, 0.58 * H), (0.87 * W, 0.44 * H), (0.74 * W, 0.88 * H),
         (0.64 * W, 0.56 * H), (0.58 * W, 0.66 * H), (0.52 * W, 0.5 * H), (0.41 * W, H),
         (0.31 * W, 0.6 * H), (0.25 * W, 0.72 * H), (0.19 * W, 0.5 * H), (0.12 * W, 0.78 * H),
         (0.05 * W, 0.46 * H), (0, 0.34 * H)]
    return [mountain_range(0, W, v, rng, 0.07, 2)]


@design(53, 743, 147, bottom_up=True)
def peak_season(W, H):
    rng = random.Random(53)
    v = [(W, 0.22 * H), (0.92 * W, 0.42 * H), (0.86 * W, 0.34 * H), (0.67 * W, 0.94 * H),
         (0.5 * W, 0.46 * H), (0.33 * W, H), (0.15 * W, 0.38 * H), (0.08 * W, 0.46 * H),
         (0, 0.2 * H)]
    return [mountain_range(0, W, v, rng, 0.05, 2, bow=0.04)]


@design(54, 627.924, 129, bottom_up=True)
def thin_air(W, H):
    rng = random.Random(54)
    far = [(0.62 * W, 0.3 * H), (0.55 * W, 0.7 * H), (0.5 * W, 0.45 * H), (0.4 * W, H),
           (0.33 * W, 0.5 * H), (0.26 * W, 0.86 * H), (0.18 * W, 0.42 * H), (0.1 * W, 0.74 * H),
           (0.04 * W, 0.36 * H), (0, 0.28 * H)]
    near = [(W, 0.3 * H), (0.94 * W, 0.66 * H), (0.88 * W, 0.4 * H), (0.8 * W, 0.96 * H),
            (0.73 * W, 0.5 * H), (0.66 * W, 0.82 * H), (0.58 * W, 0.44 * H), (0.5 * W, 0.58 * H),
            (0.42 * W, 0.3 * H)]
    return [mountain_range(0, 0.62 * W, far, rng, 0.07, 2),
            mountain_range(0.42 * W, W, near, rng, 0.07, 2)]

# ================================================================= waves


def wave(W, H, profile_of_x, tolerance, step=0.25):
    o = band_outline(W)
    o.line((W, profile_of_x(W)))
    o.add(function_points(profile_of_x, W, 0, step))
    o.line((0, 0))
    return closed(o, tolerance)


@design(32, 169.758, 46.426)
def low_tide(W, H):
    # rolling swells, their fronts a little steeper than their backs
    k = 2 * math.pi * 2.2 / W
    f = lambda x: 0.73 * H + 0.27 * H * math.sin(k * x + 0.9 + 0.5 * math.sin(k * x + 0.9))
    return wave(W, H, f, 0.1)


@design(45, 169.736, 46.3941)
def ripple_effect(W, H):
    k = 2 * math.pi * 6 / W

    def f(x):
        spread = 0.45 + 0.55 * math.cos(math.pi * (x - W / 2) / W)
        return 0.86 * H + 0.13 * H * math.cos(k * (x - W / 2)) * spread
    return wave(W, H, f, 0.12)


@design(46, 169.782, 52.5682)
def big_kahuna(W, H):
    def f(x):
        u = (x - 0.42 * W) / W
        s = 0.16 if u < 0 else 0.3
        return 0.24 * H + 0.76 * H * math.exp(-(u / s) ** 2)
    return wave(W, H, f, 0.1)


@design(47, 169.739, 45.8192)
def surfs_up(W, H):
    # drawn as a wave standing on the water with y upwards, which hung from
    # the top edge is the same drawing: water along the top, the crest
    # curling over below it
    base = 0.26 * H
    centre = spline([(0.6 * W, 0.1 * H), (0.57 * W, 0.5 * H), (0.48 * W, 0.8 * H),
                     (0.36 * W, 0.93 * H), (0.24 * W, 0.88 * H), (0.16 * W, 0.7 * H),
                     (0.18 * W, 0.52 * H), (0.26 * W, 0.44 * H), (0.33 * W, 0.5 * H),
                     (0.33 * W, 0.6 * H)], 24)
    width = profile([0.1 * W, 0.08 * W, 0.065 * W, 0.05 * W, 0.038 * W, 0.026 * W, 0.014 * W, 0])
    back, face = stroke(centre, width)
    if back[0][0] < face[0][0]:
        back, face = face, back
    # the back of the wave rises in one long sweep from the water
    j = int(len(back) * 0.2)
    sweep = spline([(W, base), (0.86 * W, base + 0.04 * H), (0.74 * W, base + 0.16 * H), back[j]])
    k = next(i for i, p in enumerate(face) if p[1] > base + 0.1 * H)
    fall = spline([face[k], (face[k][0] - 0.05 * W, base + 0.02 * H), (face[k][0] - 0.1 * W, base)])
    o = band_outline(W)
    o.line((W, base))
    o.add(sweep)
    o.add(back[j:], corner_last=True)
    o.add(list(reversed(face[k:])), corner_last=True)
    o.add(fall[1:])
    o.add(function_points(lambda x: base, fall[-1][0], 0, 2.0))
    o.line((0, 0))
    lowest = max(p[1] for p in o.points)
    o.points = [(p[0], p[1] * H / lowest) for p in o.points]
    return closed(o, 0.08)


@design(48, 169.733, 40.0862)
def choppy_waters(W, H):
    # busy little waves, each one's front steeper than its back, no two alike
    k = 2 * math.pi * 6.5 / W

    def f(x):
        phase = k * x + 0.4 + 0.7 * math.sin(k * x + 0.4)
        size = 0.72 + 0.28 * math.sin(2 * math.pi * 1.7 * x / W + 0.5) * math.cos(2 * math.pi * 2.9 * x / W)
        return 0.62 * H + 0.37 * H * size * math.sin(phase)
    return wave(W, H, f, 0.06, 0.15)


@design(49, 169.763, 52.5771)
def smooth_sailing(W, H):
    k = 2 * math.pi * 1.5 / W
    f = lambda x: 0.72 * H + 0.28 * H * math.sin(k * x + 0.3)
    return wave(W, H, f, 0.1)


@design(50, 169.879, 46.2417)
def seashell(W, H):
    o = half_outline(W)
    base = lambda x: 0.5 * H - 0.16 * H * ((x - W / 2) / (W / 2)) ** 2
    o.line((W, base(W)))
    # round scallops, the middle one largest, like the rim of a shell
    edges = [W, 0.82 * W, 0.63 * W]
    for a, b in zip(edges, edges[1:]):
        mid, half = (a + b) / 2, (a - b) / 2
        depth = (H - base(mid)) * (1 - 0.35 * ((mid - W / 2) / (W / 2)) ** 2)
        pts = [(mid + half * math.cos(t), base(mid) + depth * math.sin(t) ** 0.8) for t in
               (math.pi * i / 60 for i in range(61))]
        pts[0], pts[-1] = (a, base(a)), (b, base(b))
        o.add(pts, corner_first=True, corner_last=True)
    half = edges[-1] - W / 2
    o.add([(W / 2 + half * math.cos(t), base(W / 2) + (H - base(W / 2)) * math.sin(t) ** 0.8)
           for t in (math.pi / 2 * i / 30 for i in range(31))], corner_first=True)
    return symmetric(o, W, 0.1)


@design(51, 169.753, 63.4056)
def wave_goodbye(W, H):
    def f(x):
        u = x / W
        small = 0.3 * H + 0.1 * H * math.sin(2 * math.pi * u * 3.2 + 0.4)
        dip = 0.62 * H * math.exp(-((u - 0.4) / 0.12) ** 2)
        return small + dip
    return wave(W, H, f, 0.1)


@design(52, 169.782, 58.2451)
def making_waves(W, H):
    # three bold waves bouncing along, full and round
    base = 0.3 * H
    e = 0.06
    top = math.sqrt(1 + e * e) - e

    def f(x):
        s = abs(math.sin(3 * math.pi * x / W))
        return base + (H - base) * ((math.sqrt(s * s + e * e) - e) / top) ** 0.6
    return wave(W, H, f, 0.1)



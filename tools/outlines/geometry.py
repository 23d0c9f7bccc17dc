"""Geometry for drawing the silhouettes: dense outlines built from splines,
strokes and profiles, then fitted with cubic Béziers."""

import math

# ---------------------------------------------------------------- vectors

def add(a, b):
    return (a[0] + b[0], a[1] + b[1])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def mul(a, s):
    return (a[0] * s, a[1] * s)


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1]


def dist(a, b):
    return math.hypot(a[0] - b[0], a[1] - b[1])


def unit(a):
    n = math.hypot(a[0], a[1])
    return (a[0] / n, a[1] / n) if n > 1e-12 else (0.0, 0.0)


def lerp(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)


def smax(a, b, k):
    """Maximum with a rounded join of about k."""
    h = max(k - abs(a - b), 0.0) / k
    return max(a, b) + h * h * k / 4


def smoothstep(e0, e1, x):
    t = min(max((x - e0) / (e1 - e0), 0.0), 1.0)
    return t * t * (3 - 2 * t)

# ---------------------------------------------------------------- dense curves

def spline(keys, n=32):
    """Centripetal Catmull-Rom through the key points: no cusps or loops
    between keys, however unevenly they are spaced."""
    if len(keys) == 2:
        return [lerp(keys[0], keys[1], i / n) for i in range(n + 1)]
    pts = [sub(mul(keys[0], 2), keys[1])] + list(keys) + [sub(mul(keys[-1], 2), keys[-2])]
    out = []
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]
        t0 = 0.0
        t1 = t0 + max(dist(p0, p1), 1e-6) ** 0.5
        t2 = t1 + max(dist(p1, p2), 1e-6) ** 0.5
        t3 = t2 + max(dist(p2, p3), 1e-6) ** 0.5
        for j in range(n):
            t = t1 + (t2 - t1) * j / n
            a1 = add(mul(p0, (t1 - t) / (t1 - t0)), mul(p1, (t - t0) / (t1 - t0)))
            a2 = add(mul(p1, (t2 - t) / (t2 - t1)), mul(p2, (t - t1) / (t2 - t1)))
            a3 = add(mul(p2, (t3 - t) / (t3 - t2)), mul(p3, (t - t2) / (t3 - t2)))
            b1 = add(mul(a1, (t2 - t) / (t2 - t0)), mul(a2, (t - t0) / (t2 - t0)))
            b2 = add(mul(a2, (t3 - t) / (t3 - t1)), mul(a3, (t - t1) / (t3 - t1)))
            out.append(add(mul(b1, (t2 - t) / (t2 - t1)), mul(b2, (t - t1) / (t2 - t1))))
    out.append(keys[-1])
    return out


def resample(pts, step):
    """The polyline again, its points evenly spaced along its length."""
    lengths = [0.0]
    for a, b in zip(pts, pts[1:]):
        lengths.append(lengths[-1] + dist(a, b))
    total = lengths[-1]
    count = max(2, int(math.ceil(total / step)))
    out = []
    j = 0
    for i in range(count + 1):
        s = total * i / count
        while j < len(pts) - 2 and lengths[j + 1] < s:
            j += 1
        span = lengths[j + 1] - lengths[j]
        out.append(lerp(pts[j], pts[j + 1], (s - lengths[j]) / span if span > 0 else 0))
    return out


def stroke(center, width, other_width=None, step=0.5):
    """The two sides of a brush stroke along a dense centre line, its half
    width given as a function of the fraction of the length (other_width, when
    given, for the second side). The first side lies counter-clockwise of the
    direction of travel on screen: greater x for a stroke going down, above
    for one going right. Both sides run from the start to the end."""
    other_width = other_width or width
    c = resample(center, step)
    first, second = [], []
    for i, p in enumerate(c):
        d = unit(sub(c[min(i + 1, len(c) - 1)], c[max(i - 1, 0)]))
        normal = (d[1], -d[0])
        t = i / (len(c) - 1)
        first.append(add(p, mul(normal, width(t))))
        second.append(add(p, mul(normal, -other_width(t))))
    return first, second


def arc(center, rx, ry, a0, a1, n=48):
    return [(center[0] + rx * math.cos(a0 + (a1 - a0) * i / n),
             center[1] + ry * math.sin(a0 + (a1 - a0) * i / n)) for i in range(n + 1)]


def function_points(f, x0, x1, step=0.5):
    n = max(2, int(abs(x1 - x0) / step))
    return [(x0 + (x1 - x0) * i / n, f(x0 + (x1 - x0) * i / n)) for i in range(n + 1)]

# ---------------------------------------------------------------- outline

class Outline:
    """A dense closed outline: points, some of them corners. Runs between
    corners are fitted with cubic Béziers; a run of two points is a line."""

    def __init__(self):
        self.points = []
        self.corners = []

    def add(self, pts, corner_first=False, corner_last=False):
        for i, p in enumerate(pts):
            corner = (i == 0 and corner_first) or (i == len(pts) - 1 and corner_last)
            if self.points and dist(self.points[-1], p) < 1e-7:
                self.corners[-1] = self.corners[-1] or corner
                continue
            self.points.append(p)
            self.corners.append(corner)
        return self

    def corner(self, p):
        return self.add([p], True, True)

    def line(self, p):
        """A straight line from the last point, corners at both ends."""
        self.corners[-1] = True
        return self.corner(p)

    def segments(self, tolerance, end_tangent=None):
        """Béziers along the outline, which runs open from its first point to
        its last. end_tangent, when given, is the direction of travel at the
        last point (a smooth joint with the mirrored half)."""
        cuts = [i for i, c in enumerate(self.corners) if c]
        if not cuts or cuts[0] != 0:
            cuts = [0] + cuts
        if cuts[-1] != len(self.points) - 1:
            cuts.append(len(self.points) - 1)
        out = []
        for a, b in zip(cuts, cuts[1:]):
            run = self.points[a:b + 1]
            if len(run) == 2:
                out.append(('L', run[0], run[1]))
                continue
            t1 = None
            if b == len(self.points) - 1 and end_tangent is not None and not self.corners[b]:
                t1 = mul(unit(end_tangent), -1)
            out.extend(fit(run, tolerance, t1=t1))
        return out

# ---------------------------------------------------------------- Bézier fitting

def bezier(b, t):
    mt = 1 - t
    return (mt ** 3 * b[0][0] + 3 * mt * mt * t * b[1][0] + 3 * mt * t * t * b[2][0] + t ** 3 * b[3][0],
            mt ** 3 * b[0][1] + 3 * mt * mt * t * b[1][1] + 3 * mt * t * t * b[2][1] + t ** 3 * b[3][1])


def _chord(pts):
    u = [0.0]
    for a, b in zip(pts, pts[1:]):
        u.append(u[-1] + dist(a, b))
    return [x / u[-1] for x in u]


def _generate(pts, u, t0, t1):
    p0, p3 = pts[0], pts[-1]
    c00 = c01 = c11 = x0 = x1 = 0.0
    for p, t in zip(pts, u):
        mt = 1 - t
        a0 = mul(t0, 3 * mt * mt * t)
        a1 = mul(t1, 3 * mt * t * t)
        c00 += dot(a0, a0)
        c01 += dot(a0, a1)
        c11 += dot(a1, a1)
        base = bezier((p0, p0, p3, p3), t)
        tmp = sub(p, base)
        x0 += dot(a0, tmp)
        x1 += dot(a1, tmp)
    det = c00 * c11 - c01 * c01
    chord = dist(p0, p3)
    if abs(det) > 1e-12:
        al = (x0 * c11 - x1 * c01) / det
        ar = (c00 * x1 - c01 * x0) / det
    else:
        al = ar = chord / 3
    if al < 1e-6 * chord or ar < 1e-6 * chord or al > 3 * chord or ar > 3 * chord:
        al = ar = chord / 3
    return (p0, add(p0, mul(t0, al)), add(p3, mul(t1, ar)), p3)


def _max_error(pts, b, u):
    worst, index = 0.0, len(pts) // 2
    for i, (p, t) in enumerate(zip(pts, u)):
        d = dist(bezier(b, t), p)
        if d > worst:
            worst, index = d, i
    return worst, index


def _newton(b, p, t):
    d1 = [mul(sub(b[i + 1], b[i]), 3) for i in range(3)]
    d2 = [mul(sub(d1[i + 1], d1[i]), 2) for i in range(2)]
    q = bezier(b, t)
    mt = 1 - t
    q1 = add(add(mul(d1[0], mt * mt), mul(d1[1], 2 * mt * t)), mul(d1[2], t * t))
    q2 = add(mul(d2[0], mt), mul(d2[1], t))
    num = dot(sub(q, p), q1)
    den = dot(q1, q1) + dot(sub(q, p), q2)
    return t - num / den if abs(den) > 1e-12 else t


def _fit(pts, t0, t1, tolerance, depth=0):
    if len(pts) == 2:
        d = dist(pts[0], pts[1]) / 3
        return [('C', pts[0], add(pts[0], mul(t0, d)), add(pts[1], mul(t1, d)), pts[1])]
    u = _chord(pts)
    b = _generate(pts, u, t0, t1)
    err, split = _max_error(pts, b, u)
    if err < tolerance:
        return [('C',) + b]
    if err < tolerance * 6:
        for _ in range(12):
            u = [min(max(_newton(b, p, t), 0.0), 1.0) for p, t in zip(pts, u)]
            b = _generate(pts, u, t0, t1)
            err, split = _max_error(pts, b, u)
            if err < tolerance:
                return [('C',) + b]
    split = min(max(split, 1), len(pts) - 2)
    tc = unit(sub(pts[split - 1], pts[split + 1]))
    return (_fit(pts[:split + 1], t0, tc, tolerance, depth + 1)
            + _fit(pts[split:], mul(tc, -1), t1, tolerance, depth + 1))


def fit(pts, tolerance, t0=None, t1=None):
    k = min(3, len(pts) - 1)
    if t0 is None:
        t0 = unit(sub(pts[k], pts[0]))
    if t1 is None:
        t1 = unit(sub(pts[-1 - k], pts[-1]))
    return _fit(pts, t0, t1, tolerance)

# ---------------------------------------------------------------- whole outlines

def reverse_segments(segments):
    out = []
    for s in reversed(segments):
        if s[0] == 'L':
            out.append(('L', s[2], s[1]))
        else:
            out.append(('C', s[4], s[3], s[2], s[1]))
    return out


def map_segments(segments, f):
    return [(s[0],) + tuple(f(p) for p in s[1:]) for s in segments]


def mirrored(half, width):
    """A symmetric outline from its right half, which runs from the top centre
    round to the bottom centre."""
    back = map_segments(reverse_segments(half), lambda p: (width - p[0], p[1]))
    return half + back


def snap_centre(segments, width):
    """Puts the ends of a half exactly on the centre line."""
    first, last = segments[0], segments[-1]
    segments[0] = first[:1] + ((width / 2, first[1][1]),) + first[2:]
    segments[-1] = last[:-1] + ((width / 2, last[-1][1]),)
    return segments


def profile(values):
    """A smooth function on [0, 1] through values spaced evenly along it
    (Catmull-Rom), for width profiles."""
    n = len(values) - 1

    def f(t):
        x = min(max(t, 0.0), 1.0) * n
        i = min(int(x), n - 1)
        u = x - i
        p0 = values[max(i - 1, 0)]
        p1, p2 = values[i], values[i + 1]
        p3 = values[min(i + 2, n)]
        return 0.5 * ((2 * p1) + (-p0 + p2) * u + (2 * p0 - 5 * p1 + 4 * p2 - p3) * u * u
                      + (-p0 + 3 * p1 - 3 * p2 + p3) * u * u * u)
    return f


def arc_between(a, b, sag, n=40):
    """Circular arc from a to b bulging sag to the left of the chord a→b on
    screen (upwards for a chord running right to left)."""
    chord = dist(a, b)
    m = lerp(a, b, 0.5)
    normal = unit((-(b[1] - a[1]), b[0] - a[0]))
    if abs(sag) < 1e-9:
        return [lerp(a, b, i / n) for i in range(n + 1)]
    r = (chord * chord / 4 + sag * sag) / (2 * sag)
    c = add(m, mul(normal, sag - r))
    a0 = math.atan2(a[1] - c[1], a[0] - c[0])
    a1 = math.atan2(b[1] - c[1], b[0] - c[0])
    if sag > 0:
        while a1 > a0:
            a1 -= 2 * math.pi
    else:
        while a1 < a0:
            a1 += 2 * math.pi
    rr = abs(r)
    return [(c[0] + rr * math.cos(a0 + (a1 - a0) * i / n), c[1] + rr * math.sin(a0 + (a1 - a0) * i / n))
            for i in range(n + 1)]


def fit_box(points, width, height, keep_centre=False):
    """Scales a dense outline hanging from y = 0 to span [0, width] (or, for a
    right half, out from the centre line to width) and reach down to height."""
    ys = max(p[1] for p in points)
    if keep_centre:
        xs = max(p[0] for p in points)
        sx = (width / 2) / (xs - width / 2)
        return [(width / 2 + (p[0] - width / 2) * sx, p[1] * height / ys) for p in points]
    x0 = min(p[0] for p in points)
    x1 = max(p[0] for p in points)
    return [((p[0] - x0) * width / (x1 - x0), p[1] * height / ys) for p in points]

#!/usr/bin/env python3
"""Draws the vector silhouettes and writes them to src/artwork/outlines/.

Every outline hangs from its artboard's top edge (y = 0, y downwards) and
spans the artboard's width. Shapes are drawn as dense outlines (splines,
brush strokes, profiles) and then fitted with cubic Béziers; symmetric
subjects are drawn as their right half and mirrored, so they are exactly
symmetric. The mountain outlines are written with y measured upwards from the
artboard's bottom edge, the convention their reader expects.

    tools/outlines/generate-outlines.py [OUTPUT_DIR]
"""

import os
import sys

sys.dont_write_bytecode = True  # keeps the source tree clean

from designs import DESIGNS  # noqa: E402

# ================================================================= writing


def fmt(v):
    s = f"{v:.3f}".rstrip('0').rstrip('.')
    return '0' if s in ('-0', '') else s


def render(id):
    W, H, bottom_up, draw = DESIGNS[id]
    subpaths = draw(W, H)
    flip = (lambda p: (p[0], H - p[1])) if bottom_up else (lambda p: p)
    lines = [f"artboard {W:.10g} {H:.10g}"]
    for segs in subpaths:
        start = flip(segs[0][1])
        lines.append(f"M {fmt(start[0])} {fmt(start[1])}")
        for s in segs:
            pts = [flip(p) for p in s[2:]]
            lines.append(s[0] + ''.join(f" {fmt(p[0])} {fmt(p[1])}" for p in pts))
        lines.append("Z")
    return '\n'.join(lines) + '\n', sum(len(s) for s in subpaths)


def main():
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, 'src', 'artwork', 'outlines')
    os.makedirs(out, exist_ok=True)
    for id in sorted(DESIGNS):
        text, count = render(id)
        with open(os.path.join(out, f'outline-{id}.path'), 'w') as f:
            f.write(text)
        print(f'outline-{id}.path: {count} segments')


if __name__ == '__main__':
    main()

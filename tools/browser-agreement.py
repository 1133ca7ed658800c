#!/usr/bin/env python3
"""How often plovera-convert's picture of a real VRML file agrees with a VRML browser's.

Draws every .wrl/.wrl.gz under the given folders twice at 200x150, with plovera-convert and with
view3dscene (apt-get install view3dscene), and compares where things stand: the foreground of a
picture is every pixel away from the colour most common on its border, and a file agrees when the
two foregrounds overlap by at least half (intersection over union >= 0.5). Files in which
view3dscene draws nothing do not count. Prints one line a file (foreground sizes and overlap) and
the share that agrees.

    tools/browser-agreement.py [--time SECONDS] build/app/plovera-convert FOLDER...

view3dscene's picture is taken at --time (0 by default). At 0 its scene has sent no event yet: a
TimeSensor that runs from the start has not moved anything. The first frame a viewer sees has sent
them, and plovera-convert draws that state; a small time (0.001) compares with it.

Real files come with Debian's documentation packages, for example:
    apt-get download whitedune-docs castle-game-engine-doc && dpkg-deb -x whitedune-docs_*.deb files
"""
import collections
import os
import subprocess
import sys
import tempfile
import zlib
import struct

SIZE = (200, 150)


def pixels(path):
    data = open(path, 'rb').read()
    pos, idat = 8, b''
    while pos < len(data):
        length = struct.unpack('>I', data[pos:pos + 4])[0]
        kind, chunk = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', chunk[:10])
        elif kind == b'IDAT':
            idat += chunk
    if depth != 8 or colour not in (2, 6):
        raise ValueError('not an 8-bit RGB(A) PNG')
    bpp = 3 if colour == 2 else 4
    raw, stride = zlib.decompress(idat), width * bpp + 1
    rows, previous = [], bytearray(width * bpp)
    for y in range(height):
        kind, line = raw[y * stride], bytearray(raw[y * stride + 1:(y + 1) * stride])
        for i in range(len(line)):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        previous = line
    return rows


def foreground(path):
    rows = pixels(path)
    height, width = len(rows), len(rows[0])
    border = rows[0] + rows[-1] + [r[0] for r in rows] + [r[-1] for r in rows]
    background = collections.Counter(border).most_common(1)[0][0]
    return {(x, y) for y in range(height) for x in range(width)
            if sum(abs(a - b) for a, b in zip(rows[y][x], background)) > 40}


def main():
    args = sys.argv[1:]
    time = '0'
    if args[:1] == ['--time'] and len(args) > 1:
        time, args = args[1], args[2:]
    if len(args) < 2:
        sys.exit(__doc__)
    converter, folders = os.path.abspath(args[0]), args[1:]
    files = sorted(os.path.join(root, name) for folder in folders for root, _, names in os.walk(folder)
                   for name in names if name.endswith(('.wrl', '.wrl.gz')))
    agree = counted = 0
    with tempfile.TemporaryDirectory() as work:
        ours, theirs = os.path.join(work, 'ours.png'), os.path.join(work, 'theirs.png')
        for f in files:
            for p in (ours, theirs):
                if os.path.exists(p):
                    os.remove(p)
            folder = os.path.dirname(f)
            size = '%dx%d' % SIZE
            try:
                subprocess.run([converter, f, ours, '--size', size], cwd=folder, capture_output=True, timeout=120)
                subprocess.run(['xvfb-run', '-a', 'view3dscene', f, '--screenshot', time, theirs, '--geometry', size],
                               cwd=folder, capture_output=True, timeout=120)
            except subprocess.TimeoutExpired:
                pass
            if not os.path.exists(theirs):
                continue
            theirs_fg = foreground(theirs)
            if not theirs_fg:
                continue
            ours_fg = foreground(ours) if os.path.exists(ours) else set()
            overlap = len(ours_fg & theirs_fg) / len(ours_fg | theirs_fg)
            counted += 1
            agree += overlap >= 0.5
            print('%.3f\t%d\t%d\t%s' % (overlap, len(ours_fg), len(theirs_fg), f), flush=True)
    if counted:
        print('%d of %d agree (%.0f %%)' % (agree, counted, 100.0 * agree / counted))


if __name__ == '__main__':
    main()

"""Pictures for the virtual-machine test: PNG and PPM files read into RGB rows, and the
comparison of a screen dump with a frame shown integer-scaled and centred on it."""

import struct
import zlib


class Picture:
    """RGB, 8 bits a channel, rows top to bottom."""

    def __init__(self, width, height, rgb):
        if len(rgb) != width * height * 3:
            raise ValueError(f"{width}x{height} picture with {len(rgb)} bytes")
        self.width, self.height, self.rgb = width, height, bytes(rgb)

    def row(self, y):
        return self.rgb[y * self.width * 3:(y + 1) * self.width * 3]

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])


def read_ppm(path):
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at) + 1
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise ValueError(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    at += 1
    return Picture(width, height, data[at:at + width * height * 3])


def _unfilter(raw, width, height, bpp, row_bytes):
    rows, prior = [], bytearray(row_bytes)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + row_bytes])
        at += 1 + row_bytes
        for i in range(row_bytes):
            left = line[i - bpp] if i >= bpp else 0
            up = prior[i]
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                corner = prior[i - bpp] if i >= bpp else 0
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
            elif kind != 0:
                raise ValueError(f"PNG filter {kind}")
        rows.append(bytes(line))
        prior = line
    return rows


def read_png(path):
    """8-bit grey, RGB, RGBA and palette PNGs (palettes also at 1, 2 and 4 bits)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG file")
    at, idat, palette = 8, bytearray(), None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, color, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
    if interlace:
        raise ValueError(f"{path}: interlaced PNG")
    channels = {0: 1, 2: 3, 3: 1, 6: 4}[color]
    if depth != 8 and color != 3:
        raise ValueError(f"{path}: {depth}-bit PNG of colour type {color}")
    row_bytes = (width * channels * depth + 7) // 8
    rows = _unfilter(zlib.decompress(bytes(idat)), width, height, max(1, channels * depth // 8), row_bytes)
    out = bytearray()
    for line in rows:
        if color == 2:
            out += line
        elif color == 6:
            for x in range(width):
                out += line[x * 4:x * 4 + 3]
        elif color == 0:
            for v in line:
                out += bytes((v, v, v))
        else:
            per_byte = 8 // depth
            for x in range(width):
                index = (line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1)
                out += palette[index * 3:index * 3 + 3]
    return Picture(width, height, out)


def write_ppm(picture, path):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (picture.width, picture.height))
        f.write(picture.rgb)


class Placement:
    """Where a frame of frame_w x frame_h shows on an output of out_w x out_h: the
    largest integer scale that fits, centred."""

    def __init__(self, out_w, out_h, frame_w, frame_h):
        self.scale = max(1, min(out_w // frame_w, out_h // frame_h))
        self.out_w, self.out_h = out_w, out_h
        self.frame_w, self.frame_h = frame_w, frame_h
        self.x0 = (out_w - frame_w * self.scale) // 2
        self.y0 = (out_h - frame_h * self.scale) // 2

    def output_point(self, x, y):
        """The output pixel at the middle of frame pixel (x, y)."""
        return self.x0 + x * self.scale + self.scale // 2, self.y0 + y * self.scale + self.scale // 2


def shown(frame, placement):
    """The output picture the frame makes: scaled, centred, black around."""
    s = placement.scale
    black_row = bytes(placement.out_w * 3)
    left = bytes(placement.x0 * 3)
    right = bytes((placement.out_w - placement.x0 - frame.width * s) * 3)
    rows = [black_row] * placement.y0
    for y in range(frame.height):
        line = frame.row(y)
        if s > 1:
            line = b"".join(line[i:i + 3] * s for i in range(0, len(line), 3))
        rows += [left + line + right] * s
    rows += [black_row] * (placement.out_h - len(rows))
    return Picture(placement.out_w, placement.out_h, b"".join(rows))


POINTER_W, POINTER_H = 12, 16


ANYWHERE = "anywhere"


def differences(dump, expected, pointer=None, placement=None):
    """Pixels where dump and expected differ, outside the pointer's rectangle (frame
    position `pointer`, its hot spot at the top-left, or ANYWHERE: where the pointer
    has not been placed yet, all differences within one pointer-sized rectangle are the
    pointer); [] when they match."""
    if (dump.width, dump.height) != (expected.width, expected.height):
        return [f"the screen is {dump.width}x{dump.height}, not {expected.width}x{expected.height}"]
    mask = None
    if pointer not in (None, ANYWHERE) and placement is not None:
        px = placement.x0 + pointer[0] * placement.scale
        py = placement.y0 + pointer[1] * placement.scale
        mask = (px, py, px + POINTER_W * placement.scale, py + POINTER_H * placement.scale)
    found = []
    box = None  # the differences' bounding box, for ANYWHERE
    limit_w = POINTER_W * (placement.scale if placement else 1)
    limit_h = POINTER_H * (placement.scale if placement else 1)
    for y in range(dump.height):
        a, b = dump.row(y), expected.row(y)
        if a == b:
            continue
        for x in range(dump.width):
            if a[x * 3:x * 3 + 3] == b[x * 3:x * 3 + 3]:
                continue
            if mask and mask[0] <= x < mask[2] and mask[1] <= y < mask[3]:
                continue
            found.append((x, y, tuple(a[x * 3:x * 3 + 3]), tuple(b[x * 3:x * 3 + 3])))
            if pointer == ANYWHERE:
                box = (min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)) if box else (x, y, x, y)
                if box[2] - box[0] >= limit_w or box[3] - box[1] >= limit_h:
                    return found
            elif len(found) >= 1000:
                return found
    if found and pointer == ANYWHERE:
        return []
    return found


def describe(found):
    if not found:
        return "the same"
    if isinstance(found[0], str):
        return found[0]
    x, y, got, want = found[0]
    count = f"{len(found)}" if len(found) < 1000 else "1000 or more"
    return f"{count} pixels differ, the first at ({x}, {y}): {got}, not {want}"

"""Pictures for the virtual-machine test: PNG and PPM files read into RGB rows
(through Pillow), and the comparison of a screen dump with a frame shown
integer-scaled and centred on it."""

from PIL import Image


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


def _read(path, kind):
    try:
        with Image.open(path) as image:
            if image.format != kind:
                raise ValueError(f"{path}: a {image.format} file, not {kind}")
            rgb = image.convert("RGB")
            return Picture(rgb.width, rgb.height, rgb.tobytes())
    except OSError as e:  # Pillow's "cannot identify image file" and the like
        raise ValueError(f"{path}: {e}") from e


def read_ppm(path):
    """A binary PPM (qemu's screen dumps)."""
    return _read(path, "PPM")


def read_png(path):
    """A PNG of any colour type (the memory driver's pictures)."""
    return _read(path, "PNG")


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

#!/usr/bin/env python3
"""The limits table of `make bench`: the kit's work in every mode and size as ratios
of one run, against the physical limit of the same work (memset/memcpy of the same
bytes) and against a peer library where one exists.

    limits_table.py PEERS_JSON [--vnc FILE] [--vm FILE]

reads the median rates of bevel-bench-peers' "limits|WORK|COLOURS|WxH" groups and
prints the table in Markdown, each cell "bevel / limit, bevel / peer", with the goal
met or missed a row; the spread of the runs (the largest coefficient of variation of
a case) says how far a figure can be trusted on a shared machine.

The rows of the drivers' own figures come from measurements too: the console's present
from this run's conversion, its mode switch from the VM test's last run (--vm: the
KEY=VALUE file tests/vm/vm_test.py leaves in the build tree, with when and at which
commit), the vnc driver's bytes and time a press from bevel-measure-vnc (--vnc: its
MEASURE_SUMMARY file of this run). Where a file is missing the row says "not measured"
and why.
"""
import argparse
import collections
import json
import os
import subprocess
import sys

SIZES = ["640x480", "1920x1080", "3840x2160"]
MODES = ["2", "16", "256", "32768"]
# work -> (least ratio to the limit, least ratio to the peer or None, how the limit is made)
GOALS = collections.OrderedDict([
    ("whole-screen fill", (0.9, 1.0, "memset of the frame")),
    ("100x100 fill", (0.9, 1.0, "memset of its 100 rows")),
    ("40-glyph string", (0.9, None, "memset of its 14 rows of 320 pixels")),
    # The painter alone, below the text layer: it has to be faster than memset of the
    # string's rows for the whole string, with the text layer's steps, to reach 0.9 x.
    ("40-glyph string's painting", (1.0, None, "memset of the string's 14 rows of 320 pixels")),
    ("80x30 text region", (0.9, None, "memset of its 420 rows of 640 pixels")),
    ("window redraw", (0.8, None, "memset of the frame")),
    ("present sdl window surface", (0.8, None, "memcpy of the 32-bit picture")),
    ("present console XRGB8888", (0.8, None, "memcpy of the 32-bit picture")),
    ("present web RGBA", (0.8, None, "memcpy of the 32-bit picture")),
])
# Where a goal cannot be met, why (printed under the table when the row misses).
REASONS = {
    "40-glyph string": "a string is the painter plus about 12 ns (the kit's entry, GrTextXY, strlen, the "
                       "choice of loop: perf, 256 colours, 640 x 480, the painter's loop 75 %); the painter "
                       "paints straight from the string's codes at 0.9-1.2 x memset of the same rows, so the "
                       "cells where memset is fastest (the rows' place in the frame) and the 16-bit ones, two "
                       "blends and two stores a row of eight cells, stay under 0.9",
    "40-glyph string's painting": "a bit shuffle (64 glyph bits to a 64-pixel mask) and a blend before each "
                                  "64-byte store, and a share of the glyphs' loads, inserts and permutes: about "
                                  "2.6 vector operations a store where memset has none, so the painter is bound "
                                  "by the vector units (taken apart: the stores alone 19-20 ns, with the blend 21, "
                                  "with the bit shuffle 24-25, with the glyphs' gathering 37-39 ns, memset 47-48); "
                                  "in the 16-bit frame two stores a mask, every one across two cache lines at this "
                                  "string's place",
    "80x30 text region": "the painter of the region's runs of glyph pointers is 85-97 % of it (a build with "
                         "the text layer's row work taken out reaches 0.71-0.75 x at 640 x 480 and 0.83-0.93 x "
                         "at the larger sizes), and alone runs at about 0.83-0.88 x memset of the region's rows "
                         "in the byte modes; at 640 x 480 the region's rows are the frame's whole rows and the "
                         "limit is one memset of 269 kB, done with the string store that writes whole cache "
                         "lines without reading them in, where the painter's ordinary stores read each line "
                         "from L2 first",
    "present sdl window surface": "each changed row converted as it is found, from its first changed block of "
                                  "256 bytes (rows changed from the start 16 at a time as one long row); in 32768 "
                                  "colours the row read once for both the picture and the frame's copy; where the "
                                  "frame, its copy and the picture outgrow the last-level cache (3840 x 2160) the "
                                  "copy written at every change costs what the conversion's stores do",
    "present console XRGB8888": "16 colours: four byte shuffles and eight unpack steps for 16 pixels (SSSE3's "
                                "16-byte vectors); 32768 colours: by arithmetic, about 12 vector operations for "
                                "8 pixels (16 with AVX-512's clone); 256 colours without AVX-512 VBMI: a table "
                                "look-up a pixel; where memory decides (3840 x 2160) every mode reaches the limit",
    "present web RGBA": "the console's conversions, into the RGBA byte order (see its row)",
    "portable present": "16 colours: 16 pixels a step by 8-byte look-ups of pixel pairs, bound by "
                        "plain x86-64's 16-byte stores, where AVX-512 VBMI (the 256-colour byte planes, taken "
                        "for 2 and 16 colours too) stores 64 bytes a step (against SSSE3 it is 0.66-0.67 x; "
                        "64-bit arm takes NEON's tbl); 256 colours: a look-up a pixel "
                        "(eight a word read, four a store) where AVX-512 VBMI looks up 64 pixels' bytes of "
                        "each of the four planes in two permutes, 4-5 x faster; no portable loop of look-ups "
                        "comes within 1.5 x of that, and NEON's 64-byte table look-up (tbl of four "
                        "registers) takes 16 of them for 16 pixels, which on the Cortex-A cores of the arm "
                        "boards is not expected to beat the scalar loop (not measured: qemu only here)",
    "window redraw": "every row of the screen is painted once, a band of equal rows at a time (the first "
                     "row of a band painted, then copied to the others in whole aligned 64-byte blocks); "
                     "where the frame outgrows the 1 MB L2 (1920 x 1080 and up) the copy's stores read each "
                     "line in before writing it, where the limit's memset writes lines without reading them; "
                     "at 640 x 480 10-16 % is the title's glyphs (a proportional font, through the "
                     "general glyph painter) and the seven band calls some 30-40 ns each",
    "whole-screen fill": "in the 2-, 16- and 256-colour modes bevel's fill is the very memset call of the "
                         "limit, so their spread around 1 is the noise of the machine; a miss inside that "
                         "spread is noise too",
    "100x100 fill": "a miss inside the spread the byte modes' whole-screen fills show is the noise of the machine",
    "portable fill": "the portable loop's stores read each cache line in before writing it; x86's string "
                     "store does not",
    "portable text": "x86's bit shuffle turns a row of eight glyph bytes into a 64-pixel mask in one "
                     "instruction; the portable loop's shuffle, test and select take three",
}


def load(path):
    """name -> median items/s; name -> the runs' coefficient of variation (stddev / mean)."""
    data = json.load(open(path))
    rates, mean, stddev = {}, {}, {}
    for b in data["benchmarks"]:
        name = b.get("run_name", b["name"])
        if not name.startswith("limits|") or b.get("error_occurred"):
            continue
        which = b.get("aggregate_name", "median" if b.get("run_type") != "aggregate" else "")
        if which == "median" and "items_per_second" in b:
            rates[name] = b["items_per_second"]
        elif which == "mean":
            mean[name] = b["real_time"]
        elif which == "stddev":
            stddev[name] = b["real_time"]
    spread = {n: stddev[n] / mean[n] for n in mean if n in stddev and mean[n] > 0}
    return data["context"], rates, spread


def key_values(path):
    """KEY=VALUE lines of a file; None when there is no such file."""
    if not path or not os.path.isfile(path):
        return None
    pairs = {}
    for line in open(path):
        if "=" in line:
            k, v = line.rstrip("\n").split("=", 1)
            pairs[k] = v
    return pairs


def tree_commit():
    """The commit of the tree this table runs from, as the VM test names its own."""
    here = os.path.dirname(os.path.abspath(__file__))
    try:
        return subprocess.run(["git", "-C", here, "describe", "--always", "--dirty"], capture_output=True,
                              text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return ""


def console_row(cells, vm_path, vm_why):
    """The console driver: a whole frame's present (its conversion into the scan-out
    buffer, this run) at each size, and the mode switches of the VM test."""
    present = []
    for size in SIZES:
        rate = cells.get(("present console XRGB8888", "256", size), {}).get("bevel console conversion")
        w, h = (int(v) for v in size.split("x"))
        present.append(f"present {w * h / rate * 1e3:.2f} ms" if rate else "present not measured")
    figures = key_values(vm_path)
    verdict = ""
    if figures is None:
        switch = "mode switch not measured: " + (vm_why or f"no figures of the VM test in {vm_path or '(none named)'}")
    else:
        program = [float(t) for t in figures.get("switch_ms", "").split(",") if t]
        driver = [float(t) for t in figures.get("driver_ms", "").split(",") if t]
        modes = figures.get("modes", "").replace("x", " × ").split(",")
        commit, now = figures.get("commit", "?"), tree_commit()
        age = "" if not now or commit == now else f"; this tree is at {now}"
        switch = ("mode switch to " + ", ".join(f"{m}: {t:.1f} ms" for m, t in zip(modes, program)) +
                  " (asked to first picture, the program's count" +
                  (f"; the driver's: {', '.join(f'{t:.1f}' for t in driver)} ms" if driver else "") +
                  f"), VM test of {figures.get('when', '?')}, {figures.get('guest', '?')}, commit {commit}{age}")
        counted = driver or program
        if counted:
            ok = max(counted) < 50
            verdict = f"switch < 50 ms ({'driver' if driver else 'program'}'s count): {'met' if ok else 'MISSED'}"
    present[0] = present[0] + "; " + switch
    return "| console driver: present, mode switch | 256 | " + " | ".join(present) + f" | {verdict} |"


def vnc_row(vnc_path):
    figures = key_values(vnc_path)
    if figures is None:
        why = "bevel-measure-vnc was not built (the vnc driver needs libvncserver)" if not vnc_path else \
            "bevel-measure-vnc left no figures (see its lines above)"
        return f"| vnc driver: bytes and time a press | 256 | not measured: {why} | | | |"
    press, frame = float(figures["bytes_press"]), float(figures["bytes_frame"])
    median, worst = float(figures["press_median_ms"]), float(figures["press_worst_ms"])
    text = (f"{press:,.0f} bytes a press, {press / frame:.3f} × the whole frame ({frame:,.0f}); press to its last "
            f"rectangle median {median:.2f} ms, worst {worst:.2f} ms of {figures.get('presses_changed', '?')} "
            f"(the whole frame {float(figures['whole_frame_ms']):.2f} ms); this run, raw encoding on loopback")
    return (f"| vnc driver: bytes and time a press | 256 | {text} | | | every press < 5 ms: "
            f"{'met' if worst < 5 else 'MISSED'} |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("peers")
    parser.add_argument("--vnc", default=None, help="bevel-measure-vnc's MEASURE_SUMMARY file of this run")
    parser.add_argument("--vm", default=None, help="the VM test's mode-switches.txt")
    parser.add_argument("--vm-why", default=None, help="why the VM test left no figures")
    args = parser.parse_args()
    context, rates, spread = load(args.peers)
    cells = collections.defaultdict(dict)  # (work, mode, size) -> who -> rate
    for name, rate in rates.items():
        group, who = name.split("/", 1)
        _, work, mode, size = group.split("|")
        cells[(work, mode, size)][who] = rate

    print(f"## Every mode and size against the limit ({context['date'][:10]})\n")
    print(f"{context.get('host_name', '')}, {context['num_cpus']} CPUs at {context['mhz_per_cpu']} MHz, "
          f"load {', '.join(f'{x:.1f}' for x in context.get('load_avg', []))}. Each cell: bevel's rate "
          "divided by the limit's (memset/memcpy of the same bytes at the same place), then by the "
          "peer's; medians of the runs, all in one process.\n")
    print("| work | colours | " + " | ".join(s.replace("x", " × ") for s in SIZES) + " | goal |")
    print("|---|---|" + "---|" * len(SIZES) + "---|")
    missed, noisy = [], 0.0
    for work, (limit_goal, peer_goal, how) in GOALS.items():
        for mode in MODES:
            texts, ok_all, seen = [], True, False
            for size in SIZES:
                entries = cells.get((work, mode, size), {})
                bevel = next((r for w, r in entries.items() if w.startswith("bevel")), None)
                limit = next((r for w, r in entries.items() if w.startswith("limit")), None)
                peers = [(w[5:], r) for w, r in entries.items() if w.startswith("peer ")]
                for w in entries:
                    key = f"limits|{work}|{mode}|{size}/{w}"
                    noisy = max(noisy, spread.get(key, 0.0))
                if bevel is None or limit is None:
                    texts.append("—")
                    continue
                seen = True
                part = [f"{bevel / limit:.2f}"]
                ok = bevel / limit >= limit_goal
                for w, r in peers:
                    short = w.split(" ")[0].replace("_fill", "").replace("SDL_ConvertSurface", "SDL_Convert")
                    part.append(f"{bevel / r:.3g} {short}")
                    if peer_goal is not None and bevel / r < peer_goal:
                        ok = False
                if not ok:
                    ok_all = False
                    missed.append((work, mode, size))
                texts.append(("" if ok else "**") + ", ".join(part) + ("" if ok else "**"))
            if not seen:
                continue
            goal = f"≥ {limit_goal:g} × limit" + (f", ≥ {peer_goal:g} × peer" if peer_goal else "")
            print(f"| {work} | {mode} | " + " | ".join(texts) + f" | {goal}: {'met' if ok_all else 'MISSED'} |")

    # The film: a press's frame in milliseconds, the first frame against a PNG.
    press = cells.get(("film a press", "256", "640x480"), {}).get("bevel film, a button's change")
    first = cells.get(("film first frame", "256", "640x480"), {})
    film_first = first.get("bevel film, whole first frame")
    png = first.get("limit PNG of the same picture")
    if press:
        ms = 1e3 / press
        print(f"| film, a button press's frame | 256 | {ms:.3f} ms | | | ≤ 1 ms: {'met' if ms <= 1 else 'MISSED'} |")
    if film_first and png:
        ratio = png / film_first
        print(f"| film, whole first frame / PNG of it | 256 | {ratio:.2f} × ({1e3 / film_first:.2f} ms, "
              f"PNG {1e3 / png:.2f} ms) | | | ≤ 2 ×: {'met' if ratio <= 2 else 'MISSED'} |")
    # The portable loops against the x86 path, where the two differ: 16-bit fills, the
    # 16- and 256-colour present, and the glyph painter of a 40-glyph string in both pixel sizes.
    for work, mode, label in (("portable fill", "32768", "whole-screen fill"),
                              ("portable present", "16", "present, conversion"),
                              ("portable present", "256", "present, conversion"),
                              ("portable text", "256", "40-glyph string's painting"),
                              ("portable text", "32768", "40-glyph string's painting")):
        portable = []
        for size in SIZES:
            entries = cells.get((work, mode, size), {})
            a, b = entries.get("bevel portable loops"), entries.get("limit this machine's fastest path")
            portable.append(f"{a / b:.2f}" if a and b else "—")
            if a and b and a / b < 1 / 1.5:
                missed.append((work, mode, size))
        if any(p != "—" for p in portable):
            ok = not any(w == work and m == mode for w, m, _ in missed)
            print(f"| {label}, portable loop / x86 path | {mode} | " + " | ".join(portable) +
                  f" | ≥ 0.67 (within 1.5 ×): {'met' if ok else 'MISSED'} |")
        # The same loop at 16-byte vectors, the width of arm's NEON, for the record: a
        # machine of 128-bit vectors has no wider path to be held to.
        narrow = []
        for size in SIZES:
            entries = cells.get((work, mode, size), {})
            a, b = entries.get("bevel portable loops, 16-byte vectors"), entries.get("limit this machine's fastest path")
            narrow.append(f"{a / b:.2f}" if a and b else "—")
        if any(p != "—" for p in narrow):
            print(f"| {label}, portable loop at 16-byte vectors (arm's NEON width) / x86 path | {mode} | " +
                  " | ".join(narrow) + " | no goal: shown for the arm boards |")
    print(console_row(cells, args.vm, args.vm_why))
    print(vnc_row(args.vnc))

    print("\nThe limits: " + "; ".join(f"{w}: {h}" for w, (_, _, h) in GOALS.items()) + ".")
    print(f"Spread of the runs: coefficient of variation up to {noisy * 100:.0f} % (the noisiest case).")
    works = sorted({w for w, _, _ in missed})
    for w in works:
        cells_missed = [(m, s) for ww, m, s in missed if ww == w]
        if len(cells_missed) == len(MODES) * len(SIZES):
            where = "every mode and size"
        else:
            where = ", ".join(f"{m} colours {s}" for m, s in cells_missed)
        print(f"\n- **{w}** missed at {where}" + (f": {REASONS[w]}." if w in REASONS else "."))


if __name__ == "__main__":
    main()

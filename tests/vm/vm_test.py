#!/usr/bin/env python3
"""The programs on a bare console, in a virtual machine.

Boots a small Debian guest of the host's release (tests/vm/guest_image.py) under qemu with a virtio GPU,
a virtio tablet, mouse and keyboard, and the build tree shared read-only. In the guest
it runs bevel-demo and bevel-colors on the console driver and on the default choice,
drives them from outside through QMP input events, and compares qemu's screen dumps
pixel for pixel with the memory driver's pictures of the same input, run on the host.
It checks their exit statuses; VT switches with and without udevd (the devices then
read through evdev); a guest whose only card is card1; no input devices, then a
keyboard plugged in; every ending signal and a SIGKILL followed by a run that heals
tty1, each leaving tty1 showing text and taking keys; a run started as a service
(standard input /dev/null) while a shell reads tty1; a tty1 held by a live program,
which a run naming it (vt=1) leaves alone, and heals once that program is killed; a run
naming tty2, after which tty1 shows again; a touchpad (made through uinput) without
udevd; graphics modes switched in place, timed; the display resized, unplugged and
plugged back while the demo runs (through qemu's VNC server, as a resized window).
BEVEL_VM_KERNEL boots the guest on another kernel (tests/vm/guest_image.py). It runs
SDL's own full-screen path once, and
prints the figures of bevel-demo on both (time to the first picture, resident memory,
threads) and the mode switches' times.

    vm_test.py --build BUILD_DIR --source SOURCE_DIR --work WORK_DIR

With --arch arm64 the guest is an arm64 one (qemu's "virt" board, its virtio GPU on PCI,
TCG) running an arm64 cross build with the console driver (CONSOLE=ON scripts/cross
build arm64), and the memory driver's pictures come from the host's own tree
(--reference-build); it runs every step but those of the mode-switch program (signals,
modes), of SDL and of the uinput touchpad.

Status 0: all passed; 1: a check failed; 77: qemu is not installed (skipped).
"""

import argparse
import os
import pathlib
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))

import guest_image  # noqa: E402
import machine as vm  # noqa: E402
from pictures import ANYWHERE, Placement, describe, differences, read_png, read_ppm, shown  # noqa: E402

FRAME = (640, 480)
PACE = 0.04  # seconds between input batches: virtio-input drops a batch when its queue is full


class Failure(Exception):
    pass


def say(message):
    print(f"vm test: {message}", flush=True)


# --- input scripts -----------------------------------------------------------------

def read_script(path):
    events = []
    for line in open(path):
        words = line.split("#", 1)[0].split()
        if words:
            events.append(words)
    return events


def write_script(path, events):
    with open(path, "w") as f:
        for words in events:
            f.write(" ".join(words) + "\n")


NAMED_KEYS = {
    "esc": "esc", "escape": "esc", "enter": "ret", "return": "ret", "space": "spc", "tab": "tab",
    "backspace": "backspace", "up": "up", "down": "down", "left": "left", "right": "right",
    "home": "home", "end": "end", "pgup": "pgup", "pgdn": "pgdn", "insert": "insert", "delete": "delete",
    **{f"f{n}": f"f{n}" for n in range(1, 13)},
}
PLAIN = {"-": "minus", "=": "equal", "[": "bracket_left", "]": "bracket_right", ";": "semicolon",
         "'": "apostrophe", "`": "grave_accent", "\\": "backslash", ",": "comma", ".": "dot",
         "/": "slash", " ": "spc"}
SHIFTED = {"!": "1", "@": "2", "#": "3", "$": "4", "%": "5", "^": "6", "&": "7", "*": "8", "(": "9",
           ")": "0", "_": "minus", "+": "equal", "{": "bracket_left", "}": "bracket_right",
           ":": "semicolon", '"': "apostrophe", "~": "grave_accent", "|": "backslash", "<": "comma",
           ">": "dot", "?": "slash"}
CODES = {8: "backspace", 9: "tab", 13: "ret", 27: "esc"}


def key_strokes(word):
    """The qcodes of a key of an input script (a US keyboard): (shift?, qcode)."""
    if word in NAMED_KEYS:
        return False, NAMED_KEYS[word]
    if word == "hash":
        word = "#"
    if len(word) > 1 and word.isdigit():
        code = int(word)
        if code in CODES:
            return False, CODES[code]
        word = chr(code)
    if len(word) != 1:
        raise Failure(f"the test cannot type the key '{word}'")
    c = word
    if c.islower() or c.isdigit():
        return False, c
    if c.isupper():
        return True, c.lower()
    if c in PLAIN:
        return False, PLAIN[c]
    if c in SHIFTED:
        return True, SHIFTED[c]
    raise Failure(f"the test cannot type the key '{word}'")


def key_events(qcode, down):
    return {"type": "key", "data": {"down": down, "key": {"type": "qcode", "data": qcode}}}


class Pointer:
    """Sends the events of an input script to the guest, through the tablet (absolute
    positions scaled to 0..32767 over the output) or the relative mouse, and keeps the
    pointer's frame position for the comparisons."""

    def __init__(self, machine, placement, device):
        self.machine, self.placement, self.device = machine, placement, device
        self.x, self.y = FRAME[0] // 2, FRAME[1] // 2  # where the kit puts the pointer first

    def _send(self, events):
        self.machine.send_events(events)
        time.sleep(PACE)

    def move(self, x, y):
        x = min(max(x, 0), self.placement.frame_w - 1)
        y = min(max(y, 0), self.placement.frame_h - 1)
        if self.device == "tablet":
            ox, oy = self.placement.output_point(x, y)
            ax = (2 * ox + 1) * 32768 // (2 * self.placement.out_w)
            ay = (2 * oy + 1) * 32768 // (2 * self.placement.out_h)
            self._send([{"type": "abs", "data": {"axis": "x", "value": ax}},
                                  {"type": "abs", "data": {"axis": "y", "value": ay}}])
        else:
            s = self.placement.scale
            dx, dy = (x - self.x) * s, (y - self.y) * s
            if dx or dy:
                self._send([{"type": "rel", "data": {"axis": "x", "value": dx}},
                                     {"type": "rel", "data": {"axis": "y", "value": dy}}])
        self.x, self.y = x, y

    def home(self):
        """The relative mouse's pointer into the top-left corner, where it is known."""
        if self.device == "mouse":
            self._send([{"type": "rel", "data": {"axis": "x", "value": -4000}},
                                 {"type": "rel", "data": {"axis": "y", "value": -4000}}])
            self.x = self.y = 0

    def button(self, name, down):
        self._send([{"type": "btn", "data": {"down": down, "button": name}}])

    def key(self, word):
        shift, qcode = key_strokes(word)
        if shift:
            self._send([key_events("shift", True)])
        self._send([key_events(qcode, True)])
        self._send([key_events(qcode, False)])
        if shift:
            self._send([key_events("shift", False)])

    def replay(self, events):
        for words in events:
            verb = words[0]
            if verb == "move":
                self.move(int(words[1]), int(words[2]))
            elif verb in ("press", "release"):
                self.move(int(words[1]), int(words[2]))
                self.button(words[3] if len(words) > 3 else "left", verb == "press")
            elif verb == "key":
                self.key(words[1])
            elif verb == "wait":
                time.sleep(int(words[1]) / 1000)
            else:
                raise Failure(f"cannot replay '{' '.join(words)}'")


# --- the test ------------------------------------------------------------------------

class Test:
    def __init__(self, args):
        self.build = pathlib.Path(args.build).resolve()
        self.source = pathlib.Path(args.source).resolve()
        self.work = pathlib.Path(args.work).resolve()
        self.bin, self.data = self.build / "bin", self.build / "data"
        self.arch = args.arch
        # The memory driver's pictures are taken on the host, by a tree it can run.
        reference = pathlib.Path(args.reference_build or args.build).resolve()
        self.reference_bin, self.reference_data = reference / "bin", reference / "data"
        self.machine = None
        self.figures = {}
        self.figures_printed = False
        self.tablet_id = "tablet"
        self.references = {}
        self.modes = pathlib.Path(args.modes).resolve() if args.modes else None
        self.touchpad_program = pathlib.Path(args.touchpad).resolve() if args.touchpad else None
        self.figures_modes = []
        self.step_seconds = {}

    # The memory driver's pictures, on the host.
    def reference(self, program, name, events, want_status, args=()):
        script = self.work / f"{name}.script"
        write_script(script, events)
        shot = self.work / f"{name}.memory.png"
        env = dict(os.environ, BEVEL_DRIVER="memory 640x480x256", BEVEL_INPUT=str(script), BEVEL_SHOT=str(shot))
        path = program if os.path.isabs(program) else str(self.reference_bin / program)
        result = subprocess.run([path, *args], cwd=self.reference_data, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
        if result.returncode != want_status:
            raise Failure(f"{program} on the memory driver ({name}) ended with status {result.returncode}, "
                          f"not {want_status}: {result.stdout.strip()}")
        self.references[name] = read_png(shot)
        return self.references[name]

    def make_references(self):
        demo = read_script(self.source / "data/demo.script")
        presses = [i for i, words in enumerate(demo) if words[0] == "press"]
        if len(presses) != 15:
            raise Failure(f"data/demo.script has {len(presses)} presses, not 15")
        # Up to the move before the last press, and from there on.
        self.demo_first, self.demo_rest = demo[:presses[-1] - 1], demo[presses[-1] - 1:]
        self.reference("bevel-demo", "demo-start", [], 2)
        self.reference("bevel-demo", "demo-14", self.demo_first, 2)
        self.reference("bevel-demo", "demo-all", demo, 0)
        # bevel-colors: its colour selector and window keys (as in its memory test), and
        # the last Esc that ends it.
        keys = "c q q w a Q z x esc m q q a a esc s r esc esc".split()
        self.colors_first = [["key", k] for k in keys[:-1]]
        self.colors_rest = [["key", keys[-1]]]
        self.reference("bevel-colors", "colors-start", [], 2)
        self.reference("bevel-colors", "colors-keys", self.colors_first, 2)
        # The mode-switch program's picture after each switch (the last key ends it).
        self.mode_references = []
        for stage in range(4 if self.modes else 0):
            self.mode_references.append(self.reference(str(self.modes), f"modes-{stage}",
                                                       [["key", "x"]] * (stage + 1), 0, [str(stage)]))

    def boot(self, output):
        sockets = tempfile.mkdtemp(prefix="bevel-vm-")
        self.sockets = sockets
        try:
            self.machine, seconds = vm.boot(self.image, str(self.build), str(self.work), sockets, output, say,
                                            getattr(self, "accel", None), self.arch)
            self.accel = self.machine.accel
        except vm.GuestError as error:
            raise Failure(str(error))
        say(f"guest up on {self.machine.accel.upper()} in {seconds:.1f} s, output {output[0]}x{output[1]}")

    def shut_down(self):
        if self.machine:
            self.machine.stop()
            self.machine = None
        shutil.rmtree(getattr(self, "sockets", ""), ignore_errors=True)

    def guest(self, command, timeout=60):
        status, output = self.machine.run(command, timeout)
        if status != 0:
            raise Failure(f"in the guest, '{command}' ended with status {status}: {output.strip()}")
        return output

    def dump(self, name):
        path = self.work / f"{name}.ppm"
        self.machine.screendump(str(path))
        return read_ppm(path)

    def wait_for_picture(self, name, expected, placement, pointer, timeout, run_name=None):
        """Screen dumps until one matches; the moment it was taken, or a Failure."""
        want = shown(expected, placement)
        started = asked = time.monotonic()
        found = ["nothing yet"]
        while time.monotonic() - started < timeout:
            picture = self.dump(name)
            found = differences(picture, want, pointer, placement=placement)
            if not found:
                return time.monotonic()
            if run_name and time.monotonic() - asked > 1:
                if not self.running(run_name):
                    break
                asked = time.monotonic()
        raise Failure(f"{name}: the screen is not the memory driver's picture ({describe(found)}); "
                      f"see {self.work / (name + '.ppm')}" + self.program_said(run_name))

    def program_said(self, run_name):
        if not run_name:
            return ""
        try:
            err = (self.work / f"{run_name}.err").read_text().strip()
        except OSError:
            err = ""
        return f"; the program said: {err}" if err else ""

    def running(self, run_name):
        status, _ = self.machine.run(f"kill -0 ${{pids[{run_name}]}} 2>/dev/null")
        return status == 0

    def launch(self, run_name, program, driver, how="launch", args=(), then=""):
        """Starts a program in the guest; `then`: more of the guest's command line after it."""
        setting = shlex.quote(f"BEVEL_DRIVER={driver}") if driver is not None else ""
        shot = shlex.quote(f"BEVEL_SHOT={self.work / (run_name + '.png')}")
        path = pathlib.Path(program) if os.path.isabs(program) else self.bin / program
        launched = time.monotonic()
        self.last_output = self.guest(f"{how} {run_name} {shlex.quote(str(self.data))} {setting} {shot} "
                                      f"{shlex.quote(str(path))} {' '.join(shlex.quote(a) for a in args)}{then}", 60)
        return launched

    def finish(self, run_name, timeout=30):
        self.last_output = self.guest(f"finish {run_name}", timeout)
        return self.finish_status(run_name)

    def finish_status(self, run_name):
        for line in self.last_output.splitlines():
            if line.startswith(f"@@STATUS {run_name} "):
                return int(line.split()[2])
        raise Failure(f"no status for {run_name}: {self.last_output.strip()}")

    def record_figures(self, run_name, first_picture):
        out = self.guest(f"figures {run_name}")
        values = dict(re.findall(r"(VmRSS|VmHWM|Threads): (\d+)", out))
        if len(values) != 3:
            raise Failure(f"no figures for {run_name}: {out.strip()}")
        self.figures[run_name] = {
            "first": first_picture, "rss": int(values["VmRSS"]), "hwm": int(values["VmHWM"]),
            "threads": int(values["Threads"]),
        }

    # --- the runs ------------------------------------------------------------------

    def run_program(self, run_name, program, driver, placement, device="tablet", measure=False, replug=False,
                    vt_switch=False, how="launch", says=None):
        """One program from its first picture through its input to status 0; with
        vt_switch, tty2 shows and then tty1 again before the input; `says`: a
        pattern its stderr must hold."""
        try:
            self._run_program(run_name, program, driver, placement, device, measure, replug, vt_switch, how)
            if says:
                said = (self.work / f"{run_name}.err").read_text()
                if not re.search(says, said):
                    raise Failure(f"{run_name}: the program did not say /{says}/: {said.strip()}")
        finally:
            self.end_if_running(run_name)

    def end_if_running(self, run_name):
        """A program a failed check left running goes, so the next one gets the display."""
        if self.machine and self.machine.alive() and self.running(run_name):
            # SIGTERM first: it gives the terminal back, SIGKILL could not.
            self.machine.run(f"kill -TERM ${{pids[{run_name}]}}; sleep 2; kill -KILL ${{pids[{run_name}]}} 2>/dev/null; "
                             f"finish {run_name}")

    def tablets(self):
        _, out = self.machine.run("grep -c 'Virtio Tablet' /proc/bus/input/devices")
        return int(out.split()[0]) if out.split() else 0

    def holds_tablet(self, run_name):
        """The program has the tablet's event node open (libinput through udev, or evdev)."""
        _, out = self.machine.run(
            "ev=$(grep -A 6 'Virtio Tablet' /proc/bus/input/devices | grep -o 'event[0-9]*' | head -n 1); "
            f"[ -n \"$ev\" ] && ls -l /proc/${{pids[{run_name}]}}/fd 2>/dev/null"
            " | grep -q \"/dev/input/$ev$\" && echo @@HOLDS")
        return "@@HOLDS" in out

    def replug_tablet(self, run_name):
        """The tablet unplugged and a new one plugged in while the program runs: the
        program's clicks then come only through the new device, once it holds it."""
        self.machine.unplug(self.tablet_id)
        self.poll_guest(lambda: self.tablets() == 0, "the tablet did not go away")
        self.tablet_id = "tablet-replugged"
        self.machine.plug("virtio-tablet-pci", self.tablet_id)
        self.poll_guest(lambda: self.tablets() == 1, "the new tablet did not appear")
        self.poll_guest(lambda: self.holds_tablet(run_name), f"{run_name}: the program did not take the new tablet")

    def poll_guest(self, condition, message, timeout=30):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                raise Failure(message)
            time.sleep(0.2)

    def _run_program(self, run_name, program, driver, placement, device, measure, replug, vt_switch, how):
        first, rest = (self.demo_first, self.demo_rest) if program == "bevel-demo" else (self.colors_first, self.colors_rest)
        middle = "demo-14" if program == "bevel-demo" else "colors-keys"
        start = "demo-start" if program == "bevel-demo" else "colors-start"
        pointer = Pointer(self.machine, placement, device)
        launched = self.launch(run_name, program, driver, how)
        first_picture = self.wait_for_picture(f"{run_name}-start", self.references[start], placement, ANYWHERE,
                                              60, run_name) - launched
        if measure:
            self.record_figures(run_name, first_picture)
        if replug:
            self.replug_tablet(run_name)
        if vt_switch:
            # chvt returns once the switch is done: the program let go of tty1, and
            # took it back.
            self.guest("chvt 2 && chvt 1", 30)
            self.wait_for_picture(f"{run_name}-back", self.references[start], placement, ANYWHERE, 30, run_name)
        pointer.home()
        pointer.replay(first)
        self.wait_for_picture(f"{run_name}-middle", self.references[middle], placement, (pointer.x, pointer.y), 60, run_name)
        pointer.replay(rest)
        status = self.finish(run_name)
        if status != 0:
            raise Failure(f"{run_name}: status {status}" + self.program_said(run_name))
        if driver == "verbose":
            # With no desktop in the guest, the default choice is the console driver.
            said = (self.work / f"{run_name}.err").read_text()
            if "bevel: console:" not in said:
                raise Failure(f"{run_name}: the default choice did not take the console driver: {said.strip()}")
        if program == "bevel-demo":
            shot = read_png(self.work / f"{run_name}.png")
            if differences(shot, self.references["demo-all"]):
                raise Failure(f"{run_name}: the last picture the kit saved differs from the memory driver's")
        device = f"{device}, unplugged and plugged in again while it ran" if replug else device
        device = f"{device}, tty2 shown and tty1 again" if vt_switch else device
        device = f"{device}, started as a service" if how == "launch_service" else device
        say(f"{run_name}: {program} on {'the default choice' if driver == 'verbose' else driver} ({device}) "
            f"matches the memory driver, status 0")

    # The signals whose default action ends a process: each must leave tty1 showing
    # text and taking keys. SIGXFSZ is not among them: the kit ignores it, so that a
    # file-size limit makes a write fail instead of ending the program.
    ENDING_SIGNALS = ["HUP", "INT", "QUIT", "ILL", "TRAP", "ABRT", "BUS", "FPE", "USR1", "SEGV", "USR2", "PIPE",
                      "ALRM", "TERM", "STKFLT", "XCPU", "VTALRM", "PROF", "IO", "PWR", "SYS", "RTMIN"]

    def text_again(self, before, label, timeout=10):
        """tty1 shows its text again: fbcon redraws the same pixels as before the run."""
        started = time.monotonic()
        while True:
            after = self.dump("tty1-after")
            found = differences(after, before)
            if not found:
                return
            if time.monotonic() - started > timeout:
                raise Failure(f"{label}: tty1 does not show its text again ({describe(found)}); "
                              f"see {self.work / 'tty1-after.ppm'}")
            time.sleep(0.1)

    def keyboard_mode(self):
        _, mode = self.machine.run("kbd_mode -C /dev/tty1")
        return mode.strip()

    def start_reading(self):
        """A shell reads a line typed on tty1 (the agent's `typed`)."""
        mark = len(self.machine.serial.text)
        self.guest("typed")
        if not self.machine.wait_for(r"^@@READING$", 20, mark):
            raise Failure("the shell that reads tty1 did not start")
        return mark

    def read_back(self, mark, placement, label, text="bevel ok"):
        keys = Pointer(self.machine, placement, "tablet")
        for c in text:
            keys.key(c)
        keys.key("enter")
        typed = self.machine.wait_for(r"^@@TYPED \[(.*)\]$", 20, mark)
        if not typed or typed.group(1) != text:
            raise Failure(f"{label}: what was typed on tty1 read back as "
                          f"{typed.group(1) if typed else 'nothing'!r}, not {text!r} ({self.keyboard_mode()})")

    def signals(self, placement):
        """Each ending signal while a program waits: the status says the signal, and tty1
        shows its text again with its keyboard on; at the end a shell reads what is
        typed on it."""
        try:
            self._signals(placement)
        finally:
            self.end_if_running("signal")
            self.end_if_running("typed")

    def _signals(self, placement):
        before = self.dump("tty1-before")
        _, numbers = self.machine.run("kill -l " + " ".join(self.ENDING_SIGNALS))
        numbers = [int(n) for n in numbers.split()]
        # No cores: ten of them over the work share would cost more than the rest.
        self.guest("ulimit -S -c 0")
        try:
            # The kit's own small program, which starts fastest (the toolkit's programs
            # take the terminal the same way), signalled as soon as it holds tty1: its
            # keyboard off. One line to the guest a signal.
            wait = "until kbd_mode -C /dev/tty1 | grep -q unknown; do sleep 0.05; done"
            for name, number in zip(self.ENDING_SIGNALS, numbers):
                self.launch("signal", str(self.modes), "console", args=["0"],
                            then=f"; {wait}; kill -{name} ${{pids[signal]}}; finish signal")
                status = self.finish_status("signal")
                if status != 128 + number:
                    raise Failure(f"after SIG{name} the program ended with status {status}, not by the signal "
                                  f"({128 + number})" + self.program_said("signal"))
                self.text_again(before, f"after SIG{name}")
                mode = self.keyboard_mode()
                if "unicode" not in mode.lower() and "xlate" not in mode.lower():
                    raise Failure(f"after SIG{name} tty1's keyboard is left off: {mode}")
        finally:
            self.guest("ulimit -S -c unlimited")
        mark = self.start_reading()
        self.read_back(mark, placement, "after the signals")
        say(f"{len(numbers)} ending signals (SIG{', SIG'.join(self.ENDING_SIGNALS)}): each ends the program by the "
            "signal, and tty1 shows its text again with its keyboard on; a shell reads what is typed on it")

    def sigkill(self, placement):
        """A SIGKILL leaves tty1 dead (nothing can catch it); the next run heals it, and
        at its end tty1 shows text and takes keys."""
        try:
            self._sigkill(placement)
        finally:
            self.end_if_running("killed")
            self.end_if_running("typed")

    def _sigkill(self, placement):
        before = self.dump("tty1-before")
        self.launch("killed", "bevel-demo", "console")
        self.wait_for_picture("killed-start", self.references["demo-start"], placement, ANYWHERE, 60, "killed")
        self.guest("kill -KILL ${pids[killed]}")
        status = self.finish("killed")
        if status != 128 + 9:
            raise Failure(f"after SIGKILL the demo ended with status {status}")
        left = self.keyboard_mode()
        self.run_program("healing", "bevel-colors", "console", placement,
                         says=r"was left in graphics mode by a program that ended without giving it back")
        self.text_again(before, "after a run that followed a SIGKILL")
        mark = self.start_reading()
        self.read_back(mark, placement, "after a run that followed a SIGKILL")
        say(f"SIGKILL left tty1's keyboard as '{left}'; the next run said so, healed it, and gave tty1 back "
            "showing text and taking keys")

    def as_service(self, placement):
        """Started with standard input /dev/null while a shell reads tty1: the keys
        reach the program, and none of them the shell."""
        try:
            mark = self.start_reading()
            self.run_program("service", "bevel-colors", "console", placement, how="launch_service")
            self.read_back(mark, placement, "typed after a run started as a service")
            say("a run started with standard input /dev/null took tty1: none of its keys reached the shell on it")
        finally:
            self.end_if_running("service")
            self.end_if_running("typed")

    def held_vt(self, placement):
        """A VT that a live program keeps in graphics mode is neither healed nor taken by a
        run that names it (vt=1, as a service): that run ends with one line naming the
        holder, and the holder's picture and muted keyboard stay. Once the holder is
        killed, the next such run heals tty1, and SIGTERM gives it back with text."""
        try:
            self._held_vt(placement)
        finally:
            for run in ("holder", "refused", "after-holder"):
                self.end_if_running(run)

    def _held_vt(self, placement):
        before = self.dump("tty1-before")
        start = self.references["colors-start"]
        self.launch("holder", "bevel-colors", "console")
        self.wait_for_picture("holder-start", start, placement, ANYWHERE, 60, "holder")
        holder = self.guest("echo ${pids[holder]}").split()[-1]
        self.launch("refused", "bevel-colors", "console vt=1", how="launch_service")
        status = self.finish("refused")
        said = (self.work / "refused.err").read_text().strip()
        want = (rf"/dev/tty1 is in graphics mode and held by pid {holder} \(bevel-colors\), which still runs: "
                r"not taken")
        if status != 1 or not re.search(want, said) or len(said.splitlines()) != 1:
            raise Failure(f"held-vt: a run naming the held tty1 ended with status {status} and said: {said}")
        if "unknown" not in self.keyboard_mode().lower():
            raise Failure(f"held-vt: the refused run healed tty1 under its holder ({self.keyboard_mode()})")
        self.wait_for_picture("holder-still", start, placement, ANYWHERE, 10, "holder")
        self.guest("kill -KILL ${pids[holder]}")
        self.finish("holder")
        self.launch("after-holder", "bevel-colors", "console vt=1", how="launch_service")
        self.wait_for_picture("after-holder-start", start, placement, ANYWHERE, 60, "after-holder")
        said = (self.work / "after-holder.err").read_text()
        if "was left in graphics mode by a program that ended without giving it back" not in said:
            raise Failure(f"held-vt: the run after the holder was killed did not heal tty1: {said.strip()}")
        self.guest("kill -TERM ${pids[after-holder]}")
        status = self.finish("after-holder")
        if status != 128 + signal.SIGTERM:
            raise Failure(f"held-vt: SIGTERM ended the healing run with status {status}")
        self.text_again(before, "after the run that healed the killed holder's tty1")
        mode = self.keyboard_mode().lower()
        if "unicode" not in mode and "xlate" not in mode:
            raise Failure(f"held-vt: tty1's keyboard is left off after the healing run: {mode}")
        say(f"a run naming tty1 held by a live program (pid {holder}) was refused in one line, status 1, tty1 "
            "left to it; once that program was killed, the next run healed tty1 and gave it back with text")

    def active_vt(self):
        return self.guest("cat /sys/class/tty/tty0/active").strip()

    def vt_back(self, placement):
        """A run that names another VT (vt=2, as a service) shows it, and at its end the
        VT that showed before (tty1) shows again, with its text."""
        run = "on-tty2"
        try:
            before = self.dump("tty1-before")
            self.launch(run, "bevel-colors", "console vt=2", how="launch_service")
            self.wait_for_picture(f"{run}-start", self.references["colors-start"], placement, ANYWHERE, 60, run)
            shown = self.active_vt()
            if shown != "tty2":
                raise Failure(f"vt-back: the run named tty2, but {shown} shows")
            keys = Pointer(self.machine, placement, "tablet")
            keys.replay(self.colors_first)
            self.wait_for_picture(f"{run}-keys", self.references["colors-keys"], placement, ANYWHERE, 60, run)
            keys.replay(self.colors_rest)
            status = self.finish(run)
            if status != 0:
                raise Failure(f"vt-back: status {status}" + self.program_said(run))
            self.poll_guest(lambda: self.active_vt() == "tty1", f"vt-back: {self.active_vt()} shows at the end, "
                            "not tty1 again", 10)
            self.text_again(before, "after a run on tty2")
            say("a run naming tty2 showed it, and at its end tty1 showed again with its text")
        finally:
            self.end_if_running(run)

    def holds_input(self, run_name, device_name):
        """The program has the event node of the input device of that name open."""
        _, out = self.machine.run(
            f"ev=$(grep -A 6 'N: Name=\"{device_name}\"' /proc/bus/input/devices | grep -o 'event[0-9]*' | head -n 1); "
            f"[ -n \"$ev\" ] && ls -l /proc/${{pids[{run_name}]}}/fd 2>/dev/null"
            " | grep -q \"/dev/input/$ev$\" && echo @@HOLDS")
        return "@@HOLDS" in out

    def touchpad(self, placement):
        """A touchpad without udevd, read through evdev: qemu gives a guest none, so one
        is made through uinput (tests/vm/touchpad.cpp) while bevel-demo runs. One finger
        slides the pointer into the corner, then onto "Ok", and the pad's click presses
        it: the picture is the memory driver's after that press."""
        if self.touchpad_program is None:
            say("touchpad: SKIPPED: no touchpad program (--touchpad)")
            return
        run, go = "touchpad", self.work / "touchpad.go"
        demo = read_script(self.source / "data/demo.script")
        if demo[:3] != [["move", "150", "150"], ["press", "150", "150", "left"], ["release", "150", "150", "left"]]:
            raise Failure("data/demo.script no longer starts with a click on Ok at 150,150")
        pressed = self.reference("bevel-demo", "demo-ok", demo[:3], 2)
        go.unlink(missing_ok=True)
        self.guest("no_udev")
        try:
            self.launch(run, "bevel-demo", "console")
            self.wait_for_picture(f"{run}-start", self.references["demo-start"], placement, ANYWHERE, 60, run)
            # 40 units a millimetre, 12 pixels a millimetre: 500 units are 150 pixels.
            steps = "down 3900 2300 move 100 100 up down 1000 1000 move 1500 1500 click up"
            self.guest(f"{shlex.quote(str(self.touchpad_program))} {shlex.quote(str(go))} {steps} "
                       f">{shlex.quote(str(self.work / 'touchpad-pad.out'))} 2>&1 &")
            self.poll_guest(lambda: self.holds_input(run, "bevel test touchpad"),
                            "touchpad: the program did not take the touchpad" + self.program_said(run))
            go.write_text("")
            self.wait_for_picture(f"{run}-ok", pressed, placement, ANYWHERE, 30, run)
            self.guest(f"kill -TERM ${{pids[{run}]}}")
            status = self.finish(run)
            if status != 128 + signal.SIGTERM:
                raise Failure(f"touchpad: SIGTERM ended the program with status {status}" + self.program_said(run))
            say("a touchpad without udevd (made through uinput): one finger moved the pointer onto Ok and the "
                "pad's click pressed it, as on the memory driver")
        finally:
            self.end_if_running(run)
            self.guest("with_udev", 90)

    def input_devices(self):
        _, out = self.machine.run("grep -c '^N: Name=.*Virtio' /proc/bus/input/devices")
        return int(out.split()[0]) if out.split() else 0

    def no_input(self, placement):
        """No input device at all (the virtio ones unplugged, the PC's own keyboard let
        go of by its driver): one line names what is missing; a keyboard plugged in
        while the program runs then works it."""
        plugged = {"tablet": self.tablet_id, "keyboard": "keyboard", "mouse": "mouse"}
        try:
            for device in list(plugged.values()):
                self.machine.unplug(device)
            self.guest("for port in /sys/bus/serio/drivers/atkbd/serio*; do echo ${port##*/} "
                       ">/sys/bus/serio/drivers/atkbd/unbind; done; true")
            self.poll_guest(lambda: self.input_devices() == 0, "the input devices did not go away")
            plugged = {}
            start = self.references["colors-start"]
            self.launch("no-input", "bevel-colors", "console")
            self.wait_for_picture("no-input-start", start, placement, ANYWHERE, 60, "no-input")
            said = (self.work / "no-input.err").read_text()
            if not re.search(r"no pointing device .* and no keyboard", said):
                raise Failure(f"with no input devices the program did not say so: {said.strip()}")
            self.machine.plug("virtio-keyboard-pci", "keyboard-2")
            plugged["keyboard"] = "keyboard-2"
            self.poll_guest(lambda: self.input_devices() == 1, "the new keyboard did not appear")
            time.sleep(1)  # udev describes it, then libinput adds it
            keys = Pointer(self.machine, placement, "tablet")
            keys.replay(self.colors_first)
            self.wait_for_picture("no-input-middle", self.references["colors-keys"], placement, ANYWHERE, 60,
                                  "no-input")
            keys.replay(self.colors_rest)
            status = self.finish("no-input")
            if status != 0:
                raise Failure(f"no-input: status {status}" + self.program_said("no-input"))
            say("no input devices: the program said so in one line; a keyboard plugged in then worked it")
        finally:
            self.end_if_running("no-input")
            # The devices back, for the steps after.
            self.tablet_id = "tablet-back"
            again = {"tablet": ("virtio-tablet-pci", self.tablet_id), "keyboard": ("virtio-keyboard-pci", "keyboard-3"),
                     "mouse": ("virtio-mouse-pci", "mouse-back")}
            for kind, (driver, name) in again.items():
                if kind not in plugged:
                    self.machine.plug(driver, name)
            self.machine.run("for port in /sys/bus/serio/devices/serio*; do echo ${port##*/} "
                             ">/sys/bus/serio/drivers/atkbd/bind; done 2>/dev/null")
            self.poll_guest(lambda: self.input_devices() == 3, "the input devices did not come back")
            time.sleep(1)

    def card1(self, placement):
        """A guest whose only display card is card1 (card0 gone, as when simpledrm
        handed over): the default choice finds it and says why it took it."""
        self.guest("mv /dev/dri/card0 /dev/dri/card1")
        try:
            self.run_program("card1", "bevel-colors", "verbose", placement,
                             says=r"display: /dev/dri/card1, the first card with a connected output")
        finally:
            self.guest("mv /dev/dri/card1 /dev/dri/card0")

    def without_udev(self, placement):
        """udevd gone and its records with it: the devices are read through evdev, a
        tablet plugged in meanwhile found through inotify; a VT switch brings each
        device back once."""
        self.guest("no_udev")
        try:
            self.run_program("demo-no-udev", "bevel-demo", "console verbose", placement, replug=True,
                             says=r"by path, [1-9]\d* of them through evdev")
            self.run_program("colors-no-udev", "bevel-colors", "console", placement, vt_switch=True)
        finally:
            self.guest("with_udev", 90)

    def output_mode(self):
        """The guest's connected output's preferred mode ("WxH"), "" when none is connected."""
        _, out = self.machine.run("for c in /sys/class/drm/card0-*; do [ \"$(cat $c/status)\" = connected ] && "
                                  "head -n 1 $c/modes; done")
        modes = re.findall(r"^(\d+x\d+)", out, re.M)
        return modes[0] if modes else ""

    def display_hotplug(self, placement):
        """The display given a new size while the demo runs (qemu's window resized: a
        new preferred mode and the kernel's hot-plug event), then unplugged and plugged
        back: each time the mode is picked anew, the picture placed for it and drawn
        whole, and the tablet scaled to it."""
        run, bigger = "hotplug", Placement(1400, 1000, *FRAME)
        try:
            self.launch(run, "bevel-demo", "console verbose")
            self.wait_for_picture(f"{run}-start", self.references["demo-start"], placement, ANYWHERE, 60, run)
            self.machine.set_output_size(bigger.out_w, bigger.out_h)
            self.poll_guest(lambda: self.output_mode() == f"{bigger.out_w}x{bigger.out_h}",
                            "the guest's output did not take the new size", 20)
            self.wait_for_picture(f"{run}-bigger", self.references["demo-start"], bigger, ANYWHERE, 30, run)
            pointer = Pointer(self.machine, bigger, "tablet")
            pointer.replay(self.demo_first)
            self.wait_for_picture(f"{run}-middle", self.references["demo-14"], bigger, (pointer.x, pointer.y), 60, run)
            self.machine.set_output_size(0, 0)
            self.poll_guest(lambda: self.output_mode() == "", "the guest's output was not unplugged", 20)
            self.machine.set_output_size(placement.out_w, placement.out_h)
            self.poll_guest(lambda: self.output_mode() == f"{placement.out_w}x{placement.out_h}",
                            "the guest's output did not come back", 20)
            self.wait_for_picture(f"{run}-back", self.references["demo-14"], placement, ANYWHERE, 30, run)
            pointer = Pointer(self.machine, placement, "tablet")
            pointer.replay(self.demo_rest)
            status = self.finish(run)
            if status != 0:
                raise Failure(f"{run}: status {status}" + self.program_said(run))
            said = (self.work / f"{run}.err").read_text()
            for line in (f"back at {bigger.out_w}x{bigger.out_h}", "unplugged",
                         f"back at {placement.out_w}x{placement.out_h}"):
                if not re.search(rf"^bevel: console: output \S+ {line}$", said, re.M):
                    raise Failure(f"{run}: the program did not say 'output ... {line}': {said.strip()}")
            if differences(read_png(self.work / f"{run}.png"), self.references["demo-all"]):
                raise Failure(f"{run}: the last picture the kit saved differs from the memory driver's")
            say(f"display hot-plug: the output resized to {bigger.out_w}x{bigger.out_h}, unplugged and plugged back "
                f"at {placement.out_w}x{placement.out_h} while the demo ran; each picture the memory driver's")
        finally:
            self.end_if_running(run)
            # The output as the steps after expect it.
            if self.machine and self.machine.alive():
                self.machine.set_output_size(placement.out_w, placement.out_h)

    def lights(self, placement):
        """Caps Lock lights the keyboard's light, and a second press puts it out."""
        run = "lights"
        try:
            self.launch(run, "bevel-colors", "console")
            self.wait_for_picture(f"{run}-start", self.references["colors-start"], placement, ANYWHERE, 60, run)
            light = "cat /sys/class/leds/input*::capslock/brightness | sort -r | head -1"
            for want in ("1", "0"):
                for down in (True, False):
                    self.machine.send_events([key_events("caps_lock", down)])
                    time.sleep(PACE)
                self.poll_guest(lambda: self.guest(light).strip() == want,
                                f"the Caps Lock light is not {'on' if want == '1' else 'off'}", 10)
            Pointer(self.machine, placement, "tablet").key("esc")
            if self.finish(run) != 0:
                raise Failure("lights: the program did not end with status 0" + self.program_said(run))
            say("Caps Lock turned the keyboard's light on, and off again")
        finally:
            self.end_if_running(run)

    def mode_switches(self, placement):
        """Graphics modes switched in place: each mode's picture is the memory driver's,
        no text console shows between, and each switch is timed."""
        run, switches = "modes", 3
        try:
            self.launch(run, str(self.modes), "console verbose", args=[str(switches)])
            keys = Pointer(self.machine, placement, "tablet")
            for stage in range(switches + 1):
                frame = self.mode_references[stage]
                shown_as = Placement(placement.out_w, placement.out_h, frame.width, frame.height)
                self.wait_for_picture(f"{run}-{stage}", frame, shown_as, ANYWHERE, 30, run)
                keys.key("x")
            if self.finish(run) != 0:
                raise Failure("modes: the program did not end with status 0" + self.program_said(run))
            said = (self.work / f"{run}.err").read_text()
            times = [float(t) for t in re.findall(r"^mode switch to \S+: ([\d.]+) ms$", said, re.M)]
            kept = len(re.findall(r"mode switch: .* the terminal, display and devices kept", said))
            if len(times) != switches or kept != switches:
                raise Failure(f"modes: {len(times)} switches timed and {kept} kept in place, not {switches}: {said}")
            self.figures_modes = times
            say("mode switches in place (VT, display and devices kept): " +
                ", ".join(f"{t:.1f} ms" for t in times))
            self.leave_mode_figures(times, said)
        finally:
            self.end_if_running(run)

    def leave_mode_figures(self, times, said):
        """The switches' times in a file beside the work folder, for the limits table of
        make bench (bench/limits_table.py): what was switched to, when and from which commit."""
        modes = re.findall(r"^mode switch to (\S+): [\d.]+ ms$", said, re.M)
        # The driver's own count: from the switch asked to its first picture handed on.
        driver = re.findall(r"mode switch: the new mode's first picture ([\d.]+) ms after it was asked", said)
        commit = subprocess.run(["git", "-C", str(self.source), "describe", "--always", "--dirty"],
                                capture_output=True, text=True).stdout.strip() or "unknown"
        lines = [f"when={time.strftime('%Y-%m-%d %H:%M UTC', time.gmtime())}", f"commit={commit}",
                 f"guest={self.arch} under {vm.QEMU[self.arch]} ({self.machine.accel.upper() if self.machine else '?'})",
                 f"modes={','.join(modes)}",
                 "switch_ms=" + ",".join(f"{t:.1f}" for t in times),
                 "driver_ms=" + ",".join(f"{float(t):.1f}" for t in driver)]
        (self.work.parent / "mode-switches.txt").write_text("\n".join(lines) + "\n")

    def sdl_fullscreen(self, placement):
        """SDL's own KMS/DRM path, once: its first picture, or a clear message."""
        try:
            self._sdl_fullscreen(placement)
        finally:
            self.end_if_running("sdl")

    def _sdl_fullscreen(self, placement):
        launched = self.launch("sdl", "bevel-demo", "sdl fullscreen")
        try:
            shown_at = self.wait_for_picture("sdl-start", self.references["demo-start"], placement, ANYWHERE, 120, "sdl")
        except Failure as failure:
            if not self.running("sdl"):
                status = self.finish("sdl")
                said = (self.work / "sdl.err").read_text().strip()
                if status != 0 and said and len(said.splitlines()) == 1:
                    say(f"sdl fullscreen does not open here, with status {status} and one line: {said}")
                    return
            raise failure
        self.record_figures("sdl", shown_at - launched)
        self.guest("kill -TERM ${pids[sdl]}")
        status = self.finish("sdl")
        say(f"sdl fullscreen shows the demo's first picture; SIGTERM ends it with status {status}")

    def console_starts(self, placement, times=3):
        """bevel-demo's start on the console driver again: the median time to its first
        picture goes into the figures."""
        seconds = [self.figures["demo-console"]["first"]] if "demo-console" in self.figures else []
        for i in range(times):
            name = f"start-{i}"
            try:
                launched = self.launch(name, "bevel-demo", "console")
                seconds.append(self.wait_for_picture(f"{name}-start", self.references["demo-start"], placement,
                                                     ANYWHERE, 60, name) - launched)
            finally:
                self.end_if_running(name)
        seconds.sort()
        if "demo-console" in self.figures:
            self.figures["demo-console"]["first"] = seconds[len(seconds) // 2]
            self.figures["demo-console"]["starts"] = seconds
        say("bevel-demo on console, to its first picture: " + ", ".join(f"{t:.2f} s" for t in seconds))

    def print_figures(self):
        if not self.figures or self.figures_printed:
            return
        self.figures_printed = True
        say("figures of bevel-demo in the guest (first picture: from the launch to the first screen dump that "
            "shows it; console: the median of its starts):")
        print("| driver | first picture | resident (VmRSS) | peak resident (VmHWM) | threads |")
        print("|---|---|---|---|---|")
        for name, f in self.figures.items():
            label = {"demo-console": "`console`", "sdl": "`sdl fullscreen`"}.get(name, name)
            print(f"| {label} | {f['first']:.2f} s | {f['rss'] / 1024:.1f} MB | {f['hwm'] / 1024:.1f} MB | {f['threads']} |")
        if self.figures_modes:
            print("mode switches in place (asked to first picture): " +
                  ", ".join(f"{t:.1f} ms" for t in self.figures_modes))
        if "demo-console" in self.figures and "sdl" in self.figures:
            ratio = self.figures["sdl"]["first"] / self.figures["demo-console"]["first"]
            print(f"first picture: console {ratio:.1f} x faster than sdl fullscreen")
        sys.stdout.flush()

    def main(self, args):
        if not vm.qemu_present(self.arch):
            print(f"vm test: skipped: {vm.QEMU[self.arch]} is not installed (scripts/bootstrap installs it)")
            return 77
        if self.arch != "x86_64" and not (self.build / "CMakeCache.txt").exists():
            raise Failure(f"{self.build} is no build tree: CONSOLE=ON scripts/cross build {self.arch} makes one")
        # mke2fs lives in /usr/sbin, which a user's PATH on Debian does not hold.
        path = os.environ.get("PATH", "")
        os.environ["PATH"] = ":".join([path, "/usr/sbin", "/sbin"]) if path else "/usr/sbin:/sbin"
        for tool in ("mmdebstrap", "mke2fs", "busybox", "apt-get"):
            if not shutil.which(tool):
                raise Failure(f"{tool} is needed to build the guest image (scripts/bootstrap installs it)")
        shutil.rmtree(self.work, ignore_errors=True)
        self.work.mkdir(parents=True)
        shutil.copy(HERE / "agent.sh", self.work / "agent.sh")
        started = time.monotonic()
        try:
            # The driver modules load their libraries only when opened: ldd must see them too.
            modules = sorted(self.build.glob("lib*/**/bevel-driver-*.so"))
            if not any("console" in m.name for m in modules):
                raise Failure(f"{self.build} has no console driver (configure it with -DBEVEL_CONSOLE=ON)")
            self.image = guest_image.ensure_image(args.cache, [self.bin / "bevel-demo", self.bin / "bevel-colors", *modules],
                                                  self.arch)
        except (RuntimeError, OSError) as error:
            raise Failure(f"cannot build the guest image: {error}")
        say(f"guest image {self.image} ready after {time.monotonic() - started:.1f} s")
        self.make_references()

        exact = Placement(640, 480, *FRAME)
        steps = [
            ("demo-console", lambda: self.run_program("demo-console", "bevel-demo", "console", exact, measure=True)),
            ("colors-console", lambda: self.run_program("colors-console", "bevel-colors", "console", exact,
                                                        vt_switch=True)),
            ("demo-default", lambda: self.run_program("demo-default", "bevel-demo", "verbose", exact)),
            ("colors-default", lambda: self.run_program("colors-default", "bevel-colors", "verbose", exact)),
            ("demo-mouse", lambda: self.run_program("demo-mouse", "bevel-demo", "console", exact, device="mouse")),
            ("replug", lambda: self.run_program("demo-replug", "bevel-demo", "console", exact, replug=True)),
            ("starts", lambda: self.console_starts(exact)),
            ("signals", lambda: self.signals(exact)),
            ("sigkill", lambda: self.sigkill(exact)),
            ("service", lambda: self.as_service(exact)),
            ("held-vt", lambda: self.held_vt(exact)),
            ("vt-back", lambda: self.vt_back(exact)),
            ("card1", lambda: self.card1(exact)),
            ("no-input", lambda: self.no_input(exact)),
            ("lights", lambda: self.lights(exact)),
            ("modes", lambda: self.mode_switches(exact)),
            ("hotplug", lambda: self.display_hotplug(exact)),
            ("no-udev", lambda: self.without_udev(exact)),
            ("touchpad", lambda: self.touchpad(exact)),
            ("sdl", lambda: self.sdl_fullscreen(exact)),
        ]
        # A bigger output: the frame scaled by two and centred, black around.
        centred = Placement(1400, 1000, *FRAME)
        later = [("centred", lambda: self.run_program("demo-centred", "bevel-demo", "console", centred))]
        only = set(args.only.split(",")) if args.only else None
        if only is None and self.arch != "x86_64":
            # A foreign guest runs a cross build with the console driver only: every
            # step but those of the mode-switch program and of SDL.
            only = {name for name, _ in steps + later} - {"signals", "modes", "sdl", "touchpad"}
        if self.modes is None and (only is None or only & {"signals", "modes"}):
            raise Failure("the steps signals and modes need the mode-switch program (--modes)")
        failures = []
        for output, group in (((640, 480), steps), ((1400, 1000), later)):
            group = [(name, step) for name, step in group if only is None or name in only]
            if not group:
                continue
            self.boot(output)
            try:
                for name, step in group:
                    began = time.monotonic()
                    try:
                        step()
                        self.step_seconds[name] = time.monotonic() - began
                    except Failure as failure:
                        # The next runs still say what they show, while the guest lives.
                        say(f"FAILED: {failure}")
                        failures.append(name)
                        if not self.machine.alive():
                            raise
            finally:
                self.shut_down()
        self.print_figures()
        if failures:
            raise Failure(f"{len(failures)} of the runs failed: {', '.join(failures)}")
        # The screen dumps are kept only when something failed.
        for dump in self.work.glob("*.ppm"):
            dump.unlink()
        say("seconds a step: " + ", ".join(f"{name} {t:.0f}" for name, t in self.step_seconds.items()))
        say(f"passed in {time.monotonic() - started:.0f} s")
        return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--modes", default=None,
                        help="the mode-switch program (tests/vm/mode_switch.cpp); the steps signals and modes need it")
    parser.add_argument("--touchpad", default=None,
                        help="the uinput touchpad program (tests/vm/touchpad.cpp); the step touchpad needs it")
    parser.add_argument("--arch", default="x86_64", choices=sorted(vm.QEMU), help="the guest's architecture")
    parser.add_argument("--reference-build", default=None,
                        help="the tree whose memory driver draws the pictures to compare with (default: --build)")
    parser.add_argument("--cache", default=None, help="the guest image cache (default: ~/.cache/bevel-vm)")
    parser.add_argument("--only", default=None, help="run only these steps (comma-separated names)")
    args = parser.parse_args()
    # A SIGTERM (ctest's, or a user's) still ends the guest and cleans up.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    test = Test(args)
    try:
        return test.main(args)
    except Failure as failure:
        test.print_figures()
        say(f"FAILED: {failure}")
        return 1
    finally:
        test.shut_down()


if __name__ == "__main__":
    sys.exit(main())

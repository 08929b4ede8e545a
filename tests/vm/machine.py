"""One qemu guest for the virtual-machine test: started, driven through its serial
line (the agent in the guest) and QMP (input events, screen dumps), and ended by its
own PID only."""

import ctypes
import json
import os
import re
import shutil
import signal
import socket
import struct
import subprocess
import threading
import time

QEMU = {"x86_64": "qemu-system-x86_64", "arm64": "qemu-system-aarch64"}


class GuestError(Exception):
    pass


class Serial:
    """The guest's serial line: everything it says, kept, and lines written to it."""

    def __init__(self, path, deadline):
        self.sock = connect_unix(path, deadline)
        self.text = ""
        self.lock = threading.Condition()
        self.closed = False
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        while True:
            try:
                chunk = self.sock.recv(65536)
            except OSError:
                chunk = b""
            with self.lock:
                if not chunk:
                    self.closed = True
                    self.lock.notify_all()
                    return
                self.text += chunk.decode("utf-8", "replace").replace("\r", "")
                self.lock.notify_all()

    def send(self, line):
        self.sock.sendall(line.encode() + b"\n")

    def wait_for(self, pattern, timeout, start=0, alive=None):
        """The first match of pattern after offset start, or None when time is up."""
        deadline = time.monotonic() + timeout
        regex = re.compile(pattern, re.M)
        with self.lock:
            while True:
                match = regex.search(self.text, start)
                if match:
                    return match
                left = deadline - time.monotonic()
                if left <= 0 or self.closed or (alive and not alive()):
                    return None
                self.lock.wait(min(left, 0.2))

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


class Qmp:
    def __init__(self, path, deadline):
        self.sock = connect_unix(path, deadline)
        self.file = self.sock.makefile("rwb")
        self._reply()  # the greeting
        self.command("qmp_capabilities")

    def _reply(self):
        while True:
            line = self.file.readline()
            if not line:
                raise GuestError("QMP closed")
            message = json.loads(line)
            if "event" not in message:
                return message

    def command(self, name, **arguments):
        request = {"execute": name}
        if arguments:
            request["arguments"] = arguments
        self.file.write(json.dumps(request).encode() + b"\n")
        self.file.flush()
        reply = self._reply()
        if "error" in reply:
            raise GuestError(f"QMP {name}: {reply['error'].get('desc', reply['error'])}")
        return reply.get("return")

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass


def die_with_parent():
    """In the child before qemu starts: the kernel ends it when the test ends, however
    the test ends (a timeout's SIGKILL included)."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def connect_unix(path, deadline):
    while True:
        try:
            sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            sock.connect(path)
            return sock
        except OSError:
            sock.close()
            if time.monotonic() > deadline:
                raise GuestError(f"cannot connect to {path}")
            time.sleep(0.05)


class Machine:
    """A guest booted from the cached image, the build tree shared read-only at its
    own path and the work folder read-write at its own path."""

    def __init__(self, image, build_dir, work_dir, sockets_dir, output=(640, 480), accel="tcg", arch="x86_64"):
        self.image, self.build_dir, self.work_dir = image, build_dir, work_dir
        self.sockets_dir = sockets_dir
        self.output, self.accel, self.arch = output, accel, arch
        self.process = None
        self.serial = self.qmp = None
        self.next_id = 0
        # The arm board's PCIe root bus takes no hot-plugged device: there each input
        # device sits in a root port of its own, a fresh one for each plugged in later.
        self.hotplug_ports = [f"port{n}" for n in range(10)] if arch == "arm64" else []
        self.free_ports = list(self.hotplug_ports)

    def command_line(self):
        width, height = self.output
        shares = f"bevel_build={self.build_dir} bevel_work={self.work_dir}"
        if self.arch == "arm64":
            # The arm "virt" board under TCG: its PL011 serial line is ttyAMA0, and its
            # GPU the plain virtio one on PCI (no VGA). pauth-impdef: the CPU's pointer
            # authentication by qemu's cheaper algorithm, the same to the guest.
            machine = ["-machine", "virt", "-accel", "tcg,thread=multi", "-cpu", "max,pauth-impdef=on"]
            append = f"console=ttyAMA0 panic=-1 bevel_serial=ttyAMA0 {shares}"
            gpu = "virtio-gpu-pci"
        else:
            accel = ["-accel", "kvm", "-cpu", "host"] if self.accel == "kvm" else ["-accel", "tcg,thread=multi", "-cpu", "max"]
            machine = ["-machine", "pc", *accel]
            append = f"console=ttyS0 panic=-1 edd=off {shares}"
            gpu = "virtio-vga"
        serial = os.path.join(self.sockets_dir, "serial.sock")
        return [
            QEMU[self.arch], "-nodefaults", "-no-user-config", *machine, "-smp", "2", "-m", "1024",
            "-display", "none", "-no-reboot",
            "-kernel", str(self.image / "vmlinuz"), "-initrd", str(self.image / "initrd.img"), "-append", append,
            "-drive", f"file={self.image / 'rootfs.ext4'},if=virtio,format=raw,snapshot=on",
            "-fsdev", f"local,id=build,path={self.build_dir},security_model=none,readonly=on",
            "-device", "virtio-9p-pci,fsdev=build,mount_tag=build",
            "-fsdev", f"local,id=work,path={self.work_dir},security_model=none",
            "-device", "virtio-9p-pci,fsdev=work,mount_tag=work",
            "-device", f"{gpu},xres={width},yres={height}",
            *[arg for n, port in enumerate(self.hotplug_ports)
              for arg in ("-device", f"pcie-root-port,id={port},chassis={n + 1}")],
            *[arg for driver, ident in (("virtio-tablet-pci", "tablet"), ("virtio-keyboard-pci", "keyboard"),
                                        ("virtio-mouse-pci", "mouse"))
              for arg in ("-device", f"{driver},id={ident}{self._port_option()}")],
            "-chardev", f"socket,id=serial,path={serial},server=on,wait=off,"
                        f"logfile={os.path.join(self.work_dir, 'serial-' + self.accel + '.log')}",
            "-serial", "chardev:serial",
            "-qmp", f"unix:{os.path.join(self.sockets_dir, 'qmp.sock')},server=on,wait=off",
            # qemu's own VNC server, on a socket only the test reaches: a viewer asking
            # for another desktop size is how a window is resized, and the GPU then
            # tells the guest of a new preferred mode (set_output_size).
            "-vnc", f"unix:{os.path.join(self.sockets_dir, 'vnc.sock')}",
        ]

    def start(self):
        self.stderr = open(os.path.join(self.work_dir, f"qemu-{self.accel}.err"), "w")
        self.process = subprocess.Popen(self.command_line(), stdin=subprocess.DEVNULL,
                                        stdout=self.stderr, stderr=subprocess.STDOUT, preexec_fn=die_with_parent)
        deadline = time.monotonic() + 20
        self.serial = Serial(os.path.join(self.sockets_dir, "serial.sock"), deadline)
        self.qmp = Qmp(os.path.join(self.sockets_dir, "qmp.sock"), deadline)

    def alive(self):
        return self.process is not None and self.process.poll() is None

    def wait_for(self, pattern, timeout, start=0):
        return self.serial.wait_for(pattern, timeout, start, alive=self.alive)

    def qemu_said(self):
        try:
            return open(os.path.join(self.work_dir, f"qemu-{self.accel}.err")).read().strip()[-500:]
        except OSError:
            return ""

    def run(self, command, timeout=60):
        """Runs command in the agent's shell; (status, what it printed)."""
        self.next_id += 1
        ident = self.next_id
        start = len(self.serial.text)
        self.serial.send(f"{ident} {command}")
        match = self.wait_for(rf"^@@END {ident} (\d+)$", timeout, start)
        if not match:
            raise GuestError(f"no answer within {timeout} s to: {command}"
                             + ("" if self.alive() else f" (qemu ended: {self.qemu_said()})"))
        return int(match.group(1)), self.serial.text[start:match.start()]

    def stop(self):
        """Ends this qemu, by its PID: QMP quit first, then SIGTERM, then SIGKILL."""
        if self.process is None:
            return
        if self.process.poll() is None and self.qmp:
            try:
                self.qmp.command("quit")
            except (GuestError, OSError, ValueError):
                pass
        for signal_it in (self.process.terminate, self.process.kill):
            try:
                self.process.wait(timeout=5)
                break
            except subprocess.TimeoutExpired:
                signal_it()
        self.process.wait()
        for part in (self.serial, self.qmp):
            if part:
                part.close()
        self.stderr.close()
        self.process = None

    def _port_option(self):
        if not self.hotplug_ports:
            return ""
        if not self.free_ports:
            raise GuestError("no free PCIe root port to plug a device into")
        return f",bus={self.free_ports.pop(0)}"

    def plug(self, driver, ident):
        """A device plugged in while the guest runs."""
        bus = self._port_option()
        self.qmp.command("device_add", driver=driver, id=ident, **({"bus": bus[len(",bus="):]} if bus else {}))

    def unplug(self, ident):
        self.qmp.command("device_del", id=ident)

    # --- input and pictures ------------------------------------------------------

    def send_events(self, events):
        # QMP names display devices, not input ones: each event goes to the input device
        # the guest enabled last that takes its kind (abs: the tablet, rel: the mouse;
        # the PS/2 ones of the pc machine have no driver in the guest).
        self.qmp.command("input-send-event", events=events)

    def screendump(self, path):
        self.qmp.command("screendump", filename=path)

    def set_output_size(self, width, height):
        """The GPU's output given a new size, as a display window resized by a person
        gives it: the guest hears of a new preferred mode (0 x 0: the output is
        disabled, as if unplugged). Through qemu's VNC server, as a viewer asking for
        another desktop size (RFB's SetDesktopSize)."""
        sock = connect_unix(os.path.join(self.sockets_dir, "vnc.sock"), time.monotonic() + 5)
        sock.settimeout(10)
        try:
            def take(n):
                data = b""
                while len(data) < n:
                    chunk = sock.recv(n - len(data))
                    if not chunk:
                        raise GuestError("qemu's VNC server closed the connection")
                    data += chunk
                return data

            if not take(12).startswith(b"RFB 003."):
                raise GuestError("qemu's VNC server does not speak RFB")
            sock.sendall(b"RFB 003.008\n")
            kinds = take(take(1)[0])
            if 1 not in kinds:
                raise GuestError(f"qemu's VNC server asks for a password (security types {list(kinds)})")
            sock.sendall(b"\x01")
            if struct.unpack(">I", take(4))[0] != 0:
                raise GuestError("qemu's VNC server refused the connection")
            sock.sendall(b"\x01")  # ClientInit: shared
            header = take(24)
            take(struct.unpack(">I", header[20:24])[0])  # the desktop's name
            # SetEncodings: raw, and the extended desktop size (-308) that lets a
            # viewer ask for a size; then SetDesktopSize with one screen.
            sock.sendall(struct.pack(">BBHii", 2, 0, 2, 0, -308))
            sock.sendall(struct.pack(">BBHHBBIHHHHI", 251, 0, width, height, 1, 0, 0, 0, 0, width, height, 0))
            # The server's answer (an ExtendedDesktopSize rectangle) is not awaited: the
            # guest's new mode is what counts, and is checked in the guest.
            time.sleep(0.2)
        except OSError as error:
            raise GuestError(f"cannot resize the display through qemu's VNC server: {error}")
        finally:
            sock.close()


def boot(image, build_dir, work_dir, sockets_dir, output, log, accel=None, arch="x86_64"):
    """A guest that answers on its serial line: KVM when it boots this kernel (a
    "Linux version" line within 10 s), else TCG; or the accelerator an earlier boot
    found. (machine, seconds to the agent). A foreign guest (arm64 on x86-64) is TCG's."""
    tries = ["kvm", "tcg"] if os.access("/dev/kvm", os.R_OK | os.W_OK) and arch == "x86_64" else ["tcg"]
    if accel:
        tries = [accel]
    for accel in tries:
        machine = Machine(image, build_dir, work_dir, sockets_dir, output, accel, arch)
        started = time.monotonic()
        machine.start()
        if accel == "kvm" and not machine.wait_for(r"Linux version", 10):
            log("KVM does not boot this kernel within 10 s: TCG instead")
            machine.stop()
            continue
        ready = machine.wait_for(r"^@@READY (\S+)$", 180 if arch == "x86_64" else 400)
        if ready:
            return machine, time.monotonic() - started
        machine.stop()
        if accel == "kvm":
            log("KVM started the kernel but the guest never answered: TCG instead")
            continue
        tail = "\n".join(open(os.path.join(work_dir, f"serial-{accel}.log"), errors="replace").read().splitlines()[-20:])
        raise GuestError(f"the guest did not boot (qemu: {machine.qemu_said() or 'no message'}); its serial log ends:\n{tail}")
    raise GuestError("no accelerator booted the guest")


def qemu_present(arch="x86_64"):
    return shutil.which(QEMU[arch]) is not None

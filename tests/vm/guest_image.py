"""The guest of the virtual-machine test: a small Debian root file system of the host's release, a kernel
and an initramfs of our own, built once and kept in a cache keyed by this recipe.

The root file system comes from mmdebstrap (the essential set plus the libraries the
programs load at run time) and becomes an ext4 image through `mke2fs -d`, with no loop
mount. The kernel is Debian's; its initramfs is busybox and the few modules the guest
needs, loaded in dependency order by `guest_init`, so no module tools run in the guest.

An arm64 guest (--arch arm64) runs a cross build of the console driver: its root is
unpacked by mmdebstrap for arm64 with no package configured (nothing of the target runs
on the host), and the few files configuring would make are written here; its kernel is
Debian's arm64 one.

The guest's kernel is by default its release's current one. $BEVEL_VM_KERNEL names
another, to see the same root on another kernel: a Debian release (trixie, whose
current linux-image-ARCH is fetched through apt from the release's archive, with lists
of its own), or a linux-image .deb file.

    python3 guest_image.py [--arch ARCH] CACHE_DIR PROGRAM...   builds (or finds) the
                                                  image for the programs and prints its folder
"""

import fcntl
import hashlib
import lzma
import os
import pathlib
import re
import shlex
import shutil
import stat
import subprocess
import sys
import tempfile
import time

HERE = pathlib.Path(__file__).resolve().parent
MIRROR = "http://deb.debian.org/debian"
def host_suite():
    """The guest is of the host's release: it runs the host's build over 9p, whose
    programs need the host's C library and the packages the host names."""
    try:
        for line in pathlib.Path("/etc/os-release").read_text().splitlines():
            if line.startswith("VERSION_CODENAME=") and line.split("=", 1)[1].strip():
                return line.split("=", 1)[1].strip().strip('"')
    except OSError:
        pass
    return "bookworm"


SUITE = host_suite()

# Beside the packages of the libraries the programs load (found with ldd at build
# time): libxkbcommon's keymaps and compose tables, udevd, kbd for chvt and kbd_mode,
# mount; Mesa for the one run of SDL's own KMS/DRM path, which draws only through EGL
# and GL.
GUEST_PACKAGES = [
    "xkb-data", "libx11-data", "udev", "kbd", "mount",
    "libgl1", "libglx-mesa0", "libegl1", "libegl-mesa0", "libgl1-mesa-dri", "libgbm1",
]

MESA_PACKAGES = {"libgl1", "libglx-mesa0", "libegl1", "libegl-mesa0", "libgl1-mesa-dri", "libgbm1"}

# Modules the initramfs loads (their dependencies are found in the modules themselves).
# crc32c_generic goes first: ext4 asks for "crc32c" through the crypto API, which would
# otherwise call a modprobe the initramfs does not have.
GUEST_MODULES = [
    "crc32c_generic", "virtio_pci", "virtio_blk", "ext4", "9pnet_virtio", "9p",
    "virtio_input", "evdev", "virtio_gpu", "uinput",
]


class Arch:
    """What differs between the guests of two architectures."""

    def __init__(self, name, deb, loader, extract):
        self.name, self.deb = name, deb
        # The target's dynamic loader on the host (multiarch), to list what a program
        # loads: run under qemu-user for a foreign target, as `ld.so --list`.
        self.loader = loader
        # True: the root is only unpacked (a foreign target's maintainer scripts cannot run).
        self.extract = extract


ARCHES = {
    "x86_64": Arch("x86_64", "amd64", None, False),
    "arm64": Arch("arm64", "arm64", "/lib/ld-linux-aarch64.so.1", True),
}

EXCLUDED_PATHS = ["/usr/share/doc/*", "/usr/share/man/*", "/usr/share/locale/*", "/usr/share/info/*"]


def kernel_setting():
    """$BEVEL_VM_KERNEL: "" (the release's own kernel), a Debian release's name, or a
    linux-image .deb file (its absolute path)."""
    value = os.environ.get("BEVEL_VM_KERNEL", "").strip()
    if value.endswith(".deb"):
        path = pathlib.Path(value).resolve()
        if not path.is_file():
            raise RuntimeError(f"BEVEL_VM_KERNEL names {value}, which is no file")
        return str(path)
    if value and not re.fullmatch(r"[a-z][a-z0-9-]*", value):
        raise RuntimeError(f"BEVEL_VM_KERNEL is '{value}': a Debian release's name (trixie) or a linux-image .deb")
    return value


def recipe_key(packages, arch, kernel=""):
    """A hash of everything that decides the image's content."""
    digest = hashlib.sha256()
    for name in ("guest_image.py", "guest_init"):
        digest.update((HERE / name).read_bytes())
    digest.update(" ".join(sorted(packages)).encode())
    digest.update(SUITE.encode())
    digest.update(arch.name.encode())
    if kernel:
        # The kernel asked for: a release by its name, a file by its path and size.
        digest.update(kernel.encode())
        if kernel.endswith(".deb"):
            digest.update(str(pathlib.Path(kernel).stat().st_size).encode())
    return digest.hexdigest()[:16]


def list_libraries(program, arch):
    if arch.loader is None:
        return run(["ldd", str(program)])
    emulator = shutil.which(f"qemu-{arch.name.replace('arm64', 'aarch64')}") or \
        shutil.which(f"qemu-{arch.name.replace('arm64', 'aarch64')}-static")
    if not emulator or not os.path.exists(arch.loader):
        raise RuntimeError(f"listing an {arch.name} program's libraries needs qemu-user and the target's "
                           f"C library (scripts/bootstrap cross-{arch.name})")
    return run([emulator, arch.loader, "--list", str(program)])


def packages_of(programs, arch=ARCHES["x86_64"]):
    """The Debian packages of the shared libraries the programs load (host and guest
    are of one release, so the host's package names are the guest's; a foreign
    target's libraries are the host's multiarch ones)."""
    found = set()
    for program in programs:
        for line in list_libraries(program, arch).splitlines():
            if "=>" not in line:
                continue
            library = line.split("=>")[1].split()[0]
            if not library.startswith("/"):
                raise RuntimeError(f"{program} needs {line.strip()}")
            real = os.path.realpath(library)
            candidates = {library, real} | {p[4:] for p in (library, real) if p.startswith("/usr/")} | \
                         {"/usr" + p for p in (library, real) if not p.startswith("/usr/")}
            owner = subprocess.run(["dpkg-query", "-S", *sorted(candidates)], stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, text=True).stdout
            names = {entry.split(":")[0].strip() for entry in owner.splitlines() if ":" in entry}
            if not names:
                raise RuntimeError(f"no Debian package holds {library}, which {program} loads")
            found |= {name for name in names if "," not in name}
    return found


def default_cache_root():
    if os.environ.get("BEVEL_VM_CACHE"):
        return pathlib.Path(os.environ["BEVEL_VM_CACHE"])
    base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
    return pathlib.Path(base) / "bevel-vm"


def log(message):
    print(f"guest image: {message}", flush=True)


# mmdebstrap makes a root file system owned by root, and mke2fs must read all of it:
# a user runs those steps through sudo, as the bootstrap does to install packages
# (without a password: a test has no terminal to ask on), and the image is then
# handed to the user.
AS_ROOT = [] if os.geteuid() == 0 else ["sudo", "-n"]


def as_root(command, **kwargs):
    try:
        return run(AS_ROOT + command, **kwargs)
    except RuntimeError as error:
        if AS_ROOT:
            raise RuntimeError(f"{error}\n(building the guest image needs root: run make test as root, "
                               "or as a user whose sudo needs no password)") from None
        raise


def remove_tree(path):
    if AS_ROOT and path.exists():
        subprocess.run(AS_ROOT + ["rm", "-rf", "--one-file-system", str(path)], check=False)
    shutil.rmtree(path, ignore_errors=True)


def run(command, **kwargs):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, **kwargs)
    if result.returncode != 0:
        tail = "\n".join(result.stdout.strip().splitlines()[-15:])
        raise RuntimeError(f"{command[0]} failed with status {result.returncode}:\n{tail}")
    return result.stdout


def ensure_image(cache_root=None, programs=(), arch_name="x86_64"):
    """The folder holding rootfs.ext4, vmlinuz and initrd.img, built when missing: the
    guest's packages and those of every library the programs load."""
    arch = ARCHES[arch_name]
    cache_root = pathlib.Path(cache_root or default_cache_root())
    cache_root.mkdir(parents=True, exist_ok=True)
    # Mesa serves only the x86-64 guest's run of SDL's own path.
    guest = GUEST_PACKAGES if not arch.extract else [p for p in GUEST_PACKAGES if p not in MESA_PACKAGES]
    packages = sorted(set(guest) | packages_of(programs, arch))
    kernel = kernel_setting()
    key = recipe_key(packages, arch, kernel)
    final = cache_root / key
    with open(cache_root / ".lock", "w") as lock:
        # One builder at a time: a second test waits here and then finds the image.
        fcntl.flock(lock, fcntl.LOCK_EX)
        if (final / "ready").exists():
            os.utime(final)
            return final
        # Images of other recipes (other branches, older commits) go once unused for a
        # week; the folders of interrupted builds (KEY.XXXX) at once, as no other
        # build runs while this one holds the lock.
        for old in cache_root.iterdir():
            interrupted = "." in old.name
            unused = time.time() - old.stat().st_mtime > 7 * 86400
            if old.is_dir() and old.name != key and (interrupted or unused):
                shutil.rmtree(old, ignore_errors=True)
        work = pathlib.Path(tempfile.mkdtemp(prefix=f"{key}.", dir=cache_root))
        try:
            build(work, packages, arch, kernel)
            (work / "ready").write_text(key + "\n")
            shutil.rmtree(final, ignore_errors=True)
            os.rename(work, final)
        finally:
            remove_tree(work)
    return final


# An unpacked root's essential packages, named: the agent's shell and tools (bash,
# coreutils, util-linux's mount, setsid and dmesg, perl, grep, sed, procps) and the
# users and groups of base-passwd.
UNPACKED_ESSENTIALS = [
    "base-files", "base-passwd", "bash", "coreutils", "dash", "util-linux", "perl-base", "grep", "sed",
    "procps", "libc-bin", "findutils", "diffutils", "tar", "gzip",
]


def build(out, packages, arch, kernel_from=""):
    log(f"building an {arch.name} guest in {out} (mmdebstrap from {MIRROR}, then mke2fs -d)")
    root = out / "root"
    if arch.extract:
        as_root(["mmdebstrap", "--variant=extract", "--mode=auto", "--quiet", f"--architectures={arch.deb}",
                 "--aptopt=APT::Install-Recommends \"false\"",
                 *[f"--dpkgopt=path-exclude={p}" for p in EXCLUDED_PATHS],
                 "--include=" + ",".join(sorted(set(packages) | set(UNPACKED_ESSENTIALS))),
                 SUITE, str(root), MIRROR])
        settle_unpacked(root)
    else:
        as_root(["mmdebstrap", "--variant=essential", "--mode=auto", "--quiet",
             "--aptopt=APT::Install-Recommends \"false\"",
             *[f"--dpkgopt=path-exclude={p}" for p in EXCLUDED_PATHS],
             "--include=" + ",".join(packages),
             SUITE, str(root), MIRROR])
    as_root(["sh", "-c", f"echo bevel-vm > {shlex.quote(str(root / 'etc/hostname'))}"])
    kernel = out / "kernel"
    version = fetch_kernel(kernel, arch, kernel_from)
    shutil.copy(kernel / "boot" / f"vmlinuz-{version}", out / "vmlinuz")
    # Debian 13's kernel package keeps its modules under /usr (the merged /usr).
    modules = next((d for d in (kernel / "lib/modules" / version, kernel / "usr/lib/modules" / version) if d.is_dir()),
                   None)
    if modules is None:
        raise RuntimeError(f"the kernel package {version} holds no modules folder")
    make_initramfs(modules, out / "initrd.img", target_busybox(out, arch))
    shutil.rmtree(kernel)
    shutil.rmtree(out / "busybox", ignore_errors=True)
    make_ext4(root, out / "rootfs.ext4")
    remove_tree(root)
    (out / "kernel-version").write_text(version + "\n")
    log(f"built: kernel {version}, root file system {(out / 'rootfs.ext4').stat().st_size // 2**20} MiB")


def settle_unpacked(root):
    """What the maintainer scripts of an unpacked root would have made that the guest
    needs: the users and groups (udev's rules name groups), and a merged /usr where
    the packages left none."""
    script = f"""set -e
cd {shlex.quote(str(root))}
for d in bin sbin lib; do [ -e $d ] || ln -s usr/$d $d; done
[ -s etc/passwd ] || cp usr/share/base-passwd/passwd.master etc/passwd
[ -s etc/group ] || cp usr/share/base-passwd/group.master etc/group
for g in input video render kvm tty disk audio; do grep -q "^$g:" etc/group || echo "$g:x:$((200 + $(wc -l <etc/group))):" >>etc/group; done
"""
    as_root(["sh", "-c", script])


def apt_of_release(folder, suite, arch):
    """apt-get's options for another Debian release's archive, with sources and lists
    of its own in folder (the system's apt set-up is left alone); fetched now."""
    lists = folder / "lists"
    (lists / "partial").mkdir(parents=True)
    (folder / "archives" / "partial").mkdir(parents=True)
    (folder / "sources.list").write_text(f"deb [arch={arch.deb}] {MIRROR} {suite} main\n")
    options = [f"-oDir::Etc::SourceList={folder / 'sources.list'}", "-oDir::Etc::SourceParts=/dev/null",
               f"-oDir::State::Lists={lists}", f"-oDir::Cache={folder}", "-oDir::State::status=/dev/null",
               f"-oAPT::Architecture={arch.deb}", f"-oAPT::Architectures={arch.deb}"]
    log(f"the kernel of {suite}: its package lists from {MIRROR}")
    run(["apt-get", "-q", *options, "update"])
    return options


def fetch_kernel(folder, arch=ARCHES["x86_64"], kernel_from=""):
    """Unpacks the guest's kernel package into folder: the archive's current
    linux-image-DEB_ARCH (of the release kernel_from names, else the host's), or the
    .deb file kernel_from names. Its version."""
    folder.mkdir()
    if kernel_from.endswith(".deb"):
        package = pathlib.Path(kernel_from)
    else:
        apt = apt_of_release(folder / "apt", kernel_from, arch) if kernel_from else []
        meta_name = f"linux-image-{arch.deb}"
        suffix = f":{arch.deb}" if arch.extract else ""
        run(["apt-get", "download", "-q", *apt, meta_name + suffix], cwd=folder)
        meta = next(folder.glob(f"{meta_name}_*.deb"))
        depends = run(["dpkg-deb", "-f", str(meta), "Depends"])
        match = re.search(rf"linux-image-([0-9][^ ,]*-{arch.deb})", depends)
        if not match:
            raise RuntimeError(f"cannot find the kernel package in {meta_name}'s Depends: {depends.strip()}")
        run(["apt-get", "download", "-q", *apt, f"linux-image-{match.group(1)}{suffix}"], cwd=folder)
        package = next(folder.glob(f"linux-image-{match.group(1)}_*.deb"))
    run(["dpkg-deb", "-x", str(package), str(folder)])
    for deb in folder.glob("*.deb"):
        deb.unlink()
    shutil.rmtree(folder / "apt", ignore_errors=True)
    versions = [p.name[len("vmlinuz-"):] for p in (folder / "boot").glob("vmlinuz-*")]
    if len(versions) != 1:
        raise RuntimeError(f"the kernel package {package.name} holds {len(versions)} kernels, not one")
    return versions[0]


def module_name(path):
    return path.name.split(".ko")[0].replace("-", "_")


def module_files(modules_dir):
    """Module name (dashes as underscores) -> its .ko file (.ko.xz where the kernel
    package compresses them, as Debian 13's does)."""
    found = {}
    for pattern in ("*.ko", "*.ko.xz"):
        for path in modules_dir.rglob(pattern):
            found[module_name(path)] = path
    return found


def module_bytes(path):
    data = path.read_bytes()
    return lzma.decompress(data) if path.name.endswith(".xz") else data


def builtin_modules(modules_dir):
    """The modules built into the kernel: nothing to load for them."""
    try:
        lines = (modules_dir / "modules.builtin").read_text().splitlines()
    except OSError:
        return set()
    return {module_name(pathlib.Path(line.strip())) for line in lines if line.strip()}


def module_depends(path):
    match = re.search(rb"\0depends=([^\0]*)\0", b"\0" + module_bytes(path))
    if not match or not match.group(1):
        return []
    return [name.replace("-", "_") for name in match.group(1).decode().split(",") if name]


def load_order(modules_dir, wanted):
    files = module_files(modules_dir)
    builtin = builtin_modules(modules_dir)
    order, seen = [], set()

    def visit(name):
        if name in seen or (name in builtin and name not in files):
            return
        if name not in files:
            raise RuntimeError(f"the kernel has no module {name}")
        seen.add(name)
        for dependency in module_depends(files[name]):
            visit(dependency)
        order.append(name)

    for name in wanted:
        visit(name)
    return [(name, files[name]) for name in order]


class Cpio:
    """A newc archive, the initramfs format, written from memory."""

    def __init__(self):
        self.data = bytearray()
        self.inode = 1

    def _entry(self, name, mode, body=b""):
        header = "070701" + "".join(f"{v:08x}" for v in (
            self.inode, mode, 0, 0, 1, 0, len(body), 0, 0, 0, 0, len(name) + 1, 0))
        self.inode += 1
        self.data += header.encode() + name.encode() + b"\0"
        self.data += b"\0" * (-len(self.data) % 4)
        self.data += body
        self.data += b"\0" * (-len(self.data) % 4)

    def folder(self, name):
        self._entry(name, stat.S_IFDIR | 0o755)

    def file(self, name, body, mode=0o644):
        self._entry(name, stat.S_IFREG | mode, body)

    def symlink(self, name, target):
        self._entry(name, stat.S_IFLNK | 0o777, target.encode())

    def finish(self):
        self._entry("TRAILER!!!", 0)
        return bytes(self.data)


def target_busybox(out, arch):
    """The busybox of the initramfs: the host's, or for a foreign guest the target's
    busybox-static, unpacked from Debian's package."""
    if not arch.extract:
        busybox = shutil.which("busybox")
        if not busybox:
            raise RuntimeError("busybox is needed for the initramfs (the busybox-static package)")
        return busybox
    folder = out / "busybox"
    folder.mkdir()
    run(["apt-get", "download", "-q", f"busybox-static:{arch.deb}"], cwd=folder)
    run(["dpkg-deb", "-x", str(next(folder.glob("busybox-static_*.deb"))), str(folder)])
    found = next((p for p in (folder / "bin/busybox", folder / "usr/bin/busybox") if p.is_file()), None)
    if found is None:
        raise RuntimeError(f"busybox-static:{arch.deb} holds no bin/busybox")
    return found


def make_initramfs(modules_dir, target, busybox):
    archive = Cpio()
    for name in ("bin", "dev", "proc", "sys", "newroot", "modules"):
        archive.folder(name)
    archive.file("bin/busybox", pathlib.Path(busybox).read_bytes(), 0o755)
    archive.symlink("bin/sh", "busybox")
    archive.file("init", (HERE / "guest_init").read_bytes(), 0o755)
    order = load_order(modules_dir, GUEST_MODULES)
    for name, path in order:
        archive.file(f"modules/{name}.ko", module_bytes(path))
    archive.file("modules/order", ("\n".join(name for name, _ in order) + "\n").encode())
    target.write_bytes(archive.finish())


def make_ext4(root, target):
    used = int(as_root(["du", "-s", "--block-size=1M", str(root)]).split()[0])
    size = used + used // 4 + 64
    as_root(["mke2fs", "-q", "-t", "ext4", "-L", "bevel-root", "-d", str(root), str(target), f"{size}M"])
    if AS_ROOT:
        as_root(["chown", f"{os.getuid()}:{os.getgid()}", str(target)])


if __name__ == "__main__":
    arguments = sys.argv[1:]
    arch_name = "x86_64"
    if arguments[:1] == ["--arch"]:
        arch_name, arguments = arguments[1], arguments[2:]
    try:
        print(ensure_image(arguments[0], arguments[1:], arch_name))
    except (RuntimeError, OSError) as error:
        print(f"guest image: {error}", file=sys.stderr)
        sys.exit(1)

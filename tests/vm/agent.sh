#!/bin/bash
# The test's agent: the guest's process 1 after the initramfs. It readies the system
# (file systems, udev, a quiet text console on tty1), then reads commands from the
# serial line, one a line as "ID COMMAND", runs each in its own shell and answers
# "@@END ID STATUS". Programs started with `launch` run on tty1 as the leaders of
# their own sessions; their output goes to files on the work share.
work=$(dirname "$(readlink -f "$0")")
export PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=linux LANG=C.UTF-8 XDG_RUNTIME_DIR=/run/user/0

mount -t proc proc /proc
mount -t sysfs sysfs /sys
mkdir -p /dev/pts /dev/shm
mount -t devpts devpts /dev/pts
mount -t tmpfs tmpfs /run
mount -t tmpfs tmpfs /dev/shm
mkdir -m 700 -p "$XDG_RUNTIME_DIR"

# The serial line: ttyS0 on a PC, ttyAMA0 on the arm board (bevel_serial= on the
# kernel's command line).
serial=/dev/ttyS0
for word in $(cat /proc/cmdline); do
  [[ $word == bevel_serial=* ]] && serial=/dev/${word#bevel_serial=}
done
export BEVEL_AGENT_SERIAL=$serial
exec <"$serial" >"$serial" 2>&1
stty -echo -onlcr
# Kernel messages stay off the serial line and the screen from here on.
dmesg -n 1

/lib/systemd/systemd-udevd --daemon >/dev/null 2>&1 && udevadm trigger --action=add && udevadm settle -t 30 ||
  echo "@@NOTE udev did not start"

# tty1 in a known state: no blinking cursor (so two pictures of the same text are the
# same pixels), one line of text on it.
echo 0 >/sys/class/graphics/fbcon/cursor_blink 2>/dev/null
chvt 1
printf '\033[H\033[2J\033[?25lbevel virtual machine: tty1\r\n' >/dev/tty1

# A program that crashes leaves its core on the work share, for gdb on the host.
ulimit -c unlimited
echo "$work/core.%e.%p" >/proc/sys/kernel/core_pattern

declare -A pids
default_signals='$SIG{INT} = $SIG{QUIT} = "DEFAULT"; exec @ARGV or die "$ARGV[0]: $!\n"'

# launch NAME DIR [VAR=VALUE...] PROGRAM [ARGS...]: on tty1, its controlling terminal.
launch() { start_program tty "$@"; }

# launch_service NAME DIR [VAR=VALUE...] PROGRAM [ARGS...]: as a service starts it,
# with standard input /dev/null and no controlling terminal.
launch_service() { start_program service "$@"; }

start_program() {
  local how=$1 name=$2 dir=$3 vars=()
  shift 3
  while [[ $1 == *=* ]]; do
    vars+=("$1")
    shift
  done
  cd "$dir" || return 1
  # setsid does not fork here (the agent's children are no group leaders), so $! is
  # the program itself, the leader of its own session. A shell without job control
  # starts its background programs with SIGINT and SIGQUIT ignored; perl (essential
  # in Debian) sets them back as a terminal's shell has them.
  if [[ $how == tty ]]; then
    env "${vars[@]}" setsid -c perl -e "$default_signals" "$@" </dev/tty1 >"$work/$name.out" 2>"$work/$name.err" &
  else
    env "${vars[@]}" setsid perl -e "$default_signals" "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err" &
  fi
  pids[$name]=$!
  cd /
  echo "@@PID $name ${pids[$name]}"
}

# no_udev: udevd ends and its records go, as on a board that never ran it.
no_udev() {
  udevadm control --exit 2>/dev/null
  rm -rf /run/udev
  echo "@@UDEV off"
}

# with_udev: udevd again, every device described.
with_udev() {
  /lib/systemd/systemd-udevd --daemon >/dev/null 2>&1 && udevadm trigger --action=add && udevadm settle -t 30
  echo "@@UDEV on $?"
}

# finish NAME: waits for the program, then prints its status (128 + N: signal N).
finish() {
  local status=0
  wait "${pids[$1]}" || status=$?
  echo "@@STATUS $1 $status"
}

# figures NAME: what the kernel says of the running program.
figures() {
  local pid=${pids[$1]}
  echo "@@FIGURES $1 $(grep -E '^(VmRSS|VmHWM|Threads):' /proc/$pid/status | tr -s ' \t\n' ' ')"
}

# typed: one line typed on tty1's keyboard, read by a shell that owns tty1. Returns
# once the shell has tty1 open, so no key typed from then on is lost.
typed() {
  setsid -c bash -c 'echo "@@READING" >"$BEVEL_AGENT_SERIAL"; IFS= read -r -t 60 line; echo "@@TYPED [$line]" >"$BEVEL_AGENT_SERIAL"' \
    </dev/tty1 >/dev/null 2>&1 &
  pids[typed]=$!
}

echo "@@READY $(uname -r)"
while IFS= read -r line; do
  line=${line%$'\r'}
  id=${line%% *}
  command=${line#* }
  eval "$command"
  echo "@@END $id $?"
done
echo "@@AGENT-EOF"
sleep 1
poweroff -f

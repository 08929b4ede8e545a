#!/usr/bin/env bash
# scripts/bootstrap against stand-ins for id, dpkg-query, sudo and apt-get, on a
# PATH that holds nothing else: who may install, what it says when nobody can, and
# that the package manager never gets a terminal to ask on.
#   bootstrap_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source_dir=$1 work=$2
rm -rf "$work"
mkdir -p "$work/tree/scripts/packages" "$work/bin"
cp "$source_dir/scripts/bootstrap" "$work/tree/scripts/"
printf '# a comment\npkg-a\npkg-b\n\npkg-a\n' >"$work/tree/scripts/packages/run"
printf 'pkg-c\n' >"$work/tree/scripts/packages/test"
# One package under two names (either release's), one of another architecture.
printf 'pkg-new|pkg-old\nlib-x:arm64\n' >"$work/tree/scripts/packages/cross"

for tool in bash env dirname grep mkdir mktemp tail sed paste cat readlink true; do
  ln -s "$(type -P $tool)" "$work/bin/$tool"
done
# FAKE_UID: the user; FAKE_MISSING: packages not installed; FAKE_SUDO: none, password
# or ok; FAKE_APT: ok or fail. Every apt-get call is recorded with its setting and input.
cat >"$work/bin/id" <<'SH'
#!/bin/bash
echo "$FAKE_UID"
SH
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/bash
name=${!#}
[[ " $FAKE_MISSING " == *" $name "* ]] && exit 1
printf 'install ok installed'
SH
cat >"$work/bin/sudo-stand-in" <<'SH'
#!/bin/bash
[ "$1" = -n ] && shift
if [ "$FAKE_SUDO" = password ]; then
  echo "sudo: a password is required" >&2
  exit 1
fi
echo "sudo $*" >>"$FAKE_CALLS"
exec "$@"
SH
cat >"$work/bin/apt-get" <<'SH'
#!/bin/bash
echo "apt-get DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-} stdin=$(readlink /proc/self/fd/0) $*" >>"$FAKE_CALLS"
[ "$FAKE_APT" = fail ] && [[ " $* " == *" install "* ]] && { echo "E: Unable to locate package pkg-b"; exit 100; }
case " $* " in
  *" install "*) echo "0 upgraded, 7 newly installed, 0 to remove and 0 not upgraded."
                 echo "Need to get 1,234 kB of archives."
                 echo "After this operation, 5,678 kB of additional disk space will be used." ;;
esac
SH
# FAKE_OFFERED: the packages apt has a candidate for; FAKE_FOREIGN: dpkg's other
# architectures.
cat >"$work/bin/apt-cache" <<'SH'
#!/bin/bash
[[ " $FAKE_OFFERED " == *" $2 "* ]] && echo "  Candidate: 1.0" || echo "  Candidate: (none)"
SH
cat >"$work/bin/dpkg" <<'SH'
#!/bin/bash
case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) [ -z "$FAKE_FOREIGN" ] || echo "$FAKE_FOREIGN" ;;
  *) echo "dpkg $*" >>"$FAKE_CALLS" ;;
esac
SH
chmod +x "$work/bin/id" "$work/bin/dpkg-query" "$work/bin/sudo-stand-in" "$work/bin/apt-get" \
  "$work/bin/apt-cache" "$work/bin/dpkg"

# The input the command is given (no terminal): the package manager must not read it.
printf 'y\n1\n' >"$work/answers"
failures=0
# case NAME EXPECTED_STATUS UID MISSING SUDO APT PURPOSES -- then the checks on its output
run_case() {
  local name=$1 expected=$2
  export FAKE_UID=$3 FAKE_MISSING=$4 FAKE_SUDO=$5 FAKE_APT=$6
  export FAKE_CALLS=$work/$name.calls
  rm -f "$work/bin/sudo" "$FAKE_CALLS"
  touch "$FAKE_CALLS"
  [ "$FAKE_SUDO" = none ] || ln -s sudo-stand-in "$work/bin/sudo"
  out=$work/$name.out
  status=0
  (cd "$work" && env -i PATH="$work/bin" BEVEL_BOOTSTRAP_LOG="$work/$name.log" \
     FAKE_UID="$FAKE_UID" FAKE_MISSING="$FAKE_MISSING" FAKE_SUDO="$FAKE_SUDO" FAKE_APT="$FAKE_APT" \
     FAKE_CALLS="$FAKE_CALLS" FAKE_OFFERED="${FAKE_OFFERED:-}" FAKE_FOREIGN="${FAKE_FOREIGN:-}" bash "$work/tree/scripts/bootstrap" $7 <"$work/answers" >"$out" 2>&1) || status=$?
  current=$name
  [ "$status" = "$expected" ] || problem "status $status, not $expected"
}
problem() {
  echo "bootstrap test $current: $*"
  sed 's/^/  | /' "$work/$current.out" "$FAKE_CALLS"
  failures=$((failures + 1))
}
says() { grep -qF -- "$1" "$out" || problem "does not say \"$1\""; }
never_installs() {
  if grep -q 'apt-get' "$FAKE_CALLS"; then problem "ran apt-get"; fi
  if grep -q '^bootstrap: [^ ]*: installing' "$out"; then problem "claims to install"; fi
}

run_case installed 0 0 "" none ok "run test"
says "run+test: the 3 packages are installed"
never_installs

run_case no-sudo 1 1000 "pkg-b pkg-c" none ok "run test"
says "you are not root and sudo is not installed"
says "  apt-get update && apt-get install -y --no-install-recommends pkg-b pkg-c"
[ "$(wc -l <"$out")" -eq 4 ] || problem "says more than its one message"
never_installs

run_case sudo-password 1 1000 "pkg-a" password ok run
says "sudo needs a password and there is no terminal to type it on (sudo: a password is required)"
says "apt-get install -y --no-install-recommends pkg-a"
never_installs

run_case sudo 0 1000 "pkg-a pkg-b" ok ok run
says "bootstrap: run: installing 2 packages (pkg-a pkg-b)"
says "7 packages in all; 1,234 kB downloaded; 5,678 kB more on disk"
[ "$(wc -l <"$out")" -eq 1 ] || problem "prints more than one line"
grep -q '^sudo env DEBIAN_FRONTEND=noninteractive .*apt-get .* install -y --no-install-recommends pkg-a pkg-b$' "$FAKE_CALLS" ||
  problem "does not install through sudo with DEBIAN_FRONTEND passed on"
grep -q '^apt-get DEBIAN_FRONTEND=noninteractive stdin=/dev/null .*install' "$FAKE_CALLS" ||
  problem "apt-get ran without DEBIAN_FRONTEND=noninteractive or with an input to read"

run_case root-fails 1 0 "pkg-b" none fail run
says "failed; the end of"
says "E: Unable to locate package pkg-b"

run_case unknown 1 0 "" none ok "run nonsense"
says 'no purpose "nonsense" (known: cross run test)'

# Either name counts once installed; the missing one is installed under the name
# apt offers, after its architecture is added to dpkg (once, and only if new).
run_case either-installed 0 0 "pkg-new" none ok cross
says "cross: the 2 packages are installed"
never_installs

export FAKE_OFFERED="pkg-old lib-x:arm64"
run_case other-arch 0 0 "pkg-new pkg-old lib-x:arm64" none ok cross
says "bootstrap: cross: installing 2 packages (pkg-old lib-x:arm64)"
grep -q '^dpkg --add-architecture arm64$' "$FAKE_CALLS" || problem "does not add the arm64 architecture"
[ "$(grep -n 'add-architecture\|apt-get .*update' "$FAKE_CALLS" | head -1 | grep -c add-architecture)" = 1 ] ||
  problem "adds the architecture after apt's update"

export FAKE_FOREIGN=arm64
run_case arch-known 0 0 "lib-x:arm64" none ok cross
if grep -q 'add-architecture' "$FAKE_CALLS"; then problem "adds an architecture dpkg has"; fi
unset FAKE_OFFERED FAKE_FOREIGN

[ $failures -eq 0 ] && echo "bootstrap test: all cases passed"
[ $failures -eq 0 ]

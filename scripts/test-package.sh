#!/usr/bin/env bash
# Installs the .deb that `make package` made into a scratch root with dpkg, and checks what it
# installed; `make test-package` makes the package first.
set -euo pipefail
root_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$root_dir"
deb=$(ls -t build-release/vandrel_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "no package in build-release/: run make package first"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/var/lib/dpkg/info" "$scratch/var/lib/dpkg/updates"
touch "$scratch/var/lib/dpkg/status"
dpkg --root="$scratch" --force-depends --force-not-root --force-script-chrootless -i "$deb" >/dev/null 2>&1
dpkg --root="$scratch" -L vandrel | grep -qx /usr/bin/vandrel
test -x "$scratch/usr/bin/vandrel"
test -f "$scratch/usr/share/man/man1/vandrel.1.gz"
test -f "$scratch/usr/share/doc/vandrel/copyright"
test -f "$scratch/usr/share/doc/vandrel/examples/VANDREL.CFG"
test -f "$scratch/usr/share/doc/vandrel/README.md"
test -f "$scratch/usr/share/doc/vandrel/docs/demo-page.png"  # the README's picture
test -f "$scratch/usr/share/doc/vandrel/docs/guide.md"  # a guide the README links
test -x "$scratch/usr/share/doc/vandrel/examples/boards/wwiv/vandrel-logoff"  # a guide's script
test -f "$scratch/usr/share/doc/vandrel/examples/templates/lastcall.ans"  # a template
scripts/check-man-page.sh "$scratch/usr/share/man/man1/vandrel.1.gz"
# Debian's own check of the package: no error and no warning.
if command -v lintian >/dev/null; then
  if ! findings=$(lintian --fail-on error,warning "$deb" 2>&1); then
    echo "lintian finds fault with $deb:"; echo "$findings"; exit 1
  fi
else
  echo "lintian is not installed (Debian package lintian)"; exit 1
fi
folder=$(mktemp -d)
out=$(cd "$folder" && "$scratch/usr/bin/vandrel" </dev/null)
rm -rf "$folder"
[ "$out" = "Input file not found: KELVORIN.CFG !!" ] || { echo "installed vandrel said: $out"; exit 1; }
# make install and make uninstall into a scratch root: what one puts in place the other removes.
staged=$(mktemp -d)
trap 'rm -rf "$scratch" "$staged"' EXIT
make --no-print-directory install DESTDIR="$staged" PREFIX=/usr >/dev/null
test -x "$staged/usr/bin/vandrel"
test -f "$staged/usr/share/doc/vandrel/examples/VANDREL.CFG"
said=$(make --no-print-directory uninstall DESTDIR="$staged" PREFIX=/usr)
echo "$said" | grep -qx "removed $staged/usr/bin/vandrel" || { echo "make uninstall said: $said"; exit 1; }
left=$(find "$staged" ! -type d)
[ -z "$left" ] || { echo "make uninstall left: $left"; exit 1; }
[ ! -e "$staged/usr/share/doc/vandrel" ] || { echo "make uninstall left the doc folder"; exit 1; }
# Nothing left to remove is a failure, that says so.
if again=$(make --no-print-directory uninstall DESTDIR="$staged" PREFIX=/usr 2>&1); then
  echo "make uninstall found nothing and succeeded: $again"; exit 1
fi
echo "$again" | grep -q "nothing of vandrel is installed" || { echo "make uninstall said: $again"; exit 1; }
echo "package $deb is lintian-clean and installs /usr/bin/vandrel, vandrel(1), the example, the board guides' files and the templates; make uninstall removes what make install put in place: 1 passed, 0 failed"

#!/usr/bin/env bash
# packaging/install-check.sh PACKAGE.deb
# Installs the package as a user does (apt-get resolves its dependencies), then runs and checks
# what it installed, from the installed paths only.
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "$1")
id=org.example.QalixDecoder
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
fail() { echo "install-check: $*" >&2; exit 1; }

export DEBIAN_FRONTEND=noninteractive
work=$(mktemp -d)
# The machine is left as found: a package that the check installed is removed again.
if dpkg-query -W -f='${Status}' qalix-decoder 2> /dev/null | grep -q "install ok installed"; then
  trap 'rm -rf "$work"' EXIT
else
  trap 'rm -rf "$work"; $sudo apt-get remove -y -qq qalix-decoder > /dev/null' EXIT
fi

# --reinstall: a package of the same version may be installed from an earlier build.
$sudo apt-get install -y -qq --reinstall "$deb" > /dev/null
echo "installed $(dpkg-query -W -f='${Package} ${Version}' qalix-decoder): $(dpkg-query -W -f='${Depends}' qalix-decoder)"

[ "$(command -v qalix-export)" = /usr/bin/qalix-export ] || fail "qalix-export is not found in /usr/bin"
/usr/bin/qalix-export --version

/usr/bin/qalix-export -o "$work/pass.csv" samples/pass.kss
[ "$(wc -l < "$work/pass.csv")" -eq 151 ] || fail "the CSV of samples/pass.kss has not a header and 150 beacons"
build/bin/qalix-export -o "$work/built.csv" samples/pass.kss 2> /dev/null
cmp -s "$work/pass.csv" "$work/built.csv" || fail "the installed exporter writes another CSV than the built one"

# The window must come up and keep running until the timeout ends it (status 124).
status=0
QT_QPA_PLATFORM=offscreen timeout 5 /usr/bin/qalix-decoder samples/pass.kss > "$work/window.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || { cat "$work/window.log"; fail "the window ended with status $status before the timeout"; }
echo "qalix-decoder: the window ran offscreen until the timeout"

desktop-file-validate /usr/share/applications/$id.desktop
appstreamcli validate --no-net /usr/share/metainfo/$id.metainfo.xml
xmllint --noout /usr/share/mime/packages/$id.xml
# The package's trigger has rebuilt the MIME database: the type and its name pattern are in it.
[ -f /usr/share/mime/application/x-kiss-capture.xml ] || fail "the MIME database has no application/x-kiss-capture"
grep -q ':application/x-kiss-capture:\*\.kss' /usr/share/mime/globs2 || fail "*.kss is not in the MIME globs"
grep -q "^application/x-kiss-capture=.*$id.desktop" /usr/share/applications/mimeinfo.cache \
  || fail "the desktop entry is not registered for application/x-kiss-capture"
for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256; do
  [ -f /usr/share/icons/hicolor/$size/apps/$id.png ] || fail "no $size icon"
done
[ -f /usr/share/icons/hicolor/scalable/apps/$id.svg ] || fail "no scalable icon"
for page in qalix-decoder qalix-export; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "/usr/share/man/man1/$page.1.gz" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "manual page of $page: $warnings"
done
echo "install-check: the installed programs run and the desktop files, icons and manual pages are sound"

#!/usr/bin/env bash
# Installs the Debian 12 packages Korvel Pad builds and runs with (only those missing; the
# bookmark page's web engine among them).
# With --test, also what only the test suite needs (LibreOffice reads the RTF we write; poppler
# reads back the PDF pages we write; the desktop's tools check the installed files and the
# Debian package; clang and libFuzzer build the fuzz harnesses; one run of the organizer's
# tests uses another time zone and a German locale; Python's vCard and iCalendar readers check
# what we export).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev libsqlite3-dev libsodium-dev
  qt6-multimedia-dev qt6-webengine-dev libical-dev libzip-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth
)
test_packages=(libreoffice-writer-nogui poppler-utils
  desktop-file-utils appstream shared-mime-info libglib2.0-bin man-db lintian dpkg-dev
  clang libfuzzer-14-dev locales tzdata python3-vobject python3-icalendar zip unzip)
with_tests=0
for arg in "$@"; do
  case "$arg" in
    --test) with_tests=1 ;;
    *) echo "usage: $0 [--test]" >&2; exit 2 ;;
  esac
done
missing() {
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
test_locale=de_DE.UTF-8
has_test_locale() { locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; }
mapfile -t missing_build < <(missing "${packages[@]}")
missing_test=()
make_locale=0
[ "$with_tests" -eq 1 ] && mapfile -t missing_test < <(missing "${test_packages[@]}")
[ "$with_tests" -eq 1 ] && ! has_test_locale && make_locale=1
[ ${#missing_build[@]} -eq 0 ] && [ ${#missing_test[@]} -eq 0 ] && [ "$make_locale" -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
[ ${#missing_build[@]} -eq 0 ] && [ ${#missing_test[@]} -eq 0 ] || $sudo apt-get update -qq
[ ${#missing_build[@]} -eq 0 ] || $sudo apt-get install -y -qq --no-install-recommends "${missing_build[@]}"
# LibreOffice converts headless only with what it recommends (its fonts and filters).
[ ${#missing_test[@]} -eq 0 ] || $sudo apt-get install -y -qq "${missing_test[@]}"
# The German locale of that run is made from the locales package's sources.
[ "$make_locale" -eq 0 ] || $sudo localedef -i de_DE -f UTF-8 "$test_locale"

#!/usr/bin/env bash
# Installs the Debian 12 packages Korvel Pad builds and runs with (only those missing).
# With --test, also what only the test suite needs (LibreOffice reads the RTF we write; poppler
# reads back the PDF pages we write; the desktop's tools check the installed files and the
# Debian package; clang and libFuzzer build the fuzz harnesses).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools libgl-dev libsqlite3-dev libsodium-dev
  qt6-multimedia-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core xvfb xauth
)
test_packages=(libreoffice-writer-nogui poppler-utils
  desktop-file-utils appstream shared-mime-info libglib2.0-bin man-db lintian dpkg-dev
  clang libfuzzer-14-dev)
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
mapfile -t missing_build < <(missing "${packages[@]}")
missing_test=()
[ "$with_tests" -eq 1 ] && mapfile -t missing_test < <(missing "${test_packages[@]}")
[ ${#missing_build[@]} -eq 0 ] && [ ${#missing_test[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
[ ${#missing_build[@]} -eq 0 ] || $sudo apt-get install -y -qq --no-install-recommends "${missing_build[@]}"
# LibreOffice converts headless only with what it recommends (its fonts and filters).
[ ${#missing_test[@]} -eq 0 ] || $sudo apt-get install -y -qq "${missing_test[@]}"

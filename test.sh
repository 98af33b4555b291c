#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# runs the whole test suite, then runs each fuzz harness for a bounded time (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh --test
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKP_SANITIZE=ON -DKP_BUILD_BENCH=ON -DKP_WERROR=ON
cmake --build build/test
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
# GCC 12's leak checker can crash reading the thread-local blocks of plugins Qt loads (the
# JPEG reader): "Tracer caught signal 11". Not tracking __tls_get_addr avoids that.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The tests that hand our RTF to LibreOffice fail here rather than skip when it is missing.
export KP_REQUIRE_LIBREOFFICE=1
ctest --test-dir build/test --output-on-failure -j2
./scripts/fuzz.sh

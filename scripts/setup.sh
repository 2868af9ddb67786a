#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian machine: clang and lld, which
# build for the mingw-w64 target, and LLVM's tools that strip the programs and read their PDBs;
# the mingw-w64 cross compilers, whose runtime and headers those builds use and which the header
# and consumer tests compile with too; Wine (32- and 64-bit), Xvfb, CMake, the GoogleTest
# sources, unzip (the archive test unpacks with it, as a user would), the source checks' clang
# tools, shellcheck, and the SANE network daemon with its test device for the scripted scan.
# Safe to run again.
# Usage: scripts/setup.sh [--bench]   (--bench: also gnuplot, which draws the benchmark's plot)
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"

bench=0
for arg in "$@"; do
    case "${arg}" in
    --bench) bench=1 ;;
    *) echo "usage: $0 [--bench]" >&2; exit 2 ;;
    esac
done

need=()
command -v clang >/dev/null || need+=(clang)
command -v clang++ >/dev/null || need+=(clang)
command -v ld.lld >/dev/null || need+=(lld)
command -v llvm-pdbutil >/dev/null || need+=(llvm)
command -v llvm-readobj >/dev/null || need+=(llvm)
command -v llvm-objcopy >/dev/null || need+=(llvm)
command -v i686-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-i686)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || need+=(g++-mingw-w64-x86-64)
command -v i686-w64-mingw32-objdump >/dev/null || need+=(binutils-mingw-w64-i686)
command -v x86_64-w64-mingw32-objcopy >/dev/null || need+=(binutils-mingw-w64-x86-64)
command -v wine >/dev/null || need+=(wine)
dpkg -s wine32:i386 >/dev/null 2>&1 || need+=(wine32:i386)
dpkg -s wine64 >/dev/null 2>&1 || need+=(wine64)
# Wine's X11 driver confines the pointer (ClipCursor) only through XInput2; the 32-bit Wine
# needs the 32-bit library, which its packages only recommend.
dpkg -s libxi6:i386 >/dev/null 2>&1 || need+=(libxi6:i386)
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xvfb-run >/dev/null || need+=(xvfb)
# The SANE network daemon and its test device, for the scripted scan.
command -v saned >/dev/null || need+=(sane-utils)
dpkg -s libsane1 >/dev/null 2>&1 || need+=(libsane1)
# The scripted scan compares its scans with scanimage's in a small Python script.
command -v python3 >/dev/null || need+=(python3)
command -v cmake >/dev/null || need+=(cmake)
command -v make >/dev/null || need+=(make)
command -v cpack >/dev/null || need+=(cmake)
command -v unzip >/dev/null || need+=(unzip)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
# The source checks (scripts/check.sh).
command -v clang-format >/dev/null || need+=(clang-format)
command -v clang-tidy >/dev/null || need+=(clang-tidy)
command -v shellcheck >/dev/null || need+=(shellcheck)
[ "${bench}" -eq 0 ] || command -v gnuplot >/dev/null || need+=(gnuplot-nox)

if [ ${#need[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${need[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
    kelvo_as_root dpkg --add-architecture i386
fi
kelvo_as_root apt-get update -qq
DEBIAN_FRONTEND=noninteractive kelvo_as_root apt-get install -y -qq --no-install-recommends \
    "${need[@]}" >/dev/null

#!/usr/bin/env bash
# Installs the Debian packages the build needs, only where one is missing.
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev lld libgtest-dev libgmock-dev
          libbenchmark-dev libfreetype-dev pkg-config python3)
# Only the compiler's peer benchmark uses these: CUPS's PPD reader and the PPDs it reads.
packages+=(libcups2-dev openprinting-ppds)
# The engine stand-in rasterises with cairo and pixman; the host's document front-end reads
# PDF and images with MuPDF (and PostScript through Ghostscript); mupdf-tools and
# poppler-utils give the reference renders the print tests compare against.
packages+=(libcairo2-dev libpixman-1-dev libmupdf-dev mupdf-tools ghostscript poppler-utils)
# MuPDF's static library needs the libraries it was built with.
packages+=(libmujs-dev libgumbo-dev libopenjp2-7-dev libjbig2dec0-dev libjpeg-dev libbrotli-dev
          libharfbuzz-dev)
# The whole-process print benchmark makes its documents with groff (the bash manual page) and
# Ghostscript, and measures peak memory with GNU time.
packages+=(groff-base time)
# The window system's screen fonts and the decoder's installed fonts come through fontconfig;
# the text tests print with DejaVu and the double-byte faces of Droid Sans Fallback.
packages+=(libfontconfig-dev fonts-dejavu-core fonts-droid-fallback)
# The Windows build: mingw-w64's C and C++ compilers and Windows headers, and Wine to run it.
packages+=(g++-mingw-w64-x86-64-posix wine64)
# The test runs skip the disk flushes of the settings files they write (scripts/test.sh).
packages+=(eatmydata)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

#!/bin/sh
# Sets up a Debian 12 machine for Pulsara, builds it, and then starts the program, runs the
# whole test suite or makes the Debian package.
#
#   ./setup.sh run       install what is missing, build, start Pulsara in the current folder
#   ./setup.sh test      install what is missing, build, run every test with ctest
#   ./setup.sh package   install what is missing, build with Debian's hardening flags, make
#                        build-deb/pulsara_<version>_<arch>.deb and check it with lintian
set -eu

what=${1:-run}
src=$(cd "$(dirname "$0")" && pwd)
build=${PULSARA_BUILD_DIR:-$src/build}

# Build tools and libraries, Qt's Spanish texts, the font the windows are measured for, and
# what the tests drive the program with: a virtual screen, a window manager, a mail server,
# AT-SPI, a screenshot tool, and the validators of the desktop entry and the AppStream
# description (GLib's Python bindings read an autostart entry as a desktop does); openssl
# makes the certificates of the secure-mail tests; man-db reads the manual page back; the
# X libraries drive the windows of the start-up benchmark.
packages="cmake make g++ qt6-base-dev libgl-dev libjpeg-dev fonts-liberation2
          qt6-translations-l10n qtkeychain-qt6-dev libxcb1-dev"
if [ "$what" = test ]; then
    packages="$packages python3 python3-aiosmtpd openssl xvfb xauth xdotool openbox x11-utils
              dbus dbus-x11 at-spi2-core python3-pyatspi python3-dbusmock python3-gi
              imagemagick desktop-file-utils appstream libx11-dev libxtst-dev man-db"
fi
# The package's library dependencies come from dpkg-shlibdeps and its hardening flags from
# dpkg-buildflags (both dpkg-dev); lintian checks the package.
if [ "$what" = package ]; then
    packages="$packages dpkg-dev lintian"
fi

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
        || missing="$missing $p"
done
if [ -n "$missing" ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    echo "Installing:$missing"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi

jobs=$(nproc 2>/dev/null || echo 2)
case "$what" in
run)
    cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPULSARA_TESTS=OFF -DPULSARA_BENCH=OFF
    cmake --build "$build" -j"$jobs" --target pulsara
    exec "$build/bin/pulsara"
    ;;
test)
    cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPULSARA_WERROR=ON
    cmake --build "$build" -j"$jobs"
    cd "$build"
    exec ctest --output-on-failure -j"$jobs"
    ;;
package)
    # An optimised build with every hardening flag Debian has (fortify, stack protector,
    # relro, bindnow, PIE), without the tests and benchmarks, in a folder of its own.
    deb=${PULSARA_PACKAGE_DIR:-$src/build-deb}
    cd "$src"
    eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
    cmake -S "$src" -B "$deb" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
        -DPULSARA_TESTS=OFF -DPULSARA_BENCH=OFF \
        -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
        -DCMAKE_MODULE_LINKER_FLAGS="$LDFLAGS" -DCMAKE_SHARED_LINKER_FLAGS="$LDFLAGS"
    cmake --build "$deb" -j"$jobs" --target pulsara
    (cd "$deb" && cpack -G DEB)
    package=$(ls "$deb"/pulsara_*.deb)
    lintian --fail-on error,warning "$package"
    echo "$package"
    ;;
*)
    echo "usage: $0 run|test|package" >&2
    exit 2
    ;;
esac

#!/bin/sh
# Sets up a Debian 12 machine for Pulsara, builds it, and then starts the program, runs the
# whole test suite or makes the Debian package.
#
#   ./setup.sh run       install what is missing, build the program alone in build-run/ and
#                        start it in the current folder
#   ./setup.sh test      install what is missing, build everything in build/ and run every
#                        test with ctest
#   ./setup.sh package   install what is missing, build the Debian source and binary packages
#                        with dpkg-buildpackage in build-deb/ and check them with lintian
# Each command configures its own build folder with every option it needs, so they can be run
# in any order.
set -eu

what=${1:-run}
src=$(cd "$(dirname "$0")" && pwd)
build=${PULSARA_BUILD_DIR:-$src/build}
build_run=${PULSARA_RUN_DIR:-$src/build-run}

# Build tools and libraries, Qt's Spanish texts, the font the windows are measured for, and
# what the tests drive the program with: a virtual screen, a window manager, a mail server,
# AT-SPI, a screen reader with a speech server (Orca, speech-dispatcher), a screenshot tool,
# and the validators of the desktop entry and the AppStream description; openssl makes the
# certificates of the secure-mail tests; man-db reads the manual page back; the X libraries
# drive the windows of the start-up benchmark; GLib's Python bindings read an autostart
# entry as a desktop does; kannel and kannel-extras are a real SMS gateway server and its
# SMS-centre stand-in, for the tests only; xclip puts text that no key carries into the
# program through the clipboard; trayer is a system tray on the virtual screen, for the
# program started hidden in it; clang-format checks the layout.
packages="cmake make g++ qt6-base-dev libgl-dev libjpeg-dev fonts-liberation2
          qt6-translations-l10n qtkeychain-qt6-dev"
if [ "$what" = test ]; then
    packages="$packages python3 python3-aiosmtpd openssl xvfb xauth xdotool openbox x11-utils
              dbus dbus-x11 at-spi2-core python3-pyatspi python3-dbusmock python3-gi orca speech-dispatcher
              imagemagick desktop-file-utils appstream libx11-dev libxtst-dev man-db
              kannel kannel-extras xclip trayer clang-format"
fi
# The package is built by dpkg-buildpackage (dpkg-dev) through debhelper; lintian checks it.
if [ "$what" = package ]; then
    packages="$packages dpkg-dev debhelper lintian"
fi

missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
        || missing="$missing $p"
done
if [ -n "$missing" ]; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "$0: missing packages:$missing; install them as root (apt-get install$missing) or run this as root" >&2
            exit 1
        fi
        sudo=sudo
    fi
    echo "Installing:$missing"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi

jobs=$(nproc 2>/dev/null || echo 2)
case "$what" in
run)
    cmake -S "$src" -B "$build_run" -DCMAKE_BUILD_TYPE=Release \
        -DPULSARA_TESTS=OFF -DPULSARA_BENCH=OFF -DPULSARA_FUZZ=OFF -DPULSARA_WERROR=OFF
    cmake --build "$build_run" -j"$jobs" --target pulsara
    exec "$build_run/bin/pulsara"
    ;;
test)
    cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DPULSARA_TESTS=ON -DPULSARA_BENCH=ON -DPULSARA_FUZZ=OFF -DPULSARA_WERROR=ON
    cmake --build "$build" -j"$jobs"
    cd "$build"
    # A suite that finds no test has not passed.
    exec ctest --output-on-failure --no-tests=error -j"$jobs"
    ;;
package)
    # dpkg-buildpackage builds in a copy of the tree, so the packages land in build-deb/ and
    # not beside the source folder, with Debian's own build flags and every hardening option
    # (debian/rules). The dates it embeds come from the changelog's latest entry, the same
    # in every build of one version, so two builds give the same bytes.
    deb=${PULSARA_PACKAGE_DIR:-$src/build-deb}
    version=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Version)
    SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$src/debian/changelog" -S Timestamp)
    export SOURCE_DATE_EPOCH
    rm -rf "$deb"
    mkdir -p "$deb/pulsara-$version"
    tar -C "$src" --exclude='./build*' --exclude='./.git' --exclude='./.cache' \
        --exclude='./obj-*' -cf - . | tar -C "$deb/pulsara-$version" -xf -
    (cd "$deb/pulsara-$version" && dpkg-buildpackage -us -uc -j"$jobs")
    lintian --pedantic --fail-on error,warning,pedantic "$deb/pulsara_${version}_"*.changes
    ls "$deb"/pulsara_"$version"_*.deb
    ;;
*)
    echo "usage: $0 run|test|package" >&2
    exit 2
    ;;
esac

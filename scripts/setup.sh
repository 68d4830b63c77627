#!/usr/bin/env bash
# Installs the Debian packages the project needs; idempotent: installs only what is missing.
# Usage: scripts/setup.sh [--build | --demo]
#   --build  only what building the programs needs
#   --demo   what building the programs and the demo need (a new user's first result comes in
#            minutes); without either, also what the tests and the benchmarks build and run: their
#            fixture applications, the compositors, the browsers, the office suite and the other
#            applications they drive.
set -euo pipefail
case "${1:-}" in
  "" | --build | --demo) ;;
  *) echo "usage: $0 [--build | --demo]" >&2; exit 2 ;;
esac

packages=(
  # build
  cmake g++ make pkg-config
  libx11-dev libxext-dev libxcomposite-dev libxdamage-dev libxfixes-dev libxrender-dev libxtst-dev libxi-dev
  libatspi2.0-dev libglib2.0-dev libpng-dev libicu-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libasio-dev libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us
  libsoxr-dev libsndfile1-dev libasound2-dev libpulse-dev
  libxres-dev libx11-xcb-dev
  # scaling of captured images (pixman); Wayland sessions: client library, protocol descriptions
  # and their scanner, the keyboard maps' library, KWin's fake-input protocol
  libwayland-dev libwayland-bin wayland-protocols libpixman-1-dev libxkbcommon-dev plasma-wayland-protocols
)
[ "${1:-}" = --build ] || packages+=(
  # the demo's headless desktop (also the tests'): X server, window manager, compositor, session
  # bus with the accessibility bus, the third-party application it shows, the settings manager
  # that serves GTK a scaled desktop's text size
  xvfb openbox dbus-x11 at-spi2-core xcompmgr x11-utils gtk-3-examples xsettingsd
  # the demo's microphone and spoken sample (also the tests')
  pulseaudio pulseaudio-utils libasound2-plugins festival festvox-us-slt-hts sox
)
if [ $# -eq 0 ]; then
  packages+=(
    # the Debian package: dpkg-shlibdeps and file for its dependencies, lintian for its check
    dpkg-dev file lintian
    # the tests' GTK fixture applications (tests/computer-use/fixtures), half a minute of a fresh
    # machine's install that the demo does without
    libgtk-3-dev
    # the other window managers and the screen settings of the desktop tests
    fluxbox x11-xserver-utils
    # headless sway session for the Wayland tests, with Xwayland and Qt's Wayland platform
    sway xwayland qtwayland5
    # headless KWin for the KDE Plasma tests (kbuildsycoca5 comes with it), a Wayland clipboard
    # client playing the user's part
    kwin-wayland wl-clipboard
    # headless GNOME Shell 43 for the GNOME tests (Xwayland and dconf come with it)
    gnome-shell
    # real applications of the end-to-end tests: a single-instance editor with a settings entry, Tk
    mousepad tk
    # applications of the other toolkits: GTK 4, Qt 5, GTK 2 with its accessibility bridge, none
    gnome-calculator featherpad gtk2.0-examples libgail-common libatk-adaptor xterm
    # a GTK 4 file chooser of our own (tests/computer-use/fixtures/gtk4-save-as)
    python3-gi gir1.2-gtk-4.0
    # the browsers
    firefox-esr chromium
    # applications people spend their day in: an office suite on GTK 3, a terminal (VTE), a PDF viewer
    libreoffice-calc libreoffice-writer libreoffice-gtk3 xfce4-terminal evince
    # chimes of the dictation tests
    sound-theme-freedesktop
    # benchmarks and fuzzing
    wmctrl xdotool imagemagick python3-pyatspi pocketsphinx clang-14 libclang-rt-14-dev time
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # Without a file system sync after every file unpacked: a fresh machine's install took 140 s
  # with them and 80 s without. The price: a power cut during the install may leave some of the
  # files it unpacked empty (reinstall those packages then).
  apt-get install -y -qq --no-install-recommends -o Dpkg::Options::=--force-unsafe-io "${missing[@]}" >/dev/null
fi

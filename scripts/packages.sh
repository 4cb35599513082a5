# Debian packages, by what needs them. Sourced by the other scripts.
# Configuring the tree sets up its tests too, so even a build of the program
# alone needs the test libraries. libdecor's plugin draws the title bar on a
# Wayland compositor that draws none itself.
BUILD_PACKAGES="build-essential cmake ninja-build pkg-config libxxhash-dev libsdl2-dev libcairo2-dev libfontconfig-dev libfreetype-dev fonts-dejavu-core libgtest-dev libgmock-dev libmpfr-dev libgmp-dev libmagic-dev libmagic-mgc zlib1g-dev libgif-dev libx11-dev libwayland-dev libdecor-0-plugin-1-cairo libdbus-1-dev libatk1.0-dev libatk-bridge2.0-dev locales"
TEST_PACKAGES="xvfb xauth xdotool i3-wm x11-xkb-utils x11-utils xclip imagemagick hyperfine sway xwayland wtype grim desktop-file-utils appstream man-db dbus-daemon dbus-bin at-spi2-core python3-pyatspi libglib2.0-bin wngerman wamerican clang-format"

# The recovery bench's corpus (bench/recovery/build_corpus.py): pictures,
# sound and archives of the era are made with these; not needed by CI.
BENCH_PACKAGES="imagemagick sox arj zip"

install_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

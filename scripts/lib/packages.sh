# Debian packages that building, running and testing the launcher need.
# Sourced by scripts/test and scripts/demo.
KELVO_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtk-3-dev libwebkit2gtk-4.1-dev libx11-dev
  libcurl4-openssl-dev libpng-dev libsodium-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  xvfb xauth x11-utils xdotool openbox xcompmgr dbus-x11 imagemagick curl openssl trayer
  glib-networking gsettings-desktop-schemas
  fonts-wqy-zenhei fonts-noto-cjk
  desktop-file-utils appstream lintian fakeroot
  # The Windows program: cross compilers, Wine to test it, GoogleTest's
  # sources to cross-build, the installer and its signing.
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 googletest nsis osslsigncode
)

kelvo_install_packages() {
  local missing=()
  local pkg
  for pkg in "${KELVO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

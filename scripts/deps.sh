# Sourced by the scripts: installs the Debian packages the project needs when
# they are missing (as root), or says which command to run.
need_packages() {
    local missing=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
        echo "installing: ${missing[*]}"
        if [ -z "${ORVALIS_APT_UPDATED:-}" ]; then
            apt-get update -qq
            export ORVALIS_APT_UPDATED=1
        fi
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    else
        echo "missing packages; run: sudo apt-get install ${missing[*]}" >&2
        return 1
    fi
}

# What building and testing the core needs.
core_packages=(cmake ninja-build g++ libgtest-dev libbenchmark-dev libssl-dev libpng-dev pkg-config)
# The SDL2 program (Xlib for the desktop's scale) and its tests in a real X server,
# with a window manager (openbox) where fullscreen is tested and xrdb for the scale;
# and under a headless Wayland compositor (sway, grim for screenshots, wtype for keys).
sdl_packages=(libsdl2-dev libx11-dev xvfb xdotool x11-apps x11-xserver-utils openbox imagemagick python3-xlib zenity
              sway grim wtype xwayland)
# libFuzzer targets.
fuzz_packages=(clang libclang-rt-14-dev)
# The Windows program, cross-built and run under Wine.
windows_packages=(g++-mingw-w64-x86-64 wine64 wine icoutils)
# The web build and its browser tests (Debian's Emscripten; Chromium, Firefox ESR and WebKitGTK).
web_packages=(emscripten node-acorn chromium firefox-esr webkit2gtk-driver)
# The core and the Win32 back end compiled for 32-bit Windows as well.
windows32_packages=(g++-mingw-w64-i686)
# Building and checking the release packages; making their archives reproducible
# (strip-nondeterminism) and showing what differs when they are not (diffoscope).
package_packages=(dpkg-dev file lintian desktop-file-utils appstream icoutils strip-nondeterminism diffoscope-minimal)
# The arm64 Debian package: Debian's cross compiler and the arm64 libraries
# (multiarch), and qemu-user to run and test what it builds.
arm64_packages=(g++-aarch64-linux-gnu libsdl2-dev:arm64 libx11-dev:arm64 libssl-dev:arm64 libpng-dev:arm64
                libgtest-dev:arm64 qemu-user)
# Lets apt install arm64 libraries beside the machine's own (as root).
enable_arm64() {
    dpkg --print-foreign-architectures | grep -qx arm64 && return 0
    if [ "$(id -u)" = 0 ]; then
        dpkg --add-architecture arm64
        unset ORVALIS_APT_UPDATED  # the package lists must be read again
    else
        echo "arm64 libraries need: sudo dpkg --add-architecture arm64 && sudo apt-get update" >&2
        return 1
    fi
}
# What the program needs at run time on Linux: its file chooser.
run_packages=(zenity)
# What building and running the play-only configuration needs (scripts/run):
# no test or benchmark libraries.
play_packages=(cmake ninja-build g++ pkg-config libsdl2-dev libx11-dev libssl-dev zlib1g-dev "${run_packages[@]}")

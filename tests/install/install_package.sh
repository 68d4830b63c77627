#!/usr/bin/env bash
# Makes the Debian package from the build tree's install rules, fails on lintian's errors (its
# warnings are printed) and installs the package on this machine in place of any installed copy,
# so that the checks of the installed programs run what the package holds. Runs as root (CI) or
# with sudo rights; the package dorv-helpers stays installed, with whatever apt had to add for it.
# Usage: install_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?usage: install_package.sh BUILD_DIR}" && pwd)
out="$build/package"
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -n "$@"; fi; }

rm -rf "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out.log" 2>&1 || { cat "$out.log"; exit 1; }
debs=("$out"/*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "cpack made ${#debs[@]} packages: ${debs[*]}" >&2; exit 1; }
echo "package: ${debs[0]}"

lintian --fail-on error --tag-display-limit 0 "${debs[0]}"

# Every plugin the build makes beside the program is in the package: the program loads some only
# in one kind of session, where a missing one would go unnoticed here.
contents=$(dpkg-deb -c "${debs[0]}")
for plugin in "$build"/computer-use/dorv-computer-use-*.so; do
  grep -q "/lib/dorv-helpers/$(basename "$plugin")\$" <<<"$contents" || { echo "not in the package: $plugin" >&2; exit 1; }
done

# --reinstall: a package of the same version as the installed one is still installed.
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --reinstall --no-install-recommends \
  -o DPkg::Lock::Timeout=120 "${debs[0]}" >/dev/null
dpkg-query -W -f='installed: ${Package} ${Version}\n' dorv-helpers

#!/usr/bin/env bash
# Builds the .deb and the .tar.gz with CPack from a built tree, unpacks the .deb into a scratch
# root (dpkg -x) and runs the gmk in it; checks the control fields, the files and that every
# library gmk links against is a dependency; runs lintian when it is installed.
#
# Usage: package_test.sh CPACK BUILD_DIR VERSION [OUT_DIR]
# Without OUT_DIR the packages are made in a scratch folder and removed afterwards.
set -uo pipefail
cpack=$1 build=$2 version=$3 out=${4:-}
source "$(dirname "$0")/tree_checks.sh"

command -v dpkg-deb >/dev/null 2>&1 || { echo 'dpkg-deb is missing: skipped'; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[[ -n $out ]] || out=$work/packages

if ! "$cpack" --config "$build/CPackConfig.cmake" -G 'DEB;TGZ' -B "$out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
debs=("$out"/glowmark_"$version"_*.deb)
tgz=$out/glowmark-$version-Linux.tar.gz
[[ -f ${debs[0]} ]] || { echo "FAIL: no glowmark_${version}_*.deb in $out"; ls "$out"; exit 1; }
deb=${debs[0]}
echo "package: $deb"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == glowmark ]] || fail "Package is '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', expected $version"
[[ $(field Architecture) == "$(dpkg --print-architecture)" ]] || fail "Architecture is '$(field Architecture)'"
[[ $(field Section) == utils ]] || fail "Section is '$(field Section)'"
[[ $(field Priority) == optional ]] || fail "Priority is '$(field Priority)'"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer is '$(field Maintainer)'"
[[ -n $(field Homepage) ]] || fail "no Homepage"
depends=$(field Depends)
# The package names in Depends, one a line, without versions; alternatives count as named.
depends_names=$(sed 's/([^)]*)//g; s/|/,/g' <<<"$depends" | tr ',' '\n' | tr -d ' ')

# The scratch root, as dpkg would lay it out.
root=$work/root
dpkg -x "$deb" "$root" || { echo "FAIL: dpkg -x"; exit 1; }
check_tree "$root/usr"
check_version "$root/usr/bin/gmk" "$version"
if command -v readelf >/dev/null 2>&1; then
  readelf -S "$root/usr/bin/gmk" | grep -q '\.symtab\|\.debug_' && fail "usr/bin/gmk is not stripped"
  # Every shared library gmk needs must come from a package that Depends names.
  for soname in $(readelf -d "$root/usr/bin/gmk" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(ldd "$root/usr/bin/gmk" | awk -v lib="$soname" '$1 == lib { print $3 }')
    owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(realpath "$path")" 2>/dev/null)
    owner=${owner%%:*}
    if [[ -z $owner ]]; then
      fail "no package owns $soname ($path)"
    elif ! grep -qxF "$owner" <<<"$depends_names"; then
      fail "gmk needs $soname from $owner, which Depends ($depends) does not name"
    fi
  done
fi

# The archive: the same tree under glowmark-<version>-Linux/, and its gmk runs too.
if [[ ! -f $tgz ]]; then
  fail "no $tgz"
else
  mkdir "$work/tgz" && tar -xzf "$tgz" -C "$work/tgz"
  check_tree "$work/tgz/glowmark-$version-Linux"
  check_version "$work/tgz/glowmark-$version-Linux/bin/gmk" "$version"
fi

echo "control:"
dpkg-deb -f "$deb" | sed 's/^/  /'
echo "files:"
dpkg-deb -c "$deb" | awk '{ print "  " $1 " " $6 " " $7 " " $8 }'

if command -v lintian >/dev/null 2>&1; then
  echo "lintian:"
  # Errors fail the test; warnings and notes are shown.
  lintian --fail-on error --display-info "$deb" 2>&1 | grep -v 'running with root privileges' | sed 's/^/  /'
  ((PIPESTATUS[0] == 0)) || fail "lintian reports errors"
else
  echo "lintian is missing: not run"
fi

if ((failures > 0)); then
  echo "package: $failures failure(s)"
  exit 1
fi
echo "package: all checks passed"

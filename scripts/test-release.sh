#!/usr/bin/env bash
# Builds the three release artefacts with CPack, each in a build folder of its own, and checks
# what is in them:
#   build/release-static/packages/glowmark-<version>-linux-x86_64-static.tar.gz  (gmk linked -static)
#   build/release-arm64/packages/glowmark_<version>_arm64.deb                    (cross-built)
#   build/release-windows/packages/glowmark-<version>-windows-x86_64.zip         (cross-built, MinGW-w64)
# The static gmk links without warnings, opens no library or locale file (strace), and runs with
# an empty environment and in a bare root that holds nothing but it when chroot is allowed (as
# root, or through an unprivileged user namespace); the .deb is checked with lintian and its
# Depends against the libraries the binary needs; gmk.exe imports only system DLLs and runs under
# wine when wine is installed. Installs the cross compilers and the tools with apt-get when
# missing (apt-get update first; sudo only when not root). Prints how long each phase took; exits
# non-zero when a check fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source tests/packaging/tree_checks.sh

phase_started=$SECONDS
script_started=$SECONDS
phase_done() {
  echo "test-release: $1 took $((SECONDS - phase_started)) s"
  phase_started=$SECONDS
}

work=$(mktemp -d)
cleanup() {
  rm -rf "$work"
  if [[ -n ${WINEPREFIX:-} ]]; then
    wineserver -k </dev/null >/dev/null 2>&1 || true
  fi
}
trap cleanup EXIT

echo "=== release: tools"
bash scripts/install-deps.sh g++-aarch64-linux-gnu g++-mingw-w64-x86-64-posix dpkg-dev lintian \
  file unzip strace
phase_done "installing"

# Configures a release build without tests in the folder, with the extra cmake arguments, builds
# it and removes the packages of an earlier run.
build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGMK_WARNINGS_AS_ERRORS=ON \
    -DGMK_BUILD_TESTS=OFF "$@" >/dev/null
  cmake --build "$dir"
  rm -rf "$dir/packages"
}

# Runs cpack in the build folder; its log goes to the file, and is shown when cpack fails.
package() {
  local dir=$1 generator=$2 log=$3
  if ! (cd "$dir" && cpack -G "$generator") >"$log" 2>&1; then
    cat "$log"
    return 1
  fi
}

# Lists the files (not the folders) under a folder, one a line, sorted.
files_under() {
  (cd "$1" && find . -mindepth 1 ! -type d | sed 's|^\./||' | LC_ALL=C sort)
}

# expect_listing WHAT ACTUAL_FILE EXPECTED...: the lines of the file are exactly the expected ones.
expect_listing() {
  local what=$1 actual=$2
  shift 2
  if ! diff <(printf '%s\n' "$@" | LC_ALL=C sort) "$actual" >"$work/listing.diff"; then
    fail "$what does not hold the expected files (< expected, > found):"
    sed 's/^/  /' "$work/listing.diff"
  fi
}

# The files every Linux artefact installs, under its prefix.
linux_tree=(bin/gmk share/man/man1/gmk.1.gz share/bash-completion/completions/gmk
  share/zsh/site-functions/_gmk share/zsh/vendor-completions/_gmk
  share/fish/vendor_completions.d/gmk.fish share/doc/glowmark/LICENSE
  share/doc/glowmark/copyright share/doc/glowmark/changelog.gz)

# Runs a command line on a pseudo-terminal (script), so that gmk writes in colour and reads its
# piped input; its output goes to the file, tidied of the terminal's CR before LF.
on_terminal() {
  local out=$1 code=0
  script -qec "$2" /dev/null </dev/null >"$work/terminal.log" || code=$?
  sed 's/\r*$//' "$work/terminal.log" >"$out"
  return "$code"
}

# check_runs WHAT OUT_PREFIX COMMAND...: COMMAND gmk -V writes the version line and exits 0, and a
# line piped into COMMAND gmk -t error on a terminal comes out with "error" highlighted.
check_runs() {
  local what=$1 prefix=$2 code=0
  shift 2
  local expected
  expected=$(printf 'Glowmark %s [Linux 64-bit] (2020.10.13)\r\n' "$version" | od -An -c)
  "$@" -V </dev/null >"$work/version.out" 2>&1 || code=$?
  if ((code != 0)); then
    fail "$what: gmk -V exited with $code: $(head -c 300 "$work/version.out")"
  elif [[ $(od -An -c <"$work/version.out") != "$expected" ]]; then
    fail "$what: gmk -V wrote: $(head -c 300 "$work/version.out")"
  else
    echo "$what: gmk -V: $(tr -d '\r' <"$work/version.out")"
  fi
  local command
  printf -v command '%q ' "$@"
  code=0
  on_terminal "$work/highlight.out" "printf 'piped error line\\n' | $command-t error" || code=$?
  local escape=$'\e'
  if ((code != 0)); then
    fail "$what: gmk -t error exited with $code: $(head -c 300 "$work/highlight.out")"
  elif ! grep -q "^piped ${escape}\[[0-9;]*merror${escape}\[0m line\$" "$work/highlight.out"; then
    fail "$what: gmk -t error wrote: $(od -c "$work/highlight.out" | head -5)"
  else
    echo "$what: a piped line came out with \"error\" highlighted"
  fi
  cp "$work/highlight.out" "$work/$prefix.highlight"
}

# The files the static gmk opens while it highlights piped input on a terminal. A static glibc
# loads NSS and gconv modules, and locale files, at run time when asked for them, and the link
# warns only about some; any of them here is a dependency on the machine's own libraries.
check_static_opens() {
  local strace_program
  if ! strace_program=$(command -v strace) || ! strace -o /dev/null true 2>/dev/null; then
    echo "files opened: not traced (strace is missing or may not trace here)"
    return 0
  fi
  local command
  printf -v command '%q ' env -i "$strace_program" -qq -e trace=open,openat,execve \
    -o "$work/strace.log" "$1"
  on_terminal "$work/traced.out" "printf 'piped error line\\n' | $command-t error" ||
    fail "gmk -t error under strace exited with $?"
  sed -n 's/^\(open\|openat\|execve\)(\(AT_FDCWD, \)\{0,1\}"\([^"]*\)".*/\3/p' \
    "$work/strace.log" | LC_ALL=C sort -u >"$work/opened.list"
  echo "files opened: $(tr '\n' ' ' <"$work/opened.list")"
  if grep -E '\.so($|\.)|gconv|locale|nss|/etc/passwd' "$work/opened.list"; then
    fail "the static gmk opens the files above: it depends on the machine's libraries or locales"
  fi
}

# A way to enter a folder as the root: chroot as root, or inside a user namespace of one's own.
# Prints the command words, one a line; prints nothing when neither is possible here.
root_changer() {
  local chroot_program
  chroot_program=$(command -v chroot) || return 0
  if (($(id -u) == 0)); then
    echo "$chroot_program"
  elif command -v unshare >/dev/null 2>&1 && unshare -r true 2>/dev/null; then
    printf '%s\n' "$(command -v unshare)" -r "$chroot_program"
  fi
}

echo "=== release: static x86-64 Linux .tar.gz"
static_dir=build/release-static
# The binary is linked again each run, so that the link's warnings are seen. The compiler is
# CMake's default, as in the README's commands for the same folder: naming another one here would
# make CMake throw away the cache that those leave, and the options given with it.
rm -f "$static_dir/app/gmk"
build "$static_dir" -DGMK_STATIC=ON 2>&1 | tee "$work/static-build.log"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$static_dir/CMakeCache.txt")
[[ -n $version ]] || { echo "test-release: no project version in $static_dir/CMakeCache.txt"; exit 1; }
# A static glibc warns at link time for every call that would load a shared library at run time
# (NSS: getpwnam, getaddrinfo...; dlopen; iconv): such a binary would need the very libraries it
# was built not to need.
if grep -i 'warning' "$work/static-build.log"; then
  fail "the static link warns (above)"
else
  echo "static link: no warnings"
fi
package "$static_dir" TGZ "$work/cpack-static.log" || fail "cpack TGZ in $static_dir"
phase_done "static build and .tar.gz"

tgz_name=glowmark-$version-linux-x86_64-static
tgz=$static_dir/packages/$tgz_name.tar.gz
if [[ ! -f $tgz ]]; then
  fail "no $tgz"
else
  echo "archive: $tgz"
  tar -tzf "$tgz" | grep -v '/$' | LC_ALL=C sort >"$work/tgz.list"
  expect_listing "$tgz" "$work/tgz.list" "${linux_tree[@]/#/$tgz_name/}"
  mkdir "$work/tgz"
  tar -xzf "$tgz" -C "$work/tgz"
  tgz_root=$work/tgz/$tgz_name
  check_tree "$tgz_root"
  static_gmk=$tgz_root/bin/gmk
  description=$(file -b "$static_gmk")
  echo "bin/gmk: $description"
  [[ $description == *"ELF 64-bit LSB"*"x86-64"* ]] || fail "bin/gmk is not an x86-64 executable"
  [[ $description == *"statically linked"* ]] || fail "bin/gmk is not statically linked"
  check_runs "empty environment" static env -i "$static_gmk"
  check_static_opens "$static_gmk"

  mapfile -t changer < <(root_changer)
  if ((${#changer[@]} == 0)); then
    echo "bare root: skipped (neither root nor an unprivileged user namespace here for chroot)"
  else
    bare=$work/bare
    mkdir "$bare"
    cp "$static_gmk" "$bare/gmk"
    echo "bare root holds: $(cd "$bare" && find . | sort | tr '\n' ' ')"
    check_runs "bare root" bare env -i "${changer[@]}" "$bare" /gmk
    cmp -s "$work/static.highlight" "$work/bare.highlight" ||
      fail "bare root: the highlight differs from the one with the whole system around"
  fi
fi
phase_done "static checks"

echo "=== release: arm64 .deb"
arm64_dir=build/release-arm64
build "$arm64_dir" --toolchain "$root/cmake/aarch64-linux-gnu.cmake"
package "$arm64_dir" DEB "$work/cpack-arm64.log" || fail "cpack DEB in $arm64_dir"
phase_done "arm64 cross-build and .deb"

deb=$arm64_dir/packages/glowmark_${version}_arm64.deb
if [[ ! -f $deb ]]; then
  fail "no $deb"
else
  echo "package: $deb"
  dpkg-deb -I "$deb" | sed 's/^/  /'
  field() { dpkg-deb -f "$deb" "$1"; }
  [[ $(field Package) == glowmark ]] || fail "Package is '$(field Package)'"
  [[ $(field Version) == "$version" ]] || fail "Version is '$(field Version)', expected $version"
  [[ $(field Architecture) == arm64 ]] || fail "Architecture is '$(field Architecture)', not arm64"
  depends=$(field Depends)
  # Names of the build machine's cross packages, or an architecture qualifier, mean that
  # dpkg-shlibdeps looked at the build machine rather than at the target.
  if [[ $depends == *-cross* || $depends == *:* ]]; then
    fail "Depends names build-machine packages: $depends"
  fi
  depends_names=$(sed 's/([^)]*)//g; s/|/,/g' <<<"$depends" | tr ',' '\n' | tr -d ' ')

  dpkg -x "$deb" "$work/arm64"
  files_under "$work/arm64/usr" >"$work/deb.list"
  expect_listing "$deb" "$work/deb.list" "${linux_tree[@]}"
  check_tree "$work/arm64/usr"
  arm64_gmk=$work/arm64/usr/bin/gmk
  description=$(file -b "$arm64_gmk")
  echo "usr/bin/gmk: $description"
  [[ $description == *"ELF 64-bit LSB"*"ARM aarch64"* ]] || fail "usr/bin/gmk is not an aarch64 ELF"
  # Every library the binary needs comes from a package that Depends names: the cross
  # toolchain's copy of it, found where the cross compiler links from, is the target's package
  # with -arm64-cross appended.
  for soname in $(aarch64-linux-gnu-readelf -d "$arm64_gmk" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    path=$(aarch64-linux-gnu-g++ -print-file-name="$soname")
    owner=$(dpkg -S "$(realpath "$path")" 2>/dev/null || true)
    owner=${owner%%:*}
    owner=${owner%-arm64-cross}
    if [[ -z $owner ]]; then
      fail "no package owns $soname ($path)"
    elif ! grep -qxF "$owner" <<<"$depends_names"; then
      fail "gmk needs $soname from $owner, which Depends ($depends) does not name"
    else
      echo "needs $soname: $owner is in Depends"
    fi
  done
  if command -v qemu-aarch64 >/dev/null 2>&1; then
    check_runs "arm64 under qemu" arm64 qemu-aarch64 -L /usr/aarch64-linux-gnu "$arm64_gmk"
  else
    echo "arm64 under qemu: not run (qemu-user is not installed)"
  fi
  echo "lintian:"
  lintian_code=0
  lintian --fail-on error --display-info "$deb" >"$work/lintian.log" 2>&1 || lintian_code=$?
  grep -v 'running with root privileges' "$work/lintian.log" | sed 's/^/  /' || true
  ((lintian_code == 0)) || fail "lintian reports errors (exit code $lintian_code)"
fi
phase_done "arm64 checks"

echo "=== release: Windows x86-64 .zip"
windows_dir=build/release-windows
build "$windows_dir" --toolchain "$root/cmake/mingw-w64-x86_64.cmake"
package "$windows_dir" ZIP "$work/cpack-windows.log" || fail "cpack ZIP in $windows_dir"
phase_done "Windows cross-build and .zip"

zip_name=glowmark-$version-windows-x86_64
zip=$windows_dir/packages/$zip_name.zip
if [[ ! -f $zip ]]; then
  fail "no $zip"
else
  echo "archive: $zip"
  unzip -l "$zip" | sed 's/^/  /'
  unzip -Z1 "$zip" | grep -v '/$' | LC_ALL=C sort >"$work/zip.list"
  expect_listing "$zip" "$work/zip.list" "$zip_name/gmk.exe" "$zip_name/README.md" "$zip_name/LICENSE"
  unzip -q "$zip" -d "$work/zip"
  zip_root=$work/zip/$zip_name
  for text in README.md LICENSE; do
    cmp -s "$zip_root/$text" "$text" || fail "$text in the .zip differs from the source tree's"
  done
  description=$(file -b "$zip_root/gmk.exe")
  echo "gmk.exe: $description"
  [[ $description == "PE32+ executable (console) x86-64"* ]] || fail "gmk.exe is not a PE32+ x86-64 console program"
  # The folder holds gmk.exe alone: every DLL it imports must be one of the system's, none of
  # MinGW's runtime (libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll).
  dlls=$(x86_64-w64-mingw32-objdump -p "$zip_root/gmk.exe" | sed -n 's/^\s*DLL Name: //p')
  echo "gmk.exe imports: $(tr '\n' ' ' <<<"$dlls")"
  if [[ -z $dlls ]] || grep -Ei '^lib|pthread|gcc|stdc' <<<"$dlls"; then
    fail "gmk.exe imports no DLL, or a DLL of MinGW's runtime that the .zip does not hold"
  fi
  if command -v wine >/dev/null 2>&1; then
    export WINEPREFIX=$root/$windows_dir/wineprefix WINEDEBUG=-all
    code=0
    wine "$zip_root/gmk.exe" -V </dev/null >"$work/wine.out" 2>"$work/wine.err" || code=$?
    if ((code == 0)) && grep -q "^Glowmark $version \[Win 64-bit\] " "$work/wine.out"; then
      echo "gmk.exe -V under wine: $(tr -d '\r' <"$work/wine.out")"
    else
      fail "gmk.exe -V under wine: exit code $code, $(head -c 300 "$work/wine.out" "$work/wine.err")"
    fi
  else
    echo "gmk.exe under wine: not run (wine is not installed; scripts/test-windows.sh installs it)"
  fi
fi
phase_done "Windows checks"

echo "=== release: artefacts"
ls -l "$tgz" "$deb" "$zip" 2>/dev/null || true
echo "test-release: $((SECONDS - script_started)) s in all"
if ((failures > 0)); then
  echo "test-release: $failures check(s) failed"
  exit 1
fi
echo "test-release: all checks passed"

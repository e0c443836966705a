#!/usr/bin/env bash
# Compiles every POSIX source of the product (the *_posix.cpp files outside tests/, bench/ and
# fuzz/) against POSIX.1-2008 alone: _GNU_SOURCE undefined (g++ and clang++ predefine it for C++
# on Linux), _POSIX_C_SOURCE=200809L, so glibc's headers declare nothing Linux or the BSDs add on
# top; a call or macro beyond POSIX then fails to compile. scripts/check-posix-prelude.h keeps
# libstdc++ compiling under these macros. Fails too when the strict mode did not take (a source
# that defines _GNU_SOURCE itself) or when a source uses the prelude's two names.
# Uses g++, and clang++ as well where it can be installed; objects go to a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/install-deps.sh clang || true

strict=(-U_GNU_SOURCE -D_POSIX_C_SOURCE=200809L -include scripts/check-posix-prelude.h)
flags=(-std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -I.)
extended='__USE_GNU|__USE_MISC|__USE_XOPEN_EXTENDED|_GNU_SOURCE|_DEFAULT_SOURCE'

mapfile -t sources < <(git ls-files '*_posix.cpp' | grep -Ev '^(tests|bench|fuzz)/')
if [ ${#sources[@]} -eq 0 ]; then
  echo "check-posix: no *_posix.cpp sources found" >&2
  exit 1
fi

compilers=(g++)
if command -v clang++ >/dev/null 2>&1; then
  compilers+=(clang++)
else
  echo "check-posix: no clang++ here, checking with g++ only"
fi

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

failed=0

# The prelude's names belong to libstdc++'s inline code, not to ours.
if grep -nwE 'syscall|pthread_cond_clockwait' "${sources[@]}"; then
  echo "check-posix: the sources above call what only the prelude declares" >&2
  failed=1
fi

for cxx in "${compilers[@]}"; do
  for source in "${sources[@]}"; do
    # glibc's markers of what it declares: none of them may be on in strict mode.
    if "$cxx" "${flags[@]}" "${strict[@]}" -E -dM "$source" | grep -E "^#define ($extended)\b"; then
      echo "check-posix: $source ($cxx) is not compiled in strict POSIX mode" >&2
      failed=1
      continue
    fi
    if ! "$cxx" "${flags[@]}" "${strict[@]}" -c "$source" -o "$out/$(basename "$source").o"; then
      echo "check-posix: $source ($cxx) uses more than POSIX.1-2008" >&2
      failed=1
    fi
  done
done

if [ $failed -ne 0 ]; then
  exit 1
fi
echo "check-posix: ${#sources[@]} sources compile against POSIX.1-2008 alone (${compilers[*]})"

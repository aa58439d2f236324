#!/bin/bash
# Builds the Debian package from a configured build directory, checks its control fields and
# contents, its licence and what lintian finds, unpacks it into a temporary root and runs the
# program from there in a pseudo-terminal on a directory of two pictures.
# package_test.sh CPACK_CONFIG MAN_PAGE_SOURCE LICENSE VERSION
set -u
config=$1
man_source=$2
licence=$3
version=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$config" -B "$work/out" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one .deb, got: ${debs[*]}"; exit 1; }
deb=${debs[0]}

expect_field() {  # NAME VALUE
    local value
    value=$(dpkg-deb -f "$deb" "$1")
    [ "$value" = "$2" ] || fail "field $1 is '$value', expected '$2'"
}
expect_field Package fotoren
expect_field Version "$version"
expect_field Section utils
expect_field Maintainer "fotoren developers <fotoren@example.org>"
expect_field Architecture "$(dpkg --print-architecture)"

# Depends comes from the shared libraries the program links, each with a minimum version.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6; do
    [[ ", $depends" == *", $library (>= "[0-9]* ]] || fail "Depends '$depends' lacks $library with a version"
done

# A summary line, then a long description that does not repeat it.
description=$(dpkg-deb -f "$deb" Description)
summary=$(sed -n 1p <<<"$description")
long=$(sed -n '2,$p' <<<"$description")
[ -n "$summary" ] && [ -n "$long" ] || fail "description: $description"
[ "$(sed -n 1p <<<"$long")" != " $summary" ] || fail "the long description repeats the summary"

# Exactly the program, the gzipped man page, the licence and the change log; everything else
# is a directory.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
expected=$'./usr/bin/fotoren\n./usr/share/doc/fotoren/changelog.gz\n./usr/share/doc/fotoren/copyright\n./usr/share/man/man1/fotoren.1.gz'
[ "$files" = "$expected" ] || fail "package files: $files"

root=$work/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/fotoren
[ -x "$program" ] || fail "no executable $program"
# The man page is the source with the version in its title line; the program says the same.
sed "1s/^\(\.TH FOTOREN 1 [^ ]*\) fotoren /\1 \"fotoren $version\" /" "$man_source" >"$work/man_page"
zcat "$root/usr/share/man/man1/fotoren.1.gz" | cmp -s - "$work/man_page" || fail "packaged man page differs from $man_source with its version"
[ "$("$program" --version)" = "fotoren $version" ] || fail "--version says: $("$program" --version)"

# The copyright file in Debian's machine-readable format: the holder and the terms of LICENSE.
copyright=$root/usr/share/doc/fotoren/copyright
notice=$(sed -n 's/^Copyright (c) //p' "$licence")
[ "$(sed -n 1p "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    fail "copyright format line: $(sed -n 1p "$copyright")"
grep -qx "Upstream-Name: fotoren" "$copyright" || fail "copyright lacks Upstream-Name"
grep -qx "Files: \*" "$copyright" || fail "copyright lacks a Files paragraph for everything"
grep -qx "Copyright: $notice" "$copyright" || fail "copyright lacks 'Copyright: $notice'"
terms_shipped=$(sed -n '/^License: Expat$/,$p' "$copyright" | sed '1d; s/^ \.$//; s/^ //')
terms=$(sed '1,/^Copyright (c) /d' "$licence" | sed '1{/^$/d}')
[ "$terms_shipped" = "$terms" ] || fail "the licence text in copyright differs from $licence: $terms_shipped"

# lintian finds no error; its other tags are shown.
lintian --fail-on error "$deb" >"$work/lintian" 2>&1 || fail "lintian: $(cat "$work/lintian")"
[ ! -s "$work/lintian" ] || { echo "lintian:"; cat "$work/lintian"; }

# The run: a pseudo-terminal from script(1), no standard input, a bound on the time.
pictures=$work/pictures
mkdir "$pictures"
touch "$pictures/FOTOS_12_345678.JPG" "$pictures/IMG_0001.JPG"
(cd "$pictures" && timeout 30 script -qec "$(printf '%q' "$program")" /dev/null \
    </dev/null >"$work/terminal" 2>"$work/stderr")
status=$?
[ $status -eq 0 ] || fail "exit status $status"
after=$(cd "$pictures" && LC_ALL=C ls | tr '\n' ' ')
[ "$after" = "01JPG 12345678.JPG " ] || fail "directory after the run: $after"
grep -q 'INICIO' "$work/terminal" && grep -q 'FIM' "$work/terminal" || fail "terminal showed: $(cat -v "$work/terminal")"
[ ! -s "$work/stderr" ] || fail "standard error: $(cat "$work/stderr")"

if [ $failures -ne 0 ]; then
    echo "package: $(basename "$deb")"
    dpkg-deb -I "$deb"
    exit 1
fi
echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes, Depends: $depends"

#!/bin/bash
# Builds the Debian package from a configured build directory, checks its control fields and
# contents, unpacks it into a temporary root and runs the program from there in a
# pseudo-terminal on a directory of two pictures.
# package_test.sh CPACK_CONFIG MAN_PAGE_SOURCE
set -u
config=$1
man_source=$2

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
expect_field Section utils
expect_field Maintainer "fotoren developers"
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

# Exactly the program and the gzipped man page; everything else is a directory.
files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
expected=$'./usr/bin/fotoren\n./usr/share/man/man1/fotoren.1.gz'
[ "$files" = "$expected" ] || fail "package files: $files"

root=$work/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/fotoren
[ -x "$program" ] || fail "no executable $program"
zcat "$root/usr/share/man/man1/fotoren.1.gz" | cmp -s - "$man_source" || fail "packaged man page differs from $man_source"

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

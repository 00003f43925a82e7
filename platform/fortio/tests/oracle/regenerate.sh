#!/bin/sh
# Rebuilds the oracle fixture: the case list and what the GNU Fortran run time makes of it.
# Needs python3 and gfortran; the build and the tests only read the committed files.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$here/make_cases.py" > "$data/oracle_cases.txt"
gfortran -O0 -ffree-line-length-none -o "$tmp/oracle" "$here/oracle.f90"
"$tmp/oracle" "$data/oracle_cases.txt" > "$data/oracle_expected.txt"
echo "$(grep -c '^@' "$data/oracle_expected.txt") cases written to $data/oracle_expected.txt"

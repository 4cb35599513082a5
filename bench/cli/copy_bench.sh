#!/bin/bash
# velmar-cli's copies (-o) and standard output against their floors, run in
# turn so that a machine whose speed drifts meets both alike:
#   copy:   velmar-cli crypt -o DIR FILE   against cp, sync, mv, sync of DIR
#   stream: velmar-cli crypt --stdout FILE | cat   against cat FILE | cat
# Prints the median wall time of each and their ratio.
#
#   bench/cli/copy_bench.sh VELMAR-CLI [WORK-DIRECTORY [MIB [RUNS]]]
# The work directory decides the file system measured (the disk, or /dev/shm
# for tmpfs); a file of MIB MiB (default 1024) is made there and removed.
set -euo pipefail
cli=$(realpath "$1")
work=$(mktemp -d "${2:-${TMPDIR:-/tmp}}/velmar-bench-XXXXXX")
mib=${3:-1024}
runs=${4:-5}
trap 'rm -rf "$work"' EXIT
cd "$work"
head -c "${mib}M" /dev/urandom > f.bin
printf 'Bench-Schl\xc3\xbcssel\n' > key
chmod 600 key

floor_copy() { rm -rf out && mkdir out && cp f.bin out/.tmp && sync out/.tmp && mv out/.tmp out/f.bin && sync out; }
ours_copy() { rm -rf out && mkdir out && "$cli" crypt -q --force --key-file key -o out f.bin; }
floor_stream() { cat f.bin | cat > /dev/null; }
ours_stream() { "$cli" crypt -q --force --key-file key --stdout f.bin | cat > /dev/null; }

seconds() {
  local start end
  start=$(date +%s%N)
  "$@"
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.4f\n", ns / 1e9 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for what in copy stream; do
  ours=() floor=()
  "ours_$what"  # a warm-up of each, not counted
  "floor_$what"
  for ((i = 0; i < runs; ++i)); do
    ours+=("$(seconds "ours_$what")")
    floor+=("$(seconds "floor_$what")")
  done
  o=$(printf '%s\n' "${ours[@]}" | median)
  f=$(printf '%s\n' "${floor[@]}" | median)
  awk -v what="$what" -v mib="$mib" -v o="$o" -v f="$f" \
    'BEGIN { printf "%-6s %5d MiB  velmar-cli %7.3f s  floor %7.3f s  ratio %.2f\n", what, mib, o, f, o / f }'
done

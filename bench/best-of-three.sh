#!/usr/bin/env bash
# Runs every benchmark three times at full size and prints, for each measured path, the best of
# the three ratios to plain SQLite (wall and processor, each the least of its three), beside the
# path's goal. Run it on a quiet machine after a Release or RelWithDebInfo build:
#   bench/best-of-three.sh [build/dev/bin] [bench_name ...]
set -euo pipefail
bin=${1:-build/dev/bin}
shift || true
benches=("$@")
if [ ${#benches[@]} -eq 0 ]; then
  benches=(bench_statusbatch bench_vault bench_orderimport bench_audit bench_vaultreport
           bench_report bench_items bench_orderprocess bench_dmvreturn bench_tablerepair
           bench_backup bench_packlist bench_tableimport)
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for bench in "${benches[@]}"; do
  for run in 1 2 3; do
    echo "== $bench, run $run" >&2
    QT_QPA_PLATFORM=offscreen "$bin/$bench" | tee -a "$out" | grep '^ratio ' >&2 || true
  done
done
echo
printf '%-34s %6s %6s %6s\n' path wall cpu goal
awk '/^ratio / {
       path = $2; sub(/:$/, "", path)
       wall = $4; cpu = $6; goal = "-"
       for (i = 7; i <= NF; ++i) if ($i == "goal") goal = $(i + 1)
       if (!(path in bw) || wall < bw[path]) bw[path] = wall
       if (!(path in bc) || cpu < bc[path]) bc[path] = cpu
       g[path] = goal
       if (!(path in seen)) { seen[path] = 1; order[++n] = path }
     }
     END { for (i = 1; i <= n; ++i) { p = order[i]; printf "%-34s %6.2f %6.2f %6s\n", p, bw[p], bc[p], g[p] } }' "$out"

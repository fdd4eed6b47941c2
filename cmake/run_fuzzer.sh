#!/usr/bin/env bash
# run_fuzzer.sh <fuzzer> <seconds> <source fuzz dir> <stem> <work dir>
# Replays the regression inputs once, then fuzzes for the given time from the seed corpus.
set -euo pipefail
fuzzer=$1 seconds=$2 src=$3 stem=$4 work=$5
regressions="$src/regressions/$stem"
if [[ -d "$regressions" ]] && compgen -G "$regressions/*" >/dev/null; then
    "$fuzzer" "$regressions"/*
fi
rm -rf "$work" && mkdir -p "$work/corpus" "$work/artifacts"
seeds=()
[[ -d "$src/corpus/$stem" ]] && seeds+=("$src/corpus/$stem")
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" "${seeds[@]}"

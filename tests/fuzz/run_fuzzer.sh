#!/usr/bin/env bash
# Runs one fuzz target: first every input of its committed corpus (a crash there fails at once),
# then new inputs for <seconds>. New interesting inputs go to <work>/<name>/, crashes to
# <work>/<name>-artefacts/ (a crash input is what to minimise and commit under corpus/<name>/).
#   run_fuzzer.sh <fuzz_binary> <seconds> <tests/fuzz directory> <work directory> [libFuzzer options...]
set -euo pipefail
binary="$1"; seconds="$2"; sources="$3"; work="$4"; shift 4
name="$(basename "$binary")"; name="${name#fuzz_}"

seeds="$sources/corpus/$name"
found="$work/$name"
artefacts="$work/$name-artefacts"
mkdir -p "$found" "$artefacts"

options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
         -artifact_prefix="$artefacts/")
[ -f "$sources/$name.dict" ] && options+=(-dict="$sources/$name.dict")
[ -f "$sources/$name.options" ] && mapfile -t -O "${#options[@]}" options < <(grep -v '^#' "$sources/$name.options")
[ -d "$seeds" ] || { echo "no seed corpus at $seeds"; exit 1; }

exec "$binary" "${options[@]}" "$@" "$found" "$seeds"

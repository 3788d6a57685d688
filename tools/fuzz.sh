#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (clang, ASan + UBSan) and runs each for SECONDS
# (default 60), seeded from assets/. Corpora grow in build/fuzz-runs/<target>/corpus and
# are reused by the next run; inputs that crash are saved in build/fuzz-runs/<target>/crashes/.
#
#   tools/fuzz.sh [SECONDS] [TARGET...]
#   FUZZ_WORKERS=N   run N fuzzing processes per target (default 1)
#   FUZZ_JOBS=N      build with N jobs (default 4)
#
# Exits 1 when any target found a crash, a leak or a hang.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
seconds=${1:-60}
shift || true
all=(fuzz_scene fuzz_asset fuzz_save_text fuzz_store_file fuzz_wav fuzz_image fuzz_font)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=("${all[@]}")
workers=${FUZZ_WORKERS:-1}

"$here/tools/install-deps.sh"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "${FUZZ_JOBS:-4}" --target "${targets[@]}"

runs="$here/build/fuzz-runs"
seed() {  # seed TARGET FILE...: copies the files into the target's seed folder
  local dir="$runs/$1/seeds"
  shift
  mkdir -p "$dir"
  for f in "$@"; do [ -f "$f" ] && cp "$f" "$dir/$(echo "$f" | tr '/' '_')"; done
  return 0
}
shopt -s nullglob globstar
seed fuzz_scene assets/scenes/*.json
seed fuzz_asset assets/templates/**/*.json assets/data/**/*.json assets/resources/**/*.json
seed fuzz_wav assets/**/*.wav
seed fuzz_image assets/**/*.png assets/**/*.jpg docs/*.png
seed fuzz_font assets/**/*.ttf
mkdir -p "$runs/fuzz_save_text/seeds" "$runs/fuzz_store_file/seeds"
printf 'level:INT;SDGKLK:STRING;gems:INT' >"$runs/fuzz_save_text/seeds/key_list"
printf 'level|INT|3\ngems|INT|10\nname|STRING|a|b\nwhen|DATE_TIME|12/24/2025 10:00:00\npi|DOUBLE|3.14159\n' \
  >"$runs/fuzz_save_text/seeds/text_form"
printf 'a=1;b=null#c=3;d=' >"$runs/fuzz_save_text/seeds/records"
printf ' -9223372036854775808 ' >"$runs/fuzz_save_text/seeds/long"
# A small store as the game writes it (the table and application id of PreferenceStore).
python3 - "$runs/fuzz_store_file/seeds/prefs.sqlite" <<'PY'
import os, sqlite3, sys
path = sys.argv[1]
if os.path.exists(path):
    os.remove(path)
db = sqlite3.connect(path)
db.executescript("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);"
                 "PRAGMA application_id=1165380688; PRAGMA user_version=1;")
db.executemany("INSERT INTO prefs VALUES(?, ?, ?)",
               [("level", 0, 3), ("gems", 0, 120), ("volume", 1, 0.5), ("SDGKLK", 2, "level:INT;gems:INT")])
db.commit()
db.close()
PY

failed=()
for t in "${targets[@]}"; do
  dir="$runs/$t"
  mkdir -p "$dir/corpus" "$dir/crashes" "$dir/seeds"
  echo "== $t: ${seconds}s"
  args=(-max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 -print_final_stats=1
        -artifact_prefix="$dir/crashes/")
  [ "$workers" -gt 1 ] && args+=(-fork="$workers")
  if ! "build/fuzz/fuzz/$t" "${args[@]}" "$dir/corpus" "$dir/seeds" >"$dir/last.log" 2>&1; then
    failed+=("$t")
    tail -40 "$dir/last.log"
  fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$dir/last.log" | tail -2 || true
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (inputs in build/fuzz-runs/<target>/crashes/)" >&2
  exit 1
fi
echo "fuzzing: no problems found"

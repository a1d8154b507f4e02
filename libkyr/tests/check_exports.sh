#!/usr/bin/env bash
# Compares the dynamic symbols a library defines with the names of its export list.
set -euo pipefail
library=$1 map=$2
exported=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
listed=$(sed -e 's,/\*.*\*/,,g' "$map" | grep -oE '[A-Za-z_][A-Za-z0-9_]*;' | tr -d ';' | sort)
if [ "$exported" != "$listed" ]; then
  echo "exported symbols differ from $map (< exported, > listed):"
  diff <(echo "$exported") <(echo "$listed") || true
  exit 1
fi
echo "$(echo "$exported" | wc -l) symbols exported, as listed"

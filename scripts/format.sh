#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats C++ with the checked-in .clang-format:
#   scripts/format.sh              the lines changed since HEAD (staged or not)
#                                  and new files git does not track yet, whole
#   scripts/format.sh REV          the lines changed since REV (main, HEAD~3, ...)
#   scripts/format.sh --all        every .cpp and .h file of the tree
#   scripts/format.sh --check ...  the same, changing nothing: prints what would
#                                  change and exits 1 if anything would
# Older files are not all formatted yet; format a whole file (--all, or
# clang-format -i FILE) in a commit of its own, not inside a change.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
"$here/scripts/setup.sh" format

check=""
all=""
rev=HEAD
for argument in "$@"; do
    case "$argument" in
        --check) check=1 ;;
        --all) all=1 ;;
        -h|--help)
            sed -n '3,11s/^# \{0,1\}//p' "$0"
            exit 0
            ;;
        -*)
            echo "usage: scripts/format.sh [--check] [--all | REV]" >&2
            exit 2
            ;;
        *) rev="$argument" ;;
    esac
done
if ! git rev-parse --verify --quiet "$rev^{commit}" > /dev/null; then
    echo "scripts/format.sh: $rev is no commit" >&2
    exit 2
fi

whole=()
if [ -n "$all" ]; then
    mapfile -t whole < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t whole < <(git ls-files --others --exclude-standard -- '*.cpp' '*.h')
fi

changed=0
if [ -n "$check" ]; then
    for f in "${whole[@]}"; do
        if ! clang-format --dry-run -Werror "$f" > /dev/null 2>&1; then
            echo "would reformat $f"
            changed=1
        fi
    done
    if [ -z "$all" ]; then
        diff="$(git clang-format --binary clang-format --extensions cpp,h --diff "$rev" -- || true)"
        if [[ "$diff" == diff* ]]; then
            echo "$diff"
            changed=1
        fi
    fi
    exit "$changed"
fi

if [ ${#whole[@]} -gt 0 ]; then
    clang-format -i "${whole[@]}"
fi
if [ -z "$all" ]; then
    git clang-format --binary clang-format --extensions cpp,h --force "$rev" -- | grep -v '^no modified files' || true
fi

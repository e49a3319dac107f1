#!/usr/bin/env bash
# Fails on what cppcheck (Debian 12's, as scripts/setup.sh installs it for the tests) finds in
# the project's own C++ under src/, tests/ and bench/: faults, undefined behaviour,
# performance and portability, and those style checks that point at faults. Left-out checks
# are in scripts/cppcheck/excluded.txt, findings that wait for their fix in
# scripts/cppcheck/awaiting-fix.txt; a false positive is suppressed on its line with a reason.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v cppcheck >/dev/null 2>&1; then
    echo "cppcheck is missing: ./test.sh installs it (scripts/setup.sh)" >&2
    exit 1
fi

sources=()
while IFS= read -r -d '' file; do
    sources+=("$file")
done < <(git ls-files -z 'src/*.cpp' 'tests/*.cpp' 'bench/*.cpp')

# One configuration, the one we build: the definitions of CMakeLists.txt. cppcheck 2.10 reads
# the suffix of a literal such as u"..."_s as a name of its own, so that fail(u"..."_s) is no
# call to it and a [[noreturn]] function seems to return; as u"..." + QString() the text
# parses as the same expression.
cppcheck -j2 --quiet --error-exitcode=1 --inline-suppr \
    --language=c++ --std=c++20 --library=qt \
    --enable=warning,performance,portability,style \
    --suppressions-list=scripts/cppcheck/excluded.txt \
    --suppressions-list=scripts/cppcheck/awaiting-fix.txt \
    -I src '-D_s=+QString()' -DQT_NO_CAST_FROM_ASCII -DQT_NO_CAST_TO_ASCII -DQT_NO_KEYWORDS \
    "${sources[@]}"

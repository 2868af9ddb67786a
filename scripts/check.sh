#!/usr/bin/env bash
# The source checks that scripts/test.sh runs after its build: clang-format (.clang-format) over
# the C and C++ sources git knows of, clang-tidy (.clang-tidy) over every source file of the
# build's compile_commands.json, read as the mingw-w64 cross compiler reads it, and shellcheck
# (.shellcheckrc) over the shell scripts. Each finding is printed with its file and line; any
# finding fails the command.
# Usage: scripts/check.sh [format] [tidy] [shell]   (all three when none is named)
# KELVO_ARCHS picks the build tidy reads (the first one).
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "$0")/lib.sh"
read -r arch _ <<<"${KELVO_ARCHS:-i686}"
checks=("$@")
[ ${#checks[@]} -gt 0 ] || checks=(format tidy shell)

for tool in clang-format clang-tidy shellcheck; do
    command -v "${tool}" >/dev/null || "${root}/scripts/setup.sh"
done

check_format() {
    local files=() unformatted=()
    mapfile -t files < <(cd "${root}" && git ls-files --cached --others --exclude-standard \
        '*.c' '*.cpp' '*.h')
    for file in "${files[@]}"; do
        [ -f "${root}/${file}" ] || continue
        if ! clang-format --dry-run -Werror "${root}/${file}" 2>/dev/null; then
            unformatted+=("${file}")
        fi
    done
    if [ ${#unformatted[@]} -gt 0 ]; then
        for file in "${unformatted[@]}"; do
            clang-format --dry-run -Werror "${root}/${file}" 2>&1 | head -n 12
        done
        echo "format: ${#unformatted[@]} of ${#files[@]} files differ from .clang-format:" \
            "${unformatted[*]}; clang-format -i FILE formats one"
        return 1
    fi
    echo "format: ${#files[@]} files as .clang-format has them"
}

# One file; its findings go to a log of its own, so that parallel runs do not mix their lines.
# xargs calls it, through bash -c, where shellcheck cannot see the call.
# shellcheck disable=SC2317
tidy_one() {
    local file="${1#"${root}"/}"
    shift
    clang-tidy --quiet -p "${db}" --header-filter="^${root}/" "$@" "${root}/${file}" \
        >"${tidy_logs}/$(echo "${file}" | tr / _).log" 2>&1 || echo "${file}" >>"${tidy_logs}/failed"
}

check_tidy() {
    db="${KELVO_BUILD_ROOT}/${arch}"
    if [ ! -f "${db}/compile_commands.json" ]; then
        echo "tidy: no ${db}/compile_commands.json; scripts/build.sh ${arch} makes it"
        return 1
    fi
    # clang finds the mingw-w64 C headers from the target and the sysroot; the C++ library's
    # headers are the cross compiler's own, as it lists them.
    local triple="${arch}-w64-mingw32" args=() dirs=() files=()
    args=(--extra-arg=--target="${triple}" --extra-arg=--sysroot="/usr/${triple}")
    mapfile -t dirs < <("${triple}-g++-posix" -E -x c++ -v - </dev/null 2>&1 |
        sed -n '/<\.\.\.> search starts here/,/End of search list/p' | grep '/c++')
    for dir in "${dirs[@]}"; do
        args+=(--extra-arg=-isystem"${dir# }")
    done
    mapfile -t files < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "${db}/compile_commands.json" |
        grep "^${root}/" | sort -u)
    tidy_logs="$(mktemp -d)"
    export -f tidy_one
    export root db tidy_logs
    printf '%s\0' "${files[@]}" |
        xargs -0 -P "$(nproc)" -I{} bash -c 'tidy_one "$@"' _ {} "${args[@]}"
    if [ -f "${tidy_logs}/failed" ]; then
        local failed=()
        mapfile -t failed < <(sort "${tidy_logs}/failed")
        for file in "${failed[@]}"; do
            grep -v -e '^[0-9]* warnings\{0,1\} generated\.$' -e '^[0-9]* errors\{0,1\} generated\.$' \
                "${tidy_logs}/$(echo "${file}" | tr / _).log" || true
        done
        echo "tidy: findings in ${#failed[@]} of ${#files[@]} files (${arch} build):" \
            "${failed[*]}"
        rm -rf "${tidy_logs}"
        return 1
    fi
    rm -rf "${tidy_logs}"
    echo "tidy: ${#files[@]} files without findings (${arch} build)"
}

# Every finding of every severity, down to its notes of style.
check_shell() {
    local files=()
    mapfile -t files < <(cd "${root}" && git ls-files --cached --others --exclude-standard \
        'scripts/*.sh' .ci/run)
    if ! (cd "${root}" && shellcheck --severity=style "${files[@]}"); then
        echo "shell: findings in the scripts above"
        return 1
    fi
    echo "shell: ${#files[@]} scripts without findings"
}

status=0
for check in "${checks[@]}"; do
    case "${check}" in
    format) check_format || status=1 ;;
    tidy) check_tidy || status=1 ;;
    shell) check_shell || status=1 ;;
    *) echo "usage: $0 [format] [tidy] [shell]" >&2; exit 2 ;;
    esac
done
exit ${status}

#!/usr/bin/env bash
# Installs and packages the build as a person would, and uses what was installed:
#
#   install_test.sh STEP BUILD SOURCE LIBDIR PLACE
#
#   tree          cmake --install into the prefix PLACE; its tessel, given no option, groups
#                 the examples with the installed plug-in and sample tables
#   find-package  the example C host built with find_package(Tessel) against PLACE
#   pkg-config    the same host built with pkg-config against PLACE
#   package       the Debian package, made in the scratch folder PLACE: its contents, its
#                 dependencies, and its tessel unpacked there
#
# LIBDIR is the library folder under the prefix (lib/<multiarch> on Debian).
# Every answer is compared with the build's own tessel grouping the same examples with the
# build's sample tables. HOST_CFLAGS (the sanitizer flags of a sanitizer build) go to the hosts.
set -euo pipefail

step=$1 build=$2 source=$3 libdir=$4 place=$5
flags=${HOST_CFLAGS:-}

fail() { echo "FAILED: $*" >&2; exit 1; }

# Whether the text $1 has a line matching the extended expression $2. Used instead of
# `command | grep -q`, whose early exit can kill the writer with SIGPIPE, which pipefail
# then reports as a failure.
has_line() { grep -Eq "$2" <<< "$1"; }

# The answers of the build's own tessel to every example, one file per example.
expected_answers() {
  local out=$1
  mkdir -p "$out"
  for f in "$source"/examples/*.jsonl; do
    "$build/tessel" group --jobs 1 --quiet --data "$build/sample/" "$f" > "$out/$(basename "$f")"
  done
}

# Groups every example with `tessel` (given as a command and its leading words) and compares
# the answers with the build's.
same_answers_as_build() {
  local scratch=$1; shift
  expected_answers "$scratch/expected"
  for f in "$source"/examples/*.jsonl; do
    "$@" group --jobs 2 --quiet "$f" > "$scratch/got.jsonl" || fail "$* group $f"
    cmp -s "$scratch/got.jsonl" "$scratch/expected/$(basename "$f")" ||
      fail "$* answers $f differently from the build"
  done
}

# The first renal example through a host program, compared with the build's answer; and the
# host refusing a folder without tables.
host_answers_as_build() {
  local host=$1 tables=$2
  local request
  request=$(head -n 1 "$source/examples/renal.jsonl")
  local want got
  want=$(printf '%s\n' "$request" | "$build/tessel" group --jobs 1 --quiet --data "$build/sample/")
  got=$(printf '%s\n' "$request" | "$host" "$tables") || fail "$host exited with $?"
  [ "$got" = "$want" ] || fail "$host answered: $got; the build answers: $want"
  [[ "$got" == *'"HRG":"LD01A"'* ]] || fail "the renal example did not group: $got"
  # A folder without tables: the host reads the preparation report and stops.
  local empty
  empty=$(mktemp -d)
  got=$(printf '%s\n' "$request" | "$host" "$empty" 2>&1) && fail "$host grouped without tables"
  rmdir "$empty"
  [[ "$got" == "tessel_host: the tables did not load: {\"Loaded\":false,"* ]] ||
    fail "$host without tables: $got"
}

case $step in
  tree)
    rm -rf "$place"
    cmake --install "$build" --prefix "$place" > "$place.log" 2>&1 || { cat "$place.log"; fail install; }
    lib=$place/$libdir
    [ "$(readlink "$lib/libtessel.so")" = libtessel.so.1 ] || fail "libtessel.so is not a link to libtessel.so.1"
    [ -f "$lib/$(readlink "$lib/libtessel.so.1")" ] || fail "libtessel.so.1 is not a link to the versioned file"
    has_line "$(readelf -d "$lib/libtessel.so.1")" 'SONAME.*\[libtessel\.so\.1\]' ||
      fail "no SONAME libtessel.so.1"
    for f in include/tessel/tessel.h bin/tessel "$libdir/cmake/Tessel/TesselConfig.cmake" \
             "$libdir/cmake/Tessel/TesselConfigVersion.cmake" "$libdir/pkgconfig/tessel.pc" \
             share/doc/tessel/copyright share/tessel/examples/host/tessel_host.c; do
      [ -f "$place/$f" ] || fail "$f was not installed"
    done
    cmp -s "$source/include/tessel/tessel.h" "$place/include/tessel/tessel.h" || fail "header differs"
    for t in "$build"/sample/*.csv.enc; do
      cmp -s "$t" "$place/share/tessel/sample/$(basename "$t")" || fail "sample table $(basename "$t")"
    done
    # One version throughout: what the plug-in says, its file name, and the man pages.
    version=$("$place/bin/tessel" info | sed -n 's/^Version: *\([0-9.]*\) .*/\1/p')
    [ -f "$lib/libtessel.so.$version" ] || fail "the plug-in says $version; no libtessel.so.$version"
    # Every command has its page, and each page formats without a warning.
    for page in tessel tessel-info tessel-schema tessel-group tessel-serve tessel-explain \
                tessel-encipher tessel-decipher; do
      file=$place/share/man/man1/$page.1.gz
      [ -f "$file" ] || fail "no man page $page(1)"
      [[ "$(zcat "$file" | sed -n 1p)" == *" \"tessel $version\" "* ]] ||
        fail "$page(1) is not for version $version"
      warnings=$(zcat "$file" | groff -man -ww -z 2>&1) || fail "groff failed on $page(1)"
      [ -z "$warnings" ] || fail "$page(1): $warnings"
    done
    # The installed command finds its plug-in and its sample tables on its own.
    same_answers_as_build "$place.scratch" "$place/bin/tessel"
    rm -rf "$place.scratch" "$place.log"
    ;;
  find-package)
    work=$place.find-package
    rm -rf "$work"
    # Only the installed prefix is searched, so that a Tessel of the system cannot stand in.
    cmake -S "$source/examples/host" -B "$work" -DCMAKE_PREFIX_PATH="$place" \
          -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF -DCMAKE_C_FLAGS="$flags" \
          -DCMAKE_EXE_LINKER_FLAGS="$flags" > "$work.log" 2>&1 &&
      cmake --build "$work" >> "$work.log" 2>&1 || { cat "$work.log"; fail "find_package host"; }
    [[ "$(ldd "$work/tessel_host")" == *"=> $place/$libdir/libtessel.so.1 "* ]] ||
      fail "the find_package host does not use the installed library"
    host_answers_as_build "$work/tessel_host" "$place/share/tessel/sample"
    rm -rf "$work" "$work.log"
    ;;
  pkg-config)
    work=$place.pkg-config
    rm -rf "$work" && mkdir -p "$work"
    export PKG_CONFIG_LIBDIR=$place/$libdir/pkgconfig
    # shellcheck disable=SC2046,SC2086
    cc -std=c99 -Wall -Wextra -pedantic -Werror $flags "$source/examples/host/tessel_host.c" \
       $(pkg-config --cflags --libs tessel) -Wl,-rpath,"$(pkg-config --variable=libdir tessel)" \
       -o "$work/tessel_host" || fail "pkg-config host"
    host_answers_as_build "$work/tessel_host" "$(pkg-config --variable=sampledir tessel)"
    rm -rf "$work"
    ;;
  package)
    rm -rf "$place" && mkdir -p "$place"
    cpack --config "$build/CPackConfig.cmake" -B "$place" > "$place/cpack.log" 2>&1 ||
      { cat "$place/cpack.log"; fail cpack; }
    deb=$(ls "$place"/tessel_*.deb)
    dpkg-deb -c "$deb" | awk '{print $6 ($7 ? " " $7 " " $8 : "")}' > "$place/contents"
    for want in ./usr/bin/tessel ./usr/include/tessel/tessel.h \
                "./usr/$libdir/libtessel.so -> libtessel.so.1" \
                "./usr/$libdir/libtessel.so.1 -> libtessel.so.1.1" "./usr/$libdir/libtessel.so.1.1" \
                "./usr/$libdir/cmake/Tessel/TesselConfig.cmake" "./usr/$libdir/pkgconfig/tessel.pc" \
                ./usr/share/doc/tessel/copyright ./usr/share/man/man1/tessel.1.gz \
                ./usr/share/man/man1/tessel-group.1.gz ./usr/share/tessel/examples/apc.jsonl \
                ./usr/share/tessel/sample/ValidationLists.csv.enc; do
      grep -qxF "$want" "$place/contents" || fail "the package lacks $want"
    done
    if grep -v '^\./$' "$place/contents" | grep -v '^\./usr/' ; then fail "files outside /usr"; fi
    depends=$(dpkg-deb -f "$deb" Depends)
    for lib in libc6 libstdc++6; do
      [[ "$depends" == *"$lib ("* ]] || fail "Depends ($depends) lacks $lib"
    done
    has_line "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./shlibs)" '^libtessel 1 tessel \(>= 1\.1\)$' ||
      fail "no shlibs entry for libtessel.so.1"
    has_line "$(dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./triggers)" '^activate-noawait ldconfig$' ||
      fail "no ldconfig trigger"
    # What it depends on can be had here: apt would install it on the machine that built it.
    if command -v apt-get > /dev/null; then
      apt-get -s install "$deb" > "$place/apt.log" 2>&1 && grep -q '^Inst tessel ' "$place/apt.log" ||
        { cat "$place/apt.log"; fail "apt cannot install the package"; }
    fi
    dpkg-deb -x "$deb" "$place/root"
    grep -qx 'prefix=/usr' "$place/root/usr/$libdir/pkgconfig/tessel.pc" || fail "tessel.pc prefix"
    # The changelog's latest entry is this version: a release that forgot it shows here.
    latest=$(zcat "$place/root/usr/share/doc/tessel/changelog.gz" | sed -n 1p)
    [[ "$latest" == "tessel ($(dpkg-deb -f "$deb" Version)) "* ]] ||
      fail "the changelog starts at $latest, the package is $(dpkg-deb -f "$deb" Version)"
    # No text in it (CMake and pkg-config files above all) may point back into the build or the
    # sources: the package is all there is. Binaries may carry source names for debugging.
    stale=$(grep -rlIF -e "$build" -e "$source" "$place/root" || true)
    [ -z "$stale" ] || fail "files that name the build or source tree: $stale"
    # The unpacked command finds the unpacked plug-in and sample tables, not the build's.
    same_answers_as_build "$place" "$place/root/usr/bin/tessel"
    out=$("$place/root/usr/bin/tessel" --plugin "$place/missing.so" info 2>&1) && fail "--plugin ignored"
    [[ "$out" == *"$place/missing.so"* ]] || fail "--plugin: $out"
    # A real install into a dpkg database of its own: unpack and configure, again over itself,
    # then purge, which must leave nothing behind. Its maintainer scripts run outside a chroot
    # and meet a stand-in ldconfig, so that the machine's own loader cache is left alone.
    dpkg_root=$place/dpkg-root
    mkdir -p "$dpkg_root/var/lib/dpkg/info" "$dpkg_root/var/lib/dpkg/updates" "$place/stub"
    touch "$dpkg_root/var/lib/dpkg/status" "$dpkg_root/var/lib/dpkg/available"
    printf '#!/bin/sh\necho "ldconfig $*" >> "%s"\n' "$place/ldconfig.calls" > "$place/stub/ldconfig"
    chmod +x "$place/stub/ldconfig"
    touch "$place/ldconfig.calls"
    dpkg_in_root() {
      local force=script-chrootless,depends  # the private database has no libc6 to depend on
      [ "$(id -u)" -eq 0 ] || force=$force,not-root
      PATH=$place/stub:$PATH dpkg --root="$dpkg_root" --force-"$force" --log=/dev/null "$@" \
        > "$place/dpkg.log" 2>&1 || { cat "$place/dpkg.log"; fail "dpkg $*"; }
    }
    rounds=0
    for round in install reinstall; do
      dpkg_in_root -i "$deb"
      rounds=$((rounds + 1))
      [ "$(dpkg-query --admindir="$dpkg_root/var/lib/dpkg" -W -f='${Status}' tessel)" = \
        "install ok installed" ] || fail "tessel is not installed after the $round"
      [ "$(wc -l < "$place/ldconfig.calls")" -ge $rounds ] || fail "no ldconfig after the $round"
    done
    "$dpkg_root/usr/bin/tessel" group --jobs 1 --quiet "$dpkg_root/usr/share/tessel/examples/renal.jsonl" |
      cmp -s - "$place/expected/renal.jsonl" || fail "the dpkg-installed tessel"
    calls=$(wc -l < "$place/ldconfig.calls")
    dpkg_in_root --purge tessel
    [ "$(wc -l < "$place/ldconfig.calls")" -gt "$calls" ] || fail "no ldconfig after removal"
    left=$(cd "$dpkg_root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' \
             -not -path './var/lib/dpkg' -not -path './var/lib/dpkg/*')
    [ -z "$left" ] || fail "removal left $left"
    rm -rf "$place"
    ;;
  *)
    fail "unknown step $step"
    ;;
esac
echo "install_test $step: passed"

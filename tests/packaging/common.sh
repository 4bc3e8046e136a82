# Shared by the packaging tests: pulls the programs out of
# docs/getting-started.md, builds them against an installed tree with
# pkg-config and with find_package, and runs them and the Python example
# against the installed vantrel-sim. Sourced; expects $src (source tree)
# and $work (a scratch folder the caller removes).

sim_pid=
stop_sim() {
  if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    for _ in $(seq 1 50); do
      kill -0 "$sim_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  sim_pid=
}

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# start_sim PROGRAM COUNT: COUNT simulated scales on free loopback ports;
# their addresses in ${addresses[@]}.
start_sim() {
  "$1" --count "$2" --listen 127.0.0.1:0 >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  for _ in $(seq 1 100); do
    grep -qx ready "$work/sim.out" && break
    kill -0 "$sim_pid" 2>/dev/null || { cat "$work/sim.err" >&2; fail "vantrel-sim exited"; }
    sleep 0.1
  done
  grep -qx ready "$work/sim.out" || fail "vantrel-sim did not get ready"
  mapfile -t addresses < <(sed -n 's/^listening on //p' "$work/sim.out")
  [ ${#addresses[@]} -eq "$2" ] || fail "vantrel-sim did not bind $2 scales"
}

# What the getting-started programs print against a fresh simulated scale.
hello_output() {
  printf 'library %s, header %s\n3 items\n1 1000 Apples 2.49\n2 1001 Pears 3.10\n3 1002 Plums 4.75' \
    "$1" "$1"
}

# The block after "<!-- file: NAME -->" in the getting-started page.
extract() {
  awk -v marker="<!-- file: $1 -->" '
    $0 == marker { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    found && inside { print }' "$src/docs/getting-started.md"
}

version_from_header() {
  local h="$src/include/vantrel/version.h" major minor patch
  major=$(sed -n 's/^#define VANTREL_VERSION_MAJOR \([0-9]*\)$/\1/p' "$h")
  minor=$(sed -n 's/^#define VANTREL_VERSION_MINOR \([0-9]*\)$/\1/p' "$h")
  patch=$(sed -n 's/^#define VANTREL_VERSION_PATCH \([0-9]*\)$/\1/p' "$h")
  echo "$major.$minor.$patch"
}

# check_installed PREFIX KIND: everything a user of that tree does. KIND
# "prefix" is a private prefix, whose programs and Python package find the
# library by themselves; "system" is the Debian packages' tree, which
# leaves that to the loader's own search (stood in for by LD_LIBRARY_PATH).
check_installed() {
  local prefix=$1 kind=$2 libdir version expected out runpath
  libdir=$(dirname "$(find "$prefix" -name libvantrel.so.1 -print -quit)")
  [ -d "$libdir" ] || fail "no libvantrel.so.1 under $prefix"
  [ -f "$libdir/pkgconfig/vantrel.pc" ] || fail "no vantrel.pc in $libdir/pkgconfig"
  [ -f "$libdir/cmake/Vantrel/VantrelConfig.cmake" ] || fail "no CMake package in $libdir"
  version=$(version_from_header)

  [ "$("$prefix/bin/vantrel-sim" --version)" = "vantrel-sim $version" ] ||
    fail "vantrel-sim --version: $("$prefix/bin/vantrel-sim" --version)"
  # The command-line tool links the shared library: a prefix's own, found
  # from the program's folder; in the system's tree, the loader's.
  if [ -x "$prefix/bin/vantrel" ]; then
    runpath=$(objdump -p "$prefix/bin/vantrel" | awk '$1 == "RUNPATH" || $1 == "RPATH" { print $2 }')
    if [ "$kind" = prefix ]; then
      [ "$runpath" = "\$ORIGIN/../${libdir#"$prefix"/}" ] || fail "vantrel has the RUNPATH '$runpath'"
      out=$(env -u LD_LIBRARY_PATH "$prefix/bin/vantrel" --version 2>&1) ||
        fail "vantrel --version without LD_LIBRARY_PATH: $out"
    else
      [ -z "$runpath" ] || fail "vantrel has the RUNPATH '$runpath'"
      out=$(LD_LIBRARY_PATH="$libdir" "$prefix/bin/vantrel" --version 2>&1)
    fi
    grep -qF "$version" <<<"$out" || fail "vantrel --version does not name $version: $out"
  fi
  [ -s "$prefix/share/man/man1/vantrel-sim.1" ] || [ -s "$prefix/share/man/man1/vantrel-sim.1.gz" ] ||
    fail "no vantrel-sim manual page"

  local build="$work/programs"
  rm -rf "$build"
  mkdir -p "$build/fp"
  extract hello.c >"$build/hello.c"
  extract many.c >"$build/many.c"
  extract hello.py >"$build/hello.py"
  [ -s "$build/hello.c" ] && [ -s "$build/many.c" ] && [ -s "$build/hello.py" ] ||
    fail "the getting-started page lost a program"

  # pkg-config, without --define-prefix: the .pc file must find its own tree.
  local pc_prefix
  pc_prefix=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --variable=prefix vantrel)
  [ "$(realpath "$pc_prefix")" = "$(realpath "$prefix")" ] ||
    fail "vantrel.pc names prefix $pc_prefix, not $prefix"
  [ "$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --modversion vantrel)" = "$version" ] ||
    fail "vantrel.pc has another version"
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Wextra -Werror -o "$build/hello-pc" "$build/hello.c" \
    $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs vantrel) ||
    fail "hello.c does not build with pkg-config"
  # shellcheck disable=SC2046
  cc -std=c99 -Wall -Wextra -Werror -o "$build/many" "$build/many.c" \
    $(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs vantrel) ||
    fail "many.c does not build with pkg-config"

  cat >"$build/fp/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(hello C)
find_package(Vantrel 1.1 REQUIRED)
add_executable(hello ../hello.c)
target_link_libraries(hello PRIVATE Vantrel::vantrel)
CMAKE
  cmake -S "$build/fp" -B "$build/fp/build" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$build/fp.log" 2>&1 &&
    cmake --build "$build/fp/build" >>"$build/fp.log" 2>&1 ||
    { cat "$build/fp.log" >&2; fail "hello.c does not build with find_package"; }

  # Three simulated scales on free loopback ports, from the installed tree.
  start_sim "$prefix/bin/vantrel-sim" 3

  expected=$(hello_output "$version")
  # The installed Python package, wherever the prefix keeps it.
  local pydir pythonpath
  pydir=$(find "$prefix" -path '*-packages/vantrel/__init__.py' -print -quit)
  [ -n "$pydir" ] || fail "no Python package under $prefix"
  pythonpath=$(dirname "$(dirname "$pydir")")
  local python_env=(env -u VANTREL_LIBRARY -u LD_LIBRARY_PATH PYTHONPATH="$pythonpath")
  [ "$kind" = prefix ] || python_env+=(LD_LIBRARY_PATH="$libdir")
  out=$(timeout 60 "${python_env[@]}" python3 "$build/hello.py" "${addresses[2]}") ||
    fail "hello.py failed: $out"
  [ "$out" = "$expected" ] || fail "hello.py printed: $out"
  # A program of the user's own is linked without a RUNPATH.
  export LD_LIBRARY_PATH="$libdir"
  out=$(timeout 60 "$build/hello-pc" "${addresses[0]}") || fail "hello (pkg-config) failed: $out"
  [ "$out" = "$expected" ] || fail "hello (pkg-config) printed: $out"
  out=$(timeout 60 "$build/fp/build/hello" "${addresses[1]}") || fail "hello (find_package) failed: $out"
  [ "$out" = "$expected" ] || fail "hello (find_package) printed: $out"
  out=$(timeout 60 "$build/many" "${addresses[@]}") || fail "many failed: $out"
  [ "$(grep -c '^scale [0-2]: .*Done$' <<<"$out")" = 3 ] && grep -qx 'all finished' <<<"$out" ||
    fail "many printed: $out"
  unset LD_LIBRARY_PATH
  stop_sim
}

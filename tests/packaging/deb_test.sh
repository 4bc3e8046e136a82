#!/usr/bin/env bash
# Builds the Debian packages from the build tree, checks them with
# lintian and their dependencies (GTK only recommended), unpacks them with
# dpkg -x into a throw-away root and runs the getting-started programs
# against that root. Usage: deb_test.sh SOURCE-DIR BUILD-DIR
set -euo pipefail
src=$1
bld=$2
work=$(mktemp -d /tmp/vantrel-deb-XXXXXX)
# shellcheck source=common.sh
. "$src/tests/packaging/common.sh"
trap 'stop_sim; rm -rf "$work"' EXIT

(cd "$work" && cpack -G DEB --config "$bld/CPackConfig.cmake" -B "$work/debs") \
  >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack"; }
version=$(version_from_header)
major=${version%%.*}
for pkg in "libvantrel$major" libvantrel-dev vantrel-tools; do
  [ -f "$work/debs/${pkg}_${version}-1_$(dpkg --print-architecture).deb" ] || fail "no $pkg package"
done

lintian --fail-on error \
  "$work"/debs/*.deb >"$work/lintian.log" 2>&1 ||
  { cat "$work/lintian.log" >&2; fail "lintian reports errors"; }
# The licence must read as one: no tag about the copyright files, and none
# for a RUNPATH, which only a prefix install carries.
if grep -E '^[EW]: .*(copyright|license|licence|rpath|runpath|library-search-path)' -i "$work/lintian.log"; then
  fail "lintian warns of the copyright or a search path"
fi
grep -q '^License: MIT$' <<<"$(dpkg-deb --fsys-tarfile "$work/debs/libvantrel${major}_${version}-1_$(dpkg --print-architecture).deb" |
  tar -xO ./usr/share/doc/libvantrel${major}/copyright)" || fail "the copyright file names no MIT licence"

runtime="$work/debs/libvantrel${major}_${version}-1_$(dpkg --print-architecture).deb"
depends=$(dpkg-deb -f "$runtime" Depends)
recommends=$(dpkg-deb -f "$runtime" Recommends)
grep -q 'libc6' <<<"$depends" || fail "libvantrel$major depends on: $depends"
if grep -qi gtk <<<"$depends"; then fail "GTK is a hard dependency: $depends"; fi
if grep -q 'libvantrel-gtk.so' <<<"$(dpkg-deb -c "$runtime")"; then
  grep -q 'libgtk-3-0' <<<"$recommends" || fail "the plugin's GTK is not recommended: $recommends"
fi
tools="$work/debs/vantrel-tools_${version}-1_$(dpkg --print-architecture).deb"
grep -q "libvantrel$major (= $version-1)" <<<"$(dpkg-deb -f "$tools" Depends)" ||
  fail "vantrel-tools does not depend on its library"
python="$work/debs/python3-vantrel_${version}-1_all.deb"
[ -f "$python" ] || fail "no python3-vantrel package"
grep -q "libvantrel$major (= $version-1)" <<<"$(dpkg-deb -f "$python" Depends)" ||
  fail "python3-vantrel does not depend on its library"
grep -q ' \./usr/lib/python3/dist-packages/vantrel/__init__\.py$' <<<"$(dpkg-deb -c "$python")" ||
  fail "python3-vantrel does not put the package in dist-packages"

fleet="$work/debs/vantrel-fleet_${version}-1_$(dpkg --print-architecture).deb"
if [ -f "$fleet" ]; then
  fleet_depends=$(dpkg-deb -f "$fleet" Depends)
  grep -q "libvantrel$major (= $version-1)" <<<"$fleet_depends" ||
    fail "vantrel-fleet does not depend on its library"
  # It speaks to a shared PostgreSQL database through libpq.
  grep -Eq '(^|, )libpq5( |,|$)' <<<"$fleet_depends" || fail "vantrel-fleet does not depend on libpq5: $fleet_depends"
  grep -q ' \./usr/share/vantrel-fleet/postgres-setup\.sql$' <<<"$(dpkg-deb -c "$fleet")" ||
    fail "vantrel-fleet lacks the PostgreSQL set-up file share/vantrel-fleet/postgres-setup.sql"
  grep -Eq ' \./(usr/)?lib/systemd/system/vantrel-fleet\.service$' <<<"$(dpkg-deb -c "$fleet")" ||
    fail "vantrel-fleet has no systemd unit"
  dpkg-deb -I "$fleet" postinst | grep -q 'adduser --system' || fail "vantrel-fleet adds no service user"
fi

for deb in "$work"/debs/*.deb; do dpkg -x "$deb" "$work/root"; done
check_installed "$work/root/usr" system
echo "deb test passed"

#!/usr/bin/env bash
# make_mime.sh: a shared MIME database in a data directory of its own: the system's
# freedesktop.org types (so that the game-record type that also claims *.sgf is there) and
# the drawing type, compiled by update-mime-database as a package install does.
#   make_mime.sh DRAWING_TYPE_XML DATA_DIR
set -euo pipefail
xml=$1 data=$2
rm -rf "$data/mime"
mkdir -p "$data/mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$xml" "$data/mime/packages/"
update-mime-database "$data/mime" >/dev/null # its note that the directory is not searched
test -s "$data/mime/magic"

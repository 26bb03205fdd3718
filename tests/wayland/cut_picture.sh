#!/bin/sh
# SPDX-License-Identifier: MIT
# cut_picture.sh JPEG BYTES OUTPUT: the first BYTES of the stream, then 4000 bytes that are no marker.
set -e
head -c "$2" "$1" > "$3"
head -c 4000 /dev/zero | tr '\0' '\377' >> "$3"

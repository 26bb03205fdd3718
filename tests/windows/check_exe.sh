#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The executable is a Windows GUI program that imports only DLLs every Windows has (COM and MSAA
# among them):
#   tests/windows/check_exe.sh ZOOM.EXE OBJDUMP
set -euo pipefail
exe=$1
objdump=$2
description=$(file -b "$exe")
echo "check_exe: $description"
case "$description" in
"PE32 executable (GUI) Intel 80386"* | "PE32+ executable (GUI) x86-64"*) ;;
*)
    echo "check_exe: FAILED: not a Windows GUI executable" >&2
    exit 1
    ;;
esac
imports=$("$objdump" -p "$exe" | sed -n 's/^\tDLL Name: //p' | sort -f | tr '\n' ' ')
echo "check_exe: imports $imports"
for dll in $imports; do
    case "${dll,,}" in
    kernel32.dll | user32.dll | gdi32.dll | msvcrt.dll | advapi32.dll | ole32.dll | oleaut32.dll | oleacc.dll) ;;
    *)
        echo "check_exe: FAILED: imports $dll, which is not a system DLL" >&2
        exit 1
        ;;
    esac
done

#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows program under Wine, on a private X server with a window manager, driven as a user
# would drive it:
#   tests/windows/e2e.sh WINE ZOOM.EXE
# with WINEPREFIX and a running wineserver set up by the caller (test.sh --windows). Prints one
# line per check and exits non-zero when any fails.
set -uo pipefail

wine=$1
exe=$2
failures=0

check() { # check <what> <condition...>
    local what=$1
    shift
    if "$@"; then
        echo "e2e: ok: $what"
    else
        echo "e2e: FAILED: $what"
        failures=$((failures + 1))
    fi
}

wait_until() { # wait_until <seconds> <condition...>
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.1
    done
}

# A free display number, its server, and the window manager.
display_number=90
while [ -e /tmp/.X11-unix/X$display_number ] || [ -e /tmp/.X$display_number-lock ]; do
    display_number=$((display_number + 1))
done
export DISPLAY=:$display_number
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
jwm_pid=
program=
copies=$(mktemp -d)
cleanup() {
    rm -rf "$copies"
    [ -n "$program" ] && kill "$program" 2>/dev/null
    [ -n "$jwm_pid" ] && kill "$jwm_pid" 2>/dev/null
    kill "$xvfb" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
wait_until 10 xdpyinfo >/dev/null 2>&1 || {
    echo "e2e: no X server"
    exit 1
}
jwm >/dev/null 2>&1 &
jwm_pid=$!
wait_until 10 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'

started=$(date +%s%N)
timeout 120 "$wine" "$exe" >/dev/null 2>&1 &
program=$!
window=
find_window() { window=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1); [ -n "$window" ]; }
if ! wait_until 60 find_window; then
    echo "e2e: FAILED: no window named Form1 appeared"
    exit 1
fi

# The client's place on the screen, and the frame the window manager put around it.
client_x=0 client_y=0 client_width=0 client_height=0
read_geometry() {
    local info
    info=$(xwininfo -id "$window")
    client_x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    client_y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    client_width=$(sed -n 's/.*Width: *//p' <<<"$info")
    client_height=$(sed -n 's/.*Height: *//p' <<<"$info")
}
frame() {
    read_geometry
    local extents
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
    [ -n "$extents" ] || return 1
    local left right top bottom
    IFS=, read -r left right top bottom <<<"$extents"
    echo "$((client_x - left)) $((client_y - top)) $((client_width + left + right)) $((client_height + top + bottom))"
}
# A client pixel as RRGGBB.
pixel() {
    convert x:root -crop "1x1+$((client_x + $1))+$((client_y + $2))" -depth 8 txt:- 2>/dev/null \
        | sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | tr a-f A-F
}
pixel_is() { [ "$(pixel "$1" "$2")" = "$3" ]; }
pixel_is_not() { [ "$(pixel "$1" "$2")" != "$3" ]; }
key() {
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    xdotool key --clearmodifiers "$1"
}

button_face=F0F0F0
stop_red=D91A1A
# The client outside the picture box (96,160) 169 x 169 and the slider, in bands the error box,
# centred over the window, does not cover; and the slider, whose focus mark needs the window active.
declare -A around_picture=([above, with the label]="0 0 488 112" [left of the slider]="0 112 88 40"
    [right of the slider]="265 112 223 40" [left of the picture]="0 160 96 169" [below the picture]="0 329 488 130")
slider_area="88 112 177 45"
# A checksum of the pixels of a window's client area: area_sum WINDOW X Y WIDTH HEIGHT
area_sum() {
    local info x y
    info=$(xwininfo -id "$1")
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    convert x:root -crop "$4x$5+$((x + $2))+$((y + $3))" -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1
}
# The pixel of any window's client, read from the window itself: window_pixel WINDOW X Y. Where
# Wine's windows overlap (the box over the main window), ImageMagick's reading of the root puts the
# picture together window by window (Wine's windows have a colormap of their own) and may give black
# for a box the screen shows painted.
window_pixel() {
    convert "x:$1" -crop "1x1+$2+$3" -depth 8 txt:- 2>/dev/null | sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | tr a-f A-F
}
scroll_bar=E8E8E8
wait_until 10 frame >/dev/null
# Windows lays out the stored outer frame, (547,132) 496 x 486, with its own borders (4 px) and
# caption (23 px with the top border, at 96 dpi): the client is (551,155) 488 x 459. Under Wine the
# window manager then draws its own frame around that client; its title bar is 4 px taller than
# Windows' caption, so only its left, width and bottom are Windows' too.
check "the client is where Windows puts it inside (547,132) 496 x 486 (got $(read_geometry; echo "$client_x,$client_y $client_width x $client_height"))" \
    test "$(read_geometry; echo "$client_x $client_y $client_width $client_height")" = "551 155 488 459"
frame_keeps_windows_sides() { [ "$(frame | awk '{ print $1, $3, $2 + $4 }')" = "547 496 618" ]; }
check "the manager's frame keeps the left, width and bottom" wait_until 10 frame_keeps_windows_sides
check "the window is painted" wait_until 20 pixel_is 95 200 $button_face
echo "e2e: painted $((($(date +%s%N) - started) / 1000000)) ms after the start (polled every 0.1 s)"
check "the picture fills the 169 x 169 box at (96,160)" pixel_is_not 97 161 $button_face
check "the window's background just right of the box" pixel_is $((96 + 169)) 200 $button_face
check "the window's background just below the box" pixel_is 150 $((160 + 169)) $button_face
# The normal start outside the picture box, kept to compare the start with a failing picture against.
declare -A normal
for area in "${!around_picture[@]}"; do
    normal[$area]=$(area_sum "$window" ${around_picture[$area]})
done
normal_slider=$(area_sum "$window" $slider_area)

read_geometry
right=$((client_width - 2)) bottom=$((client_height - 2))
check "no scroll bars at first" pixel_is "$right" $((bottom - 45)) $button_face
key End
check "End: the vertical bar shows" wait_until 10 pixel_is "$right" $((bottom - 45)) $scroll_bar
check "End: the horizontal bar shows" wait_until 10 pixel_is $((right - 45)) "$bottom" $scroll_bar

# The wheel scrolls the content: the vertical thumb leaves the top of its track.
thumb_top=$(pixel "$right" 25)
xdotool mousemove --window "$window" 200 200 >/dev/null 2>&1
for _ in 1 2 3 4 5 6; do xdotool click 5; done
check "the wheel scrolls down (the thumb leaves the top of the track)" wait_until 10 pixel_is_not "$right" 25 "$thumb_top"
for _ in 1 2 3 4 5 6 7 8 9 10 11 12; do xdotool click 4; done
check "the wheel scrolls back up" wait_until 10 pixel_is "$right" 25 "$thumb_top"

key Home
check "Home: both bars go" wait_until 10 pixel_is "$right" $((bottom - 45)) $button_face
check "Home: the box is 10 x 10" wait_until 10 pixel_is $((96 + 10)) 165 $button_face
check "Home: the picture inside the 10 x 10 box" pixel_is_not $((96 + 9)) 169 $button_face

wmctrl -c Form1
status=0
wait_until 20 sh -c "! kill -0 $program 2>/dev/null"
wait "$program"
status=$?
program=
check "closing the window ends the program with exit code 0 (got $status)" test "$status" -eq 0

# Started maximised (the show state Windows hands a program from its STARTUPINFO), it opens maximised.
timeout 120 "$wine" start /wait /max /unix "$(readlink -f "$exe")" >/dev/null 2>&1 &
program=$!
if wait_until 60 find_window; then
    maximized() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }
    check "started with start /max, the window opens maximised" wait_until 10 maximized
    wmctrl -c Form1
    wait_until 20 sh -c "! kill -0 $program 2>/dev/null"
    wait "$program"
    status=$?
    check "closing the maximised window ends the program with exit code 0 (got $status)" test "$status" -eq 0
else
    check "started with start /max, a window appears" false
fi
program=

# The error box of a copy named MY.ZOOM.exe: its title is "My". The copy's form description is
# changed in place, keeping its length: the picture's data spoiled from 30 % of the way on (its
# header still reads, so the decode fails at the first paint), or the slider's handler renamed (the
# form is not built). The program finds its fonts beside it.
copy_with() { # copy_with <folder> <perl substitution>
    mkdir -p "$copies/$1"
    cp -r "$(dirname "$exe")/fonts" "$copies/$1/"
    perl -0777 -pe "$2" "$exe" >"$copies/$1/MY.ZOOM.exe"
    ! cmp -s "$exe" "$copies/$1/MY.ZOOM.exe" && echo "$copies/$1/MY.ZOOM.exe"
}
boxes() { xdotool search --onlyvisible --name '^My$' 2>/dev/null; }
box=
find_box() { box=$(boxes | head -n 1); [ -n "$box" ]; }
no_box() { [ -z "$(boxes)" ]; }
box_painted() { [ "$(window_pixel "$box" 19 28)" = $stop_red ]; }
# Inked pixels of the box's text, right of the stop icon, read from its window as window_pixel does:
# their columns' span.
text_span() {
    local width
    width=$(xwininfo -id "$box" | sed -n 's/.*Width: *//p')
    convert "x:$box" -crop "$((width - 56))x32+56+12" -depth 8 txt:- 2>/dev/null \
        | awk -F'[,:]' '!/^#/ && !/#F0F0F0/ { if (min == "" || $1 < min) min = $1; if ($1 > max) max = $1 } END { print (min == "" ? 0 : max - min + 1) }'
}
program_ended() { ! kill -0 "$program" 2>/dev/null; }
end_status() { # the program's exit code into status, once it has ended
    wait_until 20 program_ended
    wait "$program"
    status=$?
}

corrupt=$(copy_with corrupt 's{(Picture\.Data = \{)([0-9A-F\s]+)\}}{$1 . substr($2, 0, int(length($2) * 0.3)) . (substr($2, int(length($2) * 0.3)) =~ tr/0-9A-E/F/r) . "\}"}se')
check "a copy with a corrupt picture is made" test -n "$corrupt"
timeout 120 "$wine" "$corrupt" >/dev/null 2>&1 &
program=$!
if wait_until 60 find_box; then
    sleep 1
    check "the corrupt picture: exactly one box, titled My (got $(boxes | wc -l))" test "$(boxes | wc -l)" -eq 1
    check "the corrupt picture: the box shows the stop icon" wait_until 20 box_painted
    # The decoder's "JPEG error #N." inks about 90 px (92 for #120); the reader's line 300 px or more.
    span=$(text_span)
    check "the corrupt picture: the box shows the short line \"JPEG error #N.\" (inked over $span px)" test "$span" -ge 70 -a "$span" -le 120
    find_window
    read_geometry
    for area in "${!around_picture[@]}"; do
        check "behind the box the window is painted as at a normal start: $area" \
            test "$(area_sum "$window" ${around_picture[$area]})" = "${normal[$area]}"
    done
    check "the slider is drawn behind the box" pixel_is_not 100 125 000000
    # The owner is disabled: neither a click on the slider's channel nor a close request reaches it.
    slider_before=$(area_sum "$window" $slider_area)
    xdotool mousemove --window "$window" 250 125 click 1 >/dev/null 2>&1
    wmctrl -c Form1
    sleep 1
    check "while the box is up, a click on the slider changes nothing" test "$(area_sum "$window" $slider_area)" = "$slider_before"
    check "while the box is up, closing the window does not end the program" kill -0 "$program"
    check "the click did not take the box away" test "$(boxes | wc -l)" -eq 1
    xdotool windowactivate --sync "$box" >/dev/null 2>&1
    xdotool key --clearmodifiers Return
    check "OK closes the box" wait_until 10 no_box
    slider_back() { [ "$(area_sum "$window" $slider_area)" = "$normal_slider" ]; }
    check "after OK the slider is drawn as at a normal start, focused" wait_until 10 slider_back
    # The key goes wherever the focus went back to: the slider, if End shows the scroll bars.
    xdotool key --clearmodifiers End
    check "after OK the keys reach the slider (End shows the bars)" wait_until 10 pixel_is "$right" $((bottom - 45)) $scroll_bar
    wmctrl -c Form1
    end_status
    check "after a failed picture, closing the window ends the program with exit code 0 (got $status)" test "$status" -eq 0
else
    check "the corrupt picture: a box titled My appears" false
fi
program=

renamed=$(copy_with renamed 's/OnChange = TrackBar1Change/OnChange = TrackBar1Chanxe/')
check "a copy with a renamed handler is made" test -n "$renamed"
timeout 120 "$wine" "$renamed" >/dev/null 2>&1 &
program=$!
if wait_until 60 find_box; then
    sleep 1
    check "a failed start: exactly one box, titled My (got $(boxes | wc -l))" test "$(boxes | wc -l)" -eq 1
    check "a failed start: the box shows the stop icon" wait_until 20 box_painted
    span=$(text_span)
    check "a failed start: the box shows the reader's one-line message (inked over $span px)" test "$span" -ge 300 -a "$span" -le 800
    check "a failed start shows no window" test -z "$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null)"
    xdotool windowactivate --sync "$box" >/dev/null 2>&1
    xdotool key --clearmodifiers Return
    end_status
    check "a failed start ends with exit code 1 after OK (got $status)" test "$status" -eq 1
else
    check "a failed start: a box titled My appears" false
fi
program=

# An assistive client reads the program through MSAA and UI Automation; it starts the program itself.
client=$(dirname "$exe")/tests/windows/accessibility_client.exe
windows_exe=$("$wine" winepath -w "$(readlink -f "$exe")" 2>/dev/null)
timeout 120 "$wine" "$client" "$windows_exe" 2>/dev/null | tr -d '\r' | sed 's/^accessibility: /e2e: accessibility: /'
status=${PIPESTATUS[0]}
check "the accessibility client's checks pass (status $status)" test "$status" -eq 0

[ $failures -eq 0 ] && echo "e2e: all passed" || echo "e2e: $failures failed"
exit $((failures > 0))

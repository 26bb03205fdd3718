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
log_pixels_changed=
scheme_changed=
cleanup() {
    [ -n "$log_pixels_changed" ] && set_log_pixels 96
    if [ -n "$scheme_changed" ]; then
        for name in "${!kept_scheme[@]}"; do set_system_colour "$name" "${kept_scheme[$name]}"; done
    fi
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

# A run of the program: started in the background with Wine's arguments, waited for, its exit code
# kept in $status.
start() { # start <wine arguments...>
    timeout 120 "$wine" "$@" >/dev/null 2>&1 &
    program=$!
}
program_ended() { ! kill -0 "$program" 2>/dev/null; }
end_status() {
    wait_until 20 program_ended
    wait "$program"
    status=$?
    program=
}
# Asks the main window to close, as its close button does, and waits for the program's end.
close_main() {
    wmctrl -c Form1
    end_status
}
window=
find_window() { window=$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null | head -n 1); [ -n "$window" ]; }
# Starts the program and waits for its main window; says so when none comes.
start_main() { # start_main <wine arguments...>
    start "$@"
    wait_until 60 find_window || { check "a window named Form1 appears ($*)" false; false; }
}

started=$(date +%s%N)
start "$exe"
if ! wait_until 60 find_window; then
    echo "e2e: FAILED: no window named Form1 appeared"
    exit 1
fi

# A window's client area on the screen: "x y width height".
client_area() {
    xwininfo -id "$1" | awk '/Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF } END { print x, y, w, h }'
}
# Part of a window's client area, as ImageMagick writes the format: grab WINDOW X Y WIDTH HEIGHT FORMAT
grab() {
    local x y
    read -r x y _ <<<"$(client_area "$1")"
    convert x:root -crop "$4x$5+$((x + $2))+$((y + $3))" -depth 8 "$6:-" 2>/dev/null
}
# The client's place on the screen, and the frame the window manager put around it.
client_x=0 client_y=0 client_width=0 client_height=0
read_geometry() { read -r client_x client_y client_width client_height <<<"$(client_area "$window")"; }
frame() {
    read_geometry
    local extents
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
    [ -n "$extents" ] || return 1
    local left right top bottom
    IFS=, read -r left right top bottom <<<"$extents"
    echo "$((client_x - left)) $((client_y - top)) $((client_width + left + right)) $((client_height + top + bottom))"
}
# The pixel of any window's client as RRGGBB: window_pixel WINDOW X Y; pixel X Y is the main window's.
window_pixel() { grab "$1" "$2" "$3" 1 1 txt | sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | tr a-f A-F; }
pixel() { window_pixel "$window" "$1" "$2"; }
pixel_is() { [ "$(pixel "$1" "$2")" = "$3" ]; }
pixel_is_not() { [ "$(pixel "$1" "$2")" != "$3" ]; }
key() {
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    xdotool key --clearmodifiers "$1"
}

# The program draws in the system's colours: the prefix's scheme (Control Panel\Colors) says which.
system_colour() { # system_colour NAME: the scheme's colour as RRGGBB
    timeout 60 "$wine" reg query 'HKCU\Control Panel\Colors' /v "$1" 2>/dev/null | tr -d '\r' \
        | awk -v name="$1" '$1 == name { printf "%02X%02X%02X\n", $3, $4, $5 }'
}
set_system_colour() { # set_system_colour NAME "R G B"
    timeout 60 "$wine" reg add 'HKCU\Control Panel\Colors' /v "$1" /t REG_SZ /d "$2" /f >/dev/null 2>&1
}
button_face=$(system_colour ButtonFace)
# The slider, whose focus mark needs the window active.
slider_area="88 112 177 45"
# A checksum of the pixels of a window's client area: area_sum WINDOW X Y WIDTH HEIGHT
area_sum() { grab "$@" rgb | md5sum | cut -d' ' -f1; }
scroll_bar=$(system_colour Scrollbar)
check "the scheme names the face and the bars' colours (got '$button_face', '$scroll_bar')" \
    test ${#button_face} -eq 6 -a ${#scroll_bar} -eq 6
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
# The normal start, kept to compare the start with a failing picture against.
grab "$window" 0 0 488 459 txt >"$copies/normal.txt"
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

close_main
check "closing the window ends the program with exit code 0 (got $status)" test "$status" -eq 0

# Started maximised (the show state Windows hands a program from its STARTUPINFO), it opens maximised.
if start_main start /wait /max /unix "$(readlink -f "$exe")"; then
    maximized() { xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }
    check "started with start /max, the window opens maximised" wait_until 10 maximized
    close_main
    check "closing the maximised window ends the program with exit code 0 (got $status)" test "$status" -eq 0
fi

# The wheel over the slider and with Ctrl, in a window made small enough that the picture (169 x 169
# at (96,160)) needs the vertical bar but not the horizontal one, so that a turn could scroll it. The
# slider's page step is 2: each notch grows or shrinks the picture by 2 pixels.
scroll_thumb=CDCDCD
has_side() { pixel_is_not $((96 + $1 - 1)) 200 $button_face && pixel_is $((96 + $1)) 200 $button_face; }
# The side as the row through the picture shows it, for the messages.
side_seen() { grab "$window" 96 200 200 1 txt | awk -F'[,: ]+' "/#$button_face/ && !/^#/ { print \$1; exit }"; }
# The vertical thumb right below its top arrow, and the picture's top edge at 160: not scrolled.
unscrolled() {
    pixel_is $((client_width - 9)) 19 $scroll_thumb && pixel_is 120 159 $button_face && pixel_is_not 120 161 $button_face
}
turn() { # turn <X button: 4 up, 5 down> <notches> [key held]
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    if [ -n "${3:-}" ]; then
        xdotool keydown "$3" click --repeat "$2" "$1" keyup "$3"
    else
        xdotool click --repeat "$2" "$1"
    fi
}
if start_main "$exe"; then
    xdotool windowactivate --sync "$window" >/dev/null 2>&1
    xdotool windowsize --sync "$window" 320 300 >/dev/null 2>&1
    read_geometry
    check "made small, the window shows the vertical bar, not scrolled (client $client_width x $client_height)" \
        wait_until 20 unscrolled
    xdotool mousemove --window "$window" 200 128
    side=169
    # Only the vertical wheel: X buttons 6 and 7 reach Wine's X driver but give the program no
    # horizontal wheel message (the unit test of the translation covers WM_MOUSEHWHEEL).
    for case in "up 4 1 2" "down 5 3 -2"; do
        read -r what button notches step <<<"$case"
        turn "$button" "$notches"
        side=$((side + notches * step))
        wait_until 10 has_side $side
        check "the wheel $what over the slider pages it $notches times: side $side (got $(side_seen))" has_side $side
        check "the wheel $what over the slider does not scroll the window" unscrolled
    done
    xdotool mousemove --window "$window" 150 250
    turn 4 2 Control_L
    check "Ctrl and the wheel up over the picture page the slider: side $((side + 4))" wait_until 10 has_side $((side + 4))
    turn 5 3 Control_L
    side=$((side - 2))
    check "Ctrl and the wheel down over the picture page the slider: side $side" wait_until 10 has_side $side
    check "Ctrl and the wheel do not scroll the window" unscrolled
    # Parts of a notch, as a precision touchpad sends them (wheel_client: SendInput with deltas
    # below 120): over the slider four quarters make one page, over the picture a quarter notch
    # scrolls a quarter of a notch's 48 pixels.
    wheel_client=$(dirname "$exe")/tests/windows/wheel_client.exe
    top_at() { pixel_is 120 $(($1 - 1)) $button_face && pixel_is_not 120 $(($1 + 1)) $button_face; }
    xdotool mousemove --window "$window" 200 128
    timeout 60 "$wine" "$wheel_client" 30 3
    sleep 1
    check "three quarters of a notch over the slider do not page it yet (side $side, got $(side_seen))" has_side $side
    timeout 60 "$wine" "$wheel_client" 30 1
    wait_until 10 has_side $((side + 2))
    side=$((side + 2))
    check "the fourth quarter pages it once (side $side, got $(side_seen))" has_side $side
    check "the quarters over the slider do not scroll the window" unscrolled
    xdotool mousemove --window "$window" 150 250
    timeout 60 "$wine" "$wheel_client" -30 1
    check "a quarter notch down over the picture scrolls it by 12 px" wait_until 10 top_at $((160 - 12))
    # A whole notch scrolls on: the picture's top edge rises past where the quarter left it.
    turn 5 1
    scrolled_on() { pixel_is_not 120 $((160 - 12 - 2)) $button_face; }
    check "a whole notch down over the picture scrolls the window on" wait_until 10 scrolled_on
    check "and leaves the slider (side $side)" has_side $side
    close_main
    check "after the wheel, closing the window ends the program with exit code 0 (got $status)" test "$status" -eq 0
fi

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
# The box as Windows knows it (tests/windows/box_probe.cpp): its class, texts, buttons, icon, owner.
box_probe=$(dirname "$exe")/tests/windows/box_probe.exe
probe=
read_box() { probe=$(timeout 60 "$wine" "$box_probe" My 2>/dev/null | tr -d '\r'); }
probed() { grep -qx -- "$1" <<<"$probe"; }
# Starts the program and waits for its error box.
start_box() { # start_box <wine arguments...>
    start "$@"
    wait_until 60 find_box || { check "a box titled My appears ($*)" false; false; }
}
# The box's outer frame, the manager's included, in the main window's client coordinates.
box_in_client() {
    local x y width height extents left right top bottom
    read -r x y width height <<<"$(client_area "$box")"
    extents=$(xprop -id "$box" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
    IFS=, read -r left right top bottom <<<"${extents:-0,0,0,0}"
    echo "$((x - left - client_x)) $((y - top - client_y)) $((width + left + right)) $((height + top + bottom))"
}
# The main window's pixels against the normal start's, outside the box (with 8 px around it for
# the manager's border), the picture box (96,160) 169 x 169 (blank for a failing picture) and the
# slider: "DIFFERING COMPARED FIRST-DIFFERING-X,Y".
uncovered_differences() {
    local x y width height
    read -r x y width height <<<"$(box_in_client)"
    grab "$window" 0 0 488 459 txt >"$copies/behind.txt"
    awk -F'[,: ]+' -v bx="$x" -v by="$y" -v bw="$width" -v bh="$height" '
        function within(px, py, x, y, w, h) { return px >= x && px < x + w && py >= y && py < y + h }
        FNR == 1 && NR != 1 { behind = 1 }
        /^#/ { next }
        within($1, $2, bx - 8, by - 8, bw + 16, bh + 16) || within($1, $2, 96, 160, 169, 169) || within($1, $2, 88, 112, 177, 45) { next }
        !behind { normal[$1, $2] = $0; next }
        { compared++; if (normal[$1, $2] != $0 && !differing++) first = $1 "," $2 }
        END { print differing + 0, compared + 0, (first == "" ? "none" : first) }' "$copies/normal.txt" "$copies/behind.txt"
}
# The system's own message box: a dialog of the system's class with the stop icon and one OK button.
check_system_box() { # check_system_box <what>
    check "$1: the box is the system's message box (class #32770)" probed "class: #32770"
    check "$1: the box shows the stop icon" probed "icon: yes"
    check "$1: the box has one button, OK" test "$(grep '^button: ' <<<"$probe")" = "button: OK"
}

corrupt=$(copy_with corrupt 's{(Picture\.Data = \{)([0-9A-F\s]+)\}}{$1 . substr($2, 0, int(length($2) * 0.3)) . (substr($2, int(length($2) * 0.3)) =~ tr/0-9A-E/F/r) . "\}"}se')
check "a copy with a corrupt picture is made" test -n "$corrupt"
if start_box "$corrupt"; then
    sleep 1
    check "the corrupt picture: exactly one box, titled My (got $(boxes | wc -l))" test "$(boxes | wc -l)" -eq 1
    read_box
    check_system_box "the corrupt picture"
    check "the corrupt picture: the box says \"JPEG error #N.\" (got: $(grep '^text: ' <<<"$probe" | head -n 1))" \
        grep -Eqx 'text: JPEG error #[0-9]+\.' <<<"$probe"
    check "the corrupt picture: the box is owned by the window, which it disables" probed "owner: Form1 disabled"
    find_window
    read_geometry
    read -r differing compared first_differing <<<"$(uncovered_differences)"
    check "behind the box the window is painted as at a normal start ($differing of $compared pixels differ, first at $first_differing; box at $(box_in_client))" \
        test "$differing" -eq 0 -a "$compared" -gt $((488 * 459 / 2))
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
    close_main
    check "after a failed picture, closing the window ends the program with exit code 0 (got $status)" test "$status" -eq 0
fi

renamed=$(copy_with renamed 's/OnChange = TrackBar1Change/OnChange = TrackBar1Chanxe/')
check "a copy with a renamed handler is made" test -n "$renamed"
if start_box "$renamed"; then
    sleep 1
    check "a failed start: exactly one box, titled My (got $(boxes | wc -l))" test "$(boxes | wc -l)" -eq 1
    read_box
    check_system_box "a failed start"
    check "a failed start: the box shows the reader's message about the handler (got: $(grep '^text: ' <<<"$probe" | head -n 1))" \
        grep -Eq '^text: .*the form has no handler "TrackBar1Chanxe"$' <<<"$probe"
    check "a failed start: the box has no owner" probed "owner: none"
    check "a failed start shows no window" test -z "$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null)"
    xdotool windowactivate --sync "$box" >/dev/null 2>&1
    xdotool key --clearmodifiers Return
    end_status
    check "a failed start ends with exit code 1 after OK (got $status)" test "$status" -eq 1
fi

# An assistive client reads the program through MSAA and UI Automation; it starts the program itself.
client=$(dirname "$exe")/tests/windows/accessibility_client.exe
windows_exe=$("$wine" winepath -w "$(readlink -f "$exe")" 2>/dev/null)
timeout 120 "$wine" "$client" "$windows_exe" 2>/dev/null | tr -d '\r' | sed 's/^accessibility: /e2e: accessibility: /'
status=${PIPESTATUS[0]}
check "the accessibility client's checks pass (status $status)" test "$status" -eq 0

# At 192 dpi, the resolution Windows keeps in LogPixels, the bars and their arrows are twice their
# sizes at 96: 34 px thick with arrows as long. (The error box is the system's, which scales itself.)
# The pixels of a window's whole client, one "x y RRGGBB" line each, into an awk program.
measure() { # measure WINDOW <awk program over c[x, y], w, h>
    local width height
    read -r _ _ width height <<<"$(client_area "$1")"
    grab "$1" 0 0 "$width" "$height" txt | awk -F'[,: ]+' -v w="$width" -v h="$height" -v track="$scroll_bar" "
        !/^#/ { c[\$1, \$2] = toupper(substr(\$0, index(\$0, \"#\") + 1, 6)) }
        END { $2 }"
}
# The thickness of each bar (the track's run to the window's edge, just before its far arrow) and
# how far its far arrow and the corner reach: "vertical: T A horizontal: T A".
bars_at_192='y = h - 1; while (y > 0 && c[w - 2, y] != track) y--; x = w - 1; while (x >= 0 && c[x, y] == track) x--
    printf "vertical: %d %d ", w - 1 - x, h - 1 - y
    x = w - 1; while (x > 0 && c[x, h - 2] != track) x--; y = h - 1; while (y >= 0 && c[x, y] == track) y--
    printf "horizontal: %d %d\n", h - 1 - y, w - 1 - x'
# The prefix is the test run's own; whatever happens, it is left at 96 dpi.
set_log_pixels() { timeout 60 "$wine" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1; }
log_pixels_changed=1
set_log_pixels 192
if start_main "$exe"; then
    key End
    bars=
    bars_192() { bars=$(measure "$window" "$bars_at_192"); [ "$bars" = "vertical: 34 68 horizontal: 34 68" ]; }
    wait_until 20 bars_192
    check "at 192 dpi the bars are 34 px thick, their far arrows 34 px long before a 34 px corner (got $bars)" \
        test "$bars" = "vertical: 34 68 horizontal: 34 68"
    close_main
    check "at 192 dpi, closing the window ends the program with exit code 0 (got $status)" test "$status" -eq 0
fi
if start_box "$renamed"; then
    read_box
    check_system_box "at 192 dpi a failed start"
    xdotool windowactivate --sync "$box" >/dev/null 2>&1
    xdotool key --clearmodifiers Return
    end_status
    check "at 192 dpi a failed start ends with exit code 1 after OK (got $status)" test "$status" -eq 1
fi
set_log_pixels 96
log_pixels_changed=

# A high-contrast scheme set in the prefix: the window is drawn in its colours from the start. (Wine
# does not pass a colour one program sets on to the others: the display's own test below follows a
# change within its process.) The scheme's own colours are put back whatever happens.
declare -A scheme=([ButtonFace]="0 0 0" [WindowText]="255 255 255" [Scrollbar]="0 0 0" [Hilight]="26 235 255")
declare -A kept_scheme=()
for name in "${!scheme[@]}"; do
    kept_scheme[$name]=$(timeout 60 "$wine" reg query 'HKCU\Control Panel\Colors' /v "$name" 2>/dev/null \
        | tr -d '\r' | awk -v name="$name" '$1 == name { print $3, $4, $5 }')
    set_system_colour "$name" "${scheme[$name]}"
done
scheme_changed=1
if start_main "$exe"; then
    check "in a high-contrast scheme the window's face is the scheme's black" wait_until 20 pixel_is 95 200 000000
    # On the black face, whatever is not black in the label is its text's ink.
    light_text() { [ "$(grab "$window" 96 72 201 13 txt | grep -v '^#' | grep -vc '#000000')" -gt 10 ]; }
    check "in a high-contrast scheme the label's text is drawn in the scheme's white" wait_until 10 light_text
    close_main
    check "in a high-contrast scheme, closing the window ends the program with exit code 0 (got $status)" test "$status" -eq 0
fi
for name in "${!kept_scheme[@]}"; do
    set_system_colour "$name" "${kept_scheme[$name]}"
done
scheme_changed=

# The display's services that need a display: the system's message box and the palette's changes.
display_test=$(dirname "$exe")/tests/windows/win32_display_test.exe
timeout 120 "$wine" "$display_test" 2>&1 | tr -d '\r' | grep -E '^\[ +(OK|FAILED) +\]|Failure|Expected|Which is|Value of|Actual' | sed 's/^/e2e: display: /'
status=${PIPESTATUS[0]}
check "the display's own tests pass (status $status)" test "$status" -eq 0

[ $failures -eq 0 ] && echo "e2e: all passed" || echo "e2e: $failures failed"
exit $((failures > 0))

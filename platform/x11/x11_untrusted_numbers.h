// SPDX-License-Identifier: MIT
#pragma once

// Numbers other clients hand the program: the resource database's dpi and the
// window manager's frame extents. Anyone may write them, so they are kept to
// what a screen can mean before any size is computed from them.

#include "platform/geometry.h"
#include "platform/resolution.h"

#include <span>

namespace platform {

/// Xft.dpi's text as a real number, bounded as every resolution is (BoundedDpi);
/// k_default_dpi for no text or one with anything but spaces after the number.
int DpiFromResource(const char* text);

/// _NET_FRAME_EXTENTS (left, right, top, bottom) as a frame on a screen of the
/// given size: none unless there are four, each from 0 to a quarter of the
/// screen's side it lies along. A frame larger than that would leave no window inside.
FrameExtents FrameExtentsFrom(std::span<const long> values, Size screen);

/// The part of a frame that a window of the given outer size has room for: along each
/// axis the two extents where they leave at least half the outer side inside, else none
/// along it. Extents each within bounds can still add up to more than the window they
/// frame; taken whole they would collapse the window to nothing.
FrameExtents FrameFittingIn(const FrameExtents& frame, Size outer);

}

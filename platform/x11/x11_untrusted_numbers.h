// SPDX-License-Identifier: MIT
#pragma once

// Numbers other clients hand the program: the resource database's dpi and the
// window manager's frame extents. Anyone may write them, so they are kept to
// what a screen can mean before any size is computed from them.

#include "platform/geometry.h"

#include <span>

namespace platform {

inline constexpr int k_default_dpi = 96;
inline constexpr int k_lowest_dpi = 24;
inline constexpr int k_highest_dpi = 960;

/// Xft.dpi's text as a real number, rounded and kept within k_lowest_dpi and
/// k_highest_dpi; k_default_dpi for no text, one that is no finite positive
/// number, or one with anything but spaces after the number.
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

// SPDX-License-Identifier: MIT
#pragma once

// Where a scrolled area's bars, their corner and its content go, as a pure
// function of the content's far edges, the client size and the scroll offset.

#include "platform/geometry.h"

namespace toolkit {

struct ScrollBarsNeeded {
    bool horizontal { false };
    bool vertical { false };
    bool operator==(const ScrollBarsNeeded&) const = default;
};

/// Which bars an area needs: a bar shows while the content reaches past the
/// client extent, and a shown bar takes its thickness from the other direction.
ScrollBarsNeeded NeededScrollBars(platform::Size content, platform::Size client, int thickness);

struct ScrollLayout {
    ScrollBarsNeeded bars;
    /// Along the bottom and the right edge of the client area; a hidden bar keeps
    /// its place just outside it.
    platform::Rect horizontal;
    platform::Rect vertical;
    /// The square between two shown bars; empty unless both show.
    platform::Rect corner;
    /// The part of the content that shows, in the content's coordinates: the
    /// offset clamped to what the bars can reach, as large as the client less the bars.
    platform::Rect visible;
    bool operator==(const ScrollLayout&) const = default;
};

/// The layout for content reaching to `extent`, shown in `client` scrolled by `offset`.
/// The client size and the bar thickness are not negative.
ScrollLayout LayOutScrollBars(
    platform::Size extent, platform::Size client, platform::Point offset, int thickness);

}

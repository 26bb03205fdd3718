// SPDX-License-Identifier: MIT
#pragma once

namespace platform {

/// Whether the performance pieces take their fast path. Each piece has one line that asks;
/// a build configured with ZOOM_FAST_PATHS=OFF takes every plain path instead, which shows
/// the same pixels and is tested for it.
#ifdef ZOOM_PLAIN_PATHS
inline constexpr bool k_fast_paths = false;
#else
inline constexpr bool k_fast_paths = true;
#endif

}

// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

/// The path the title is made from: where /proc/self/exe leads (`link`), or the
/// name the program was started by (`started_as`) when there is no link or it
/// names an anonymous file, as a program run from a memfd has ("/memfd:zoom (deleted)").
std::string ExecutablePathFrom(std::string_view link, std::string_view started_as);

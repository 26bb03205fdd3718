// SPDX-License-Identifier: MIT
#pragma once

namespace toolkit {

/// One visitor made of several lambdas, one for each alternative of a variant.
template<class... Visitors> struct Overloaded : Visitors... {
    using Visitors::operator()...;
};
template<class... Visitors> Overloaded(Visitors...) -> Overloaded<Visitors...>;

}

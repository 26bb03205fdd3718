// SPDX-License-Identifier: MIT
#include "toolkit/graphics/text_libraries.h"

namespace toolkit {

void PrepareTextLibraries()
{
}

}

#include "toolkit/graphics/text_libraries.h"

namespace toolkit {

void PrepareTextLibraries()
{
}

}

#pragma once

#include <QString>

#include "library/item_text.h"

namespace tunvell::testing {

// Test paths are written with "/"; the player stores paths with its platform's
// own separator ("\" on Windows), and the item-text rules cut at that one.
inline QString NativePath(QString path) {
    return path.replace(QLatin1Char('/'), PATH_SEPARATOR);
}

}  // namespace tunvell::testing

#pragma once

#include <QPixmap>

namespace brl {

// The program's picture: a small registration plate. Drawn rather than shipped, so it is sharp
// at any size; used by the About box and as the window icon.
QPixmap plateEmblem(int width);

} // namespace brl

#pragma once
#include <QIcon>
#include <QImage>

// The program's icon: three stacked crates, as on the About picture, on a dark
// blue tile. Drawn, not stored, so every size is sharp: the window icon and the
// desktop's icon files (written by the build) are the same drawing.
QImage drawProgramIcon(int size);
QIcon programIcon();

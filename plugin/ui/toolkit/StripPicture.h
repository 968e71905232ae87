// Drawing one state of a strip picture: frames of equal width side by side. UI thread.
#pragma once

#include "ui/toolkit/Geometry.h"

namespace X {

class Canvas;

// Draws frame index of the picture's count frames stretched over dest with the nine-grid margins;
// nothing when the picture is missing (already logged).
void DrawStripFrame(Canvas& canvas, int pictureId, int count, int index, const Rect& dest,
                    const Edges& nine = {}, double alpha = 1.0);
// The size of one frame; empty when the picture is missing.
Size StripFrameSize(int pictureId, int count);

}  // namespace X

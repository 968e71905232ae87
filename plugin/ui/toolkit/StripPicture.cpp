/*
 * Both functions treat a picture from the picture cache as count equal-width frames. A missing
 * picture or a count of 0 or less draws nothing and gives an empty size.
 */
#include "ui/toolkit/StripPicture.h"

#include "ui/toolkit/Canvas.h"
#include "ui/toolkit/PictureResources.h"

namespace X {

void DrawStripFrame(Canvas& canvas, int pictureId, int count, int index, const Rect& dest,
                    const Edges& nine, double alpha) {
    const auto picture = LoadPicture(pictureId);
    if (!picture || count <= 0) {
        return;
    }
    const Size size = picture->GetSize();
    // Integer division: a 100-pixel strip with 3 frames gives frames 33 wide, and the leftover
    // column is never drawn.
    const int width = size.width / count;
    // The index is clamped, so an index below 0 draws the first frame and one past the end draws
    // the last.
    canvas.DrawImage(*picture, {width * std::clamp(index, 0, count - 1), 0, width, size.height},
                     dest, nine, alpha);
}

Size StripFrameSize(int pictureId, int count) {
    const auto picture = LoadPicture(pictureId);
    if (!picture || count <= 0) {
        return {};
    }
    return {picture->GetSize().width / count, picture->GetSize().height};
}

}  // namespace X

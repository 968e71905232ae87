#include "ui/Gl.h"

namespace X {

bool gl::Init(HMODULE) {
    return true;
}

void gl::Exit() {}

}  // namespace X

// A busy animation: a strip picture of N frames shown in turn at a fixed interval, repeated a
// given number of times (0: until stopped), then stopped. Runs on the timer service; stopping or
// destroying it stops its timer. UI thread.
#pragma once

#include "ui/toolkit/Control.h"

namespace X {

class BusyAnimation : public Control {
public:
    explicit BusyAnimation(std::string name);
    ~BusyAnimation() override;

    void Start(int stripPicture, int frames, unsigned intervalMs, int repeats);
    void Stop();
    bool IsRunning() const { return m_timer != 0; }
    int Frame() const { return m_frame; }
    // One frame on; the timer calls it.
    void Advance();

    void Paint(Canvas& canvas) override;

private:
    int m_picture = 0;
    int m_frames = 1;
    int m_repeats = 0;
    int m_frame = 0;
    int m_rounds = 0;
    int m_timer = 0;
};

}  // namespace X

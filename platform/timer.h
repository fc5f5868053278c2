// A timer that fires on the thread that made it, through that thread's messages.
#pragma once

#include "platform/controls.h"

class TTimer : public TObject {
public:
    TTimer();
    // May run inside the timer's own OnTimer.
    ~TTimer() override;
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    unsigned Interval() const { return FInterval; }
    // In milliseconds; 0 stops the timer as if disabled.
    void SetInterval(unsigned ms);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool v);
    TNotifyEvent OnTimer;

private:
    void Update();
    unsigned FInterval = 1000;
    bool FEnabled = true;
    UINT_PTR FId = 0;  // running timer, 0 = stopped
};

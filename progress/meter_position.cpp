#include "progress/meter_position.h"

#include "context/extraction_context.h"
#include "image/config_record.h"
#include "progress/meter.h"

enum MeterScale {
    kMeterFull = 100,
    kMeterPositionWithoutTotal = kMeterFull,
};

// bytesWritten * 100 / TotalSize, taken modulo 2^16 as the meter message
// carries it; the product is formed in 64 bits so it cannot overflow.
// Without a total there is nothing to divide by: the meter shows full.
uint16_t MeterPosition() {
    uint32_t total = configRecord.TotalSize;
    if (total == 0)
        return kMeterPositionWithoutTotal;
    return (uint16_t)((uint64_t)ctx.bytesWritten * kMeterFull / total);
}

void RefreshMeter() {
    if (ctx.meterShown)
        SendDlgItemMessageA(ctx.mainDialog, kIdMeter, METER_SETPOS,
                            MeterPosition(), 0);
    InvalidateRect(GetDlgItem(ctx.mainDialog, kIdMeter), nullptr, FALSE);
    UpdateWindow(ctx.mainDialog);
}

// A mark comes every 64 KiB, while the position moves once per hundredth of
// TotalSize: on a large archive most marks would repaint the same picture,
// each paint a round of window messages and drawing calls. The top bit
// keeps the context's zero start from matching any state.
void MoveMeter() {
    uint32_t position = MeterPosition() | (uint32_t)(ctx.meterShown != 0) << 16 | 0x80000000u;
    if (position == ctx.meterDrawnPosition && ctx.statusTick == ctx.meterDrawnStatusTick)
        return;
    ctx.meterDrawnPosition = position;
    ctx.meterDrawnStatusTick = ctx.statusTick;
    RefreshMeter();
}

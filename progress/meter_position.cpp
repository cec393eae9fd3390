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

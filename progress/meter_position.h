// Where the progress meter stands: the share of the archive's bytes written
// so far, sent to the meter as the output passes its marks.
#pragma once
#include <stdint.h>

// The meter position for bytesWritten: bytesWritten * 100 / TotalSize cut
// to 16 bits, 100 while TotalSize is 0.
uint16_t MeterPosition();

// Sends the meter its position when it is shown, then repaints it and the
// main dialog (at every 64 KiB of output, and before the overwrite
// question).
void RefreshMeter();

// RefreshMeter at a 64 KiB mark, unless the picture it would paint is the
// one already there: the same position, the meter shown or hidden as then,
// and the status line unchanged since.
void MoveMeter();

// The colour transforms of a device record beyond the two entry points: handed to a successor
// record with the job, and released with the record.
#pragma once

#include "gr64/gr_pdev.h"

// Every live transform of `from` (with its profile) becomes `to`'s; `from` keeps none.
void GrIcmCarryOver(Pdev* from, Pdev* to);
// Deletes every transform the record still holds and closes its profile.
void GrIcmReleaseAll(Pdev* pdev);

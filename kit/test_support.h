// What tests, benchmarks and fuzz targets may reach inside the kit: the driver
// interface, so that they can put a driver of their own in place (kit_use_driver),
// feed input as a driver does (kit_post_*), read the frame (kit_frame), parse the
// BEVEL_DRIVER setting and make a driver of the table by name. Programs never include
// this; kit sources include kit/driver/driver.h itself.
#pragma once

#include "kit/driver/driver.h"

// Marks the functions other libraries bind from this library by name.
#pragma once

#define QXVUIPRC_EXPORT extern "C" __attribute__((visibility("default")))

// Marks the functions other libraries bind from QXVDDPRC by name.
#pragma once

#define QXVDDPRC_EXPORT extern "C" __attribute__((visibility("default")))

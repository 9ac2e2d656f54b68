// The same family under the later header name.
#pragma once

#include "winsock.h"

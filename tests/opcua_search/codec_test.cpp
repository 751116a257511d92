#include "codec.h"
#include <gtest/gtest.h>

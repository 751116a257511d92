#include "client.h"
#include <gtest/gtest.h>

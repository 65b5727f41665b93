#include <gtest/gtest.h>

#include "draw/Draw.h"

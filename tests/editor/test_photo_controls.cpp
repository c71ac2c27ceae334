#include <gtest/gtest.h>

#include "editor/PhotoKnobLAF.h"
#include "editor/PhotoLever.h"
#include "editor/PhotoToggle.h"
#include "editor/PowerLED.h"

TEST (PhotoControls, Construct)
{
    PhotoKnobLAF laf;
    PhotoLever lever (4);
    PhotoToggle toggle;
    PowerLED led;
    EXPECT_EQ (lever.getIndex(), 0);
    EXPECT_EQ (toggle.getState(), 0);
}

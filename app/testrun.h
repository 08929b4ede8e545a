// bevel demo: the scripted exercise of the toolkit.
#pragma once

#include "bevel/kit.h"

// Shows the "Test Window" text window with the buttons "Ok" and "No", then waits
// for fifteen mouse presses, reading each into `event`, handing it to the buttons
// and printing a count line, 15 down to 1.
void test_run(MouseEvent& event);

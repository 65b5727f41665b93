#!/usr/bin/env python3
"""Expected values for the warped knob test (editor/tests/SuiteControlsTest.cpp):
a knob with the exp law on a parameter declared linear over 0..5. The knob's
position x gives the plain value ln(e^0 + (e^5 - e^0) * x); the parameter's
own position of a plain value v is v / 5; a plain value v set by the host
shows the knob at (e^v - e^0) / (e^5 - e^0)."""
import numpy as np

LO, HI = 0.0, 5.0
E1, E2 = np.exp(LO), np.exp(HI)

print("// knob position, plain value, the parameter's own position")
for x in [0.25, 0.5, 0.75, 1.0]:
    v = np.log(E1 + (E2 - E1) * x)
    print("{%.2f, %.17g, %.17g}," % (x, v, (v - LO) / (HI - LO)))
print("// the knob's position for plain value 3")
print("%.17g" % ((np.exp(3.0) - E1) / (E2 - E1)))

# The wheel moves the knob's position: from plain value 3, one notch up
# (0.01), one fine notch up (0.001) and three notches down.
start = (np.exp(3.0) - E1) / (E2 - E1)
print("// wheel from plain value 3: notches, step, plain value, the parameter's own position")
for notches, step in [(1, 0.01), (1, 0.001), (-3, 0.01)]:
    x = start + notches * step
    v = np.log(E1 + (E2 - E1) * x)
    print("{%d, %g, %.17g, %.17g}," % (notches, step, v, (v - LO) / (HI - LO)))

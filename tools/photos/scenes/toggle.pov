#version 3.7;
// The section's in/out switch: a chrome bat toggle in a hex nut, seen from
// the front. Declare=State=1 throws the bat up (IN), 0 down (OUT); State=2 is
// the bat straight out of the panel for the single-photo variant.
#include "common.inc"

#ifndef (State) #declare State = 1; #end

#declare Span = 0.95 * 72;
PhotoCamera (<0, 0, 0>, Span, Span)
StudioLights (<0, 0, 0>, 1.1)
StudioEnvironment ()

#declare Throw = (State = 2 ? 0 : (State = 1 ? 36 : -36));

// Dress washer, hex nut and threaded bushing.
#declare Mount = union {
    difference {
        cylinder { <0, 0, -0.2>, <0, 0, -1.4>, 15 }
        cylinder { <0, 0, 0>, <0, 0, -2>, 6.2 }
        texture { SpunNickel }
    }
    difference {
        intersection {
            #for (I, 0, 2)
                box { <-10.5, -20, -6>, <10.5, 20, -1.4> rotate z * (I * 60) }
            #end
            union {
                cone { <0, 0, -1.4>, 13, <0, 0, -3.6>, 12.4 }
                cone { <0, 0, -3.6>, 12.4, <0, 0, -6.4>, 9.6 }
            }
        }
        cylinder { <0, 0, 0>, <0, 0, -8>, 6.3 }
        texture { Chrome }
    }
    difference {
        cylinder { <0, 0, -1>, <0, 0, -11>, 6 }
        #for (I, 0, 12)
            torus { 6.05, 0.3 rotate x * 90 translate -z * (2 + I * 0.75) }
        #end
        cylinder { <0, 0, -10>, <0, 0, -12>, 3.4 }
        texture { Chrome }
    }
}

// Bat handle: a tapered round lever with a ball-ended tip.
#declare Bat = union {
    sphere { 0, 3.2 }
    cone { 0, 2.4, <0, 0, -27>, 1.6 }
    sphere { <0, 0, -27>, 2.2 }
    texture { Chrome }
    rotate x * Throw
    translate -z * 10.5
}

// Modelled at the size of a miniature toggle, shown at the panel's scale.
union {
    object { Mount }
    object { Bat }
    scale 1.5
}

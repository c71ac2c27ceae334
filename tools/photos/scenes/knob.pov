#version 3.7;
// The boost, cut and bandwidth knob: a black phenolic knob on a knurled skirt,
// a spun aluminium insert on top, a white pointer. Unturned, the pointer sits
// PointerDeg clockwise from twelve o'clock so that the editor's rotary angles
// put 0 at seven o'clock, 5 at twelve and 10 at five.
#include "common.inc"

#declare PointerDeg = 84.95;
#declare Span = 130;

PhotoCamera (<0, 0, 0>, Span, Span)
RingLights (1)

#declare SkirtR = 50;
#declare CapR = 33;
#declare CapTopR = 28.5;
#declare CapH = 24;

// Skirt: a flat ring with a knurled chamfer at its edge.
#declare Skirt = union {
    cylinder { <0, 0, -0.5>, <0, 0, -4.5>, SkirtR - 5 }
    difference {
        cone { <0, 0, -0.5>, SkirtR, <0, 0, -4.5>, SkirtR - 5 }
        // 90 shallow grooves along the chamfer make the knurl
        #for (I, 0, 89)
            cylinder { <0, SkirtR + 0.3, -0.2>, <0, SkirtR - 5.6, -5>, 0.85 rotate z * (I * 4 + 2) }
        #end
    }
    texture { Bakelite }
}

// Cap: a slightly tapered fluted body with a rounded top edge.
#declare Flutes = 24;
#declare Cap = difference {
    union {
        cone { <0, 0, -3>, CapR, <0, 0, -(CapH - 3)>, CapTopR }
        torus { CapTopR - 3, 3 rotate x * 90 translate -z * (CapH - 3) }
        cylinder { <0, 0, -(CapH - 3)>, <0, 0, -CapH>, CapTopR - 3 }
    }
    #for (I, 0, Flutes - 1)
        cylinder { <0, CapR + 1.2, -2>, <0, CapTopR + 0.6, -(CapH - 4)>, 2.3 rotate z * (I * 360 / Flutes) }
    #end
    // shallow recess for the insert
    cylinder { <0, 0, -CapH - 1>, <0, 0, -CapH + 0.8>, CapTopR - 5 }
    texture { Bakelite }
}

#declare Insert = intersection {
    cylinder { <0, 0, -CapH + 0.8>, <0, 0, -CapH - 3>, CapTopR - 5.2 }
    sphere { <0, 0, 200 - CapH - 1.4>, 200 }
    texture {
        pigment {
            onion
            color_map { [0 color srgb 0.66] [0.5 color srgb 0.77] [1 color srgb 0.66] }
            turbulence 0.3
            scale 0.45
        }
        normal { onion 0.15 scale 0.3 turbulence 0.01 }
        finish {
            ambient 0 diffuse 0.5
            specular 0.6 roughness 0.01
            reflection { 0.25 metallic }
            brilliance 2
        }
    }
}

// Pointer: a white line on the skirt and a matching notch on the cap.
#declare Pointer = union {
    box { <-1.3, CapR + 1.5, -5.0>, <1.3, SkirtR - 5.5, -4.2> }
    box { <-1.1, 7, -CapH - 1.9>, <1.1, CapTopR - 5.8, -CapH + 0.5> }
    box { <-1.1, CapTopR - 5.2, -CapH - 0.4>, <1.1, CapTopR - 1.5, -CapH + 0.5> }
    texture { PointerWhite }
}

union {
    object { Skirt }
    object { Cap }
    object { Insert }
    object { Pointer }
    rotate -z * PointerDeg
}

#version 3.7;
// The bakelite selector levers. Each points straight up with its pivot at the
// centre of the picture; the editor turns the picture about that centre.
// Render with Declare=Which=1 (low frequency), 2 (high frequency),
// 3 (attenuation selector) or 4 (power).
#include "common.inc"

#ifndef (Which) #declare Which = 1; #end

// Span is the picture's width in faceplate pixels: the editor draws each
// lever 0.95 times its component's width.
#switch (Which)
    #case (1) #declare Span = 0.95 * 144; #declare Tip = 56; #declare HubR = 19; #declare Tail = 24; #declare RHub = 13; #declare RTip = 5; #declare RTail = 6; #declare Lift = 1.35; #declare BaseR = 22; #break
    #case (2) #declare Span = 0.95 * 150; #declare Tip = 58; #declare HubR = 19; #declare Tail = 24; #declare RHub = 13; #declare RTip = 5; #declare RTail = 6; #declare Lift = 1.35; #declare BaseR = 22; #break
    #case (3) #declare Span = 0.95 * 150; #declare Tip = 54; #declare HubR = 17; #declare Tail = 26; #declare RHub = 12; #declare RTip = 4.6; #declare RTail = 11; #declare Lift = 1.3; #declare BaseR = 0; #break
    #case (4) #declare Span = 0.95 * 92; #declare Tip = 36; #declare HubR = 12; #declare Tail = 13; #declare RHub = 8.5; #declare RTip = 3.8; #declare RTail = 4.5; #declare Lift = 1.3; #declare BaseR = 0; #break
#end

PhotoCamera (<0, 0, 0>, Span, Span)
RingLights (1.25)

// White line inlaid along the ridge of the pointer.
#declare LeverTexture = texture {
    pigment {
        function { select (abs (x) - 0.95, select (y - (HubR + 1), 0, select (y - (Tip - 2.5), 1, 0)), 0) }
        color_map { [0 color srgb <0.085, 0.078, 0.074>] [1 color srgb <0.93, 0.91, 0.86>] }
    }
    normal { granite 0.03 scale 3 }
    finish {
        ambient 0 diffuse 0.6
        specular 0.7 roughness 0.02
        reflection { 0.025, 0.09 fresnel on }
        conserve_energy
    }
}

#declare Pointer = intersection {
    union {
        sphere_sweep {
            linear_spline 4,
            <0, -Tail, 0>, RTail,
            <0, -Tail * 0.3, 0>, RHub * 0.95,
            <0, HubR * 0.6, 0>, RHub * 0.9,
            <0, Tip, 0>, RTip
            tolerance 0.01
        }
        superellipsoid { <1, 0.3> scale <HubR, HubR, RHub * 0.8> }
        scale <1, 1, Lift>
    }
    plane { z, 0 }
    texture { LeverTexture }
    translate -z * 2.5
}

// Round bakelite base the pointer sits on (the frequency selectors only).
#if (BaseR > 0)
#declare Base = difference {
    union {
        cylinder { <0, 0, -0.5>, <0, 0, -2.2>, BaseR }
        torus { BaseR - 1.2, 1.2 rotate x * 90 translate -z * 2.2 }
        cylinder { <0, 0, -2.2>, <0, 0, -3.4>, BaseR - 1.2 }
    }
    #for (I, 0, 59)
        cylinder { <0, BaseR + 0.2, -0.2>, <0, BaseR - 1.6, -4>, 0.45 rotate z * (I * 6) }
    #end
    texture { Bakelite }
}
object { Base }
#end

object { Pointer }

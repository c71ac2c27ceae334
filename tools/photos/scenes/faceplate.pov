#version 3.7;
// The front panel: a 3U rack plate in blue-grey wrinkle paint with white-filled
// engraved legends, rack screws, a brushed nameplate and the pilot lamp's
// bezel. Scene units are faceplate pixels; pixel (px, py) is <px, -py, 0>.
// Control centres are those of the editor's layout with the 98-unit header
// taken off; the legends sit at the angles the editor gives each position.
#include "common.inc"
#include "math.inc"

PhotoCamera (<740, -206.5, 0>, 1480, 413)

light_source {
    <740, 700, -1100>
    color rgb 1.2
    area_light x * 1100, z * 1100, 7, 7
    adaptive 1 jitter circular orient
    fade_distance 1250 fade_power 2
}
light_source { <600, -150, -2600> color rgb 0.16 shadowless }
StudioEnvironment ()

#declare EngraveDepth = 1.2;
#declare InfillRecess = 0.3;

// ---- control centres (faceplate pixels) ----
#declare LowBoost  = <427, 110>;
#declare LowCut    = <615, 110>;
#declare HighBoost = <867, 110>;
#declare HighCut   = <1051, 110>;
#declare HighBw    = <741, 303>;
#declare LowFreq   = <522, 304>;
#declare HighFreq  = <961, 303>;
#declare AttenSel  = <1237, 110>;
#declare Power     = <1261, 303>;
#declare Toggle    = <337, 304>;
#declare Lamp      = <1206, 207>;

// Knob angle of value V (0..10), degrees clockwise from twelve o'clock: the
// editor's rotary start and end angles plus the photo's unturned pointer.
#declare KnobStart = degrees (2.1589) + 84.95;
#declare KnobSweep = degrees (7.442 - 2.1589);
#macro KnobDeg (V) (KnobStart + KnobSweep * V / 10) #end

// A point R away from centre C at A degrees clockwise from twelve o'clock.
#macro Polar (C, R, A) <C.x + R * sin (radians (A)), -(C.y - R * cos (radians (A))), 0> #end
#macro At (P) <P.x, -P.y, 0> #end

// All engraved marks. Each lies between depth Z0 and Z1 (z grows into the panel).
#macro Legend (Font, Str, Size, P)
    object { CentredText (Font, Str, Size, 1) scale <1, 1, Z1 - Z0> translate P + z * Z0 }
#end
#macro Tick (C, R0, R1, A, W)
    box { <-W / 2, R0, 0>, <W / 2, R1, 1> scale <1, 1, Z1 - Z0> rotate -z * A translate At (C) + z * Z0 }
#end
#macro Dot (P, R)
    cylinder { <0, 0, 0>, <0, 0, 1>, R scale <1, 1, Z1 - Z0> translate P + z * Z0 }
#end
#macro Ring (C, R, W)
    difference {
        cylinder { <0, 0, 0>, <0, 0, 1>, R + W / 2 }
        cylinder { <0, 0, -1>, <0, 0, 2>, R - W / 2 }
        scale <1, 1, Z1 - Z0> translate At (C) + z * Z0
    }
#end

#macro KnobScale (C)
    #for (V, 0, 10)
        Tick (C, 53, 59, KnobDeg (V), 1.7)
        Legend (FontBold, str (V, 0, 0), 10, Polar (C, 68, KnobDeg (V)))
        #if (V < 10)
            Tick (C, 53, 56, KnobDeg (V + 0.5), 1.1)
        #end
    #end
#end

#macro LeverScale (C, RTick, RText, Angles, Names, Size)
    #local N = dimension_size (Angles, 1);
    #for (I, 0, N - 1)
        Tick (C, RTick, RTick + 6, Angles[I], 1.8)
        Legend (FontBold, Names[I], Size, Polar (C, RText, Angles[I]))
    #end
#end

#declare LowAngles  = array [4] { -48, -48 + 92 / 3, -48 + 2 * 92 / 3, 44 }
#declare LowNames   = array [4] { "20", "30", "60", "100" }
#declare HighAngles = array [7] { -91, -60, -28.5, 0, 28.5, 57, 85.5 }
#declare HighNames  = array [7] { "3", "4", "5", "8", "9", "12", "16" }
#declare SelAngles  = array [3] { -50, -10, 30 }
#declare SelNames   = array [3] { "5", "10", "20" }
#declare PowAngles  = array [2] { -24, 24 }
#declare PowNames   = array [2] { "OFF", "ON" }

#macro Engraving (Z0, Z1)
union {
    // knobs
    KnobScale (LowBoost)
    KnobScale (LowCut)
    KnobScale (HighBoost)
    KnobScale (HighCut)
    KnobScale (HighBw)
    Legend (FontBold, "BOOST", 11, At (LowBoost + <0, 80>))
    Legend (FontBold, "ATTEN", 11, At (LowCut + <0, 80>))
    Legend (FontBold, "BOOST", 11, At (HighBoost + <0, 80>))
    Legend (FontBold, "ATTEN", 11, At (HighCut + <0, 80>))
    Legend (FontBold, "BANDWIDTH", 11, At (HighBw + <0, -88>))
    Legend (FontBold, "SHARP", 9, Polar (HighBw, 84, KnobDeg (0) + 14))
    Legend (FontBold, "BROAD", 9, Polar (HighBw, 84, KnobDeg (10) - 14))

    // levers
    LeverScale (LowFreq, 65, 81, LowAngles, LowNames, 11)
    Legend (FontBold, "LOW FREQUENCY", 11, At (LowFreq + <0, 76>))
    Legend (FontBold, "CPS", 8.5, At (LowFreq + <0, 93>))

    LeverScale (HighFreq, 67, 84, HighAngles, HighNames, 11)
    Legend (FontBold, "HIGH FREQUENCY", 11, At (HighFreq + <0, 76>))
    Legend (FontBold, "KCS", 8.5, At (HighFreq + <0, 93>))

    LeverScale (AttenSel, 62, 78, SelAngles, SelNames, 11)
    Legend (FontBold, "ATTEN SEL", 11, At (AttenSel + <0, 52>))
    Legend (FontBold, "KCS", 8.5, Polar (AttenSel, 80, 60))

    LeverScale (Power, 44, 58, PowAngles, PowNames, 10)
    Legend (FontBold, "POWER", 11, At (Power + <0, 72>))

    // section switch
    Legend (FontBold, "IN", 11, At (Toggle + <0, -44>))
    Legend (FontBold, "OUT", 11, At (Toggle + <0, 44>))

    // maker and model below the nameplate
    Legend (FontBold, "PROGRAM EQUALIZER", 11.5, At (<165, 205>))
    box { <70, -219, 0>, <260, -217.8, 1> scale <1, 1, Z1 - Z0> translate z * Z0 }
}
#end

// ---- the painted plate ----
#declare Paint = texture {
    pigment {
        granite
        color_map { [0 color srgb <0.30, 0.35, 0.40>] [1 color srgb <0.33, 0.385, 0.435>] }
        scale 6
    }
    normal {
        average
        normal_map {
            [1 granite 0.12 scale 1.1]
            [1 wrinkles 0.18 scale 3.5]
        }
    }
    finish { ambient 0 diffuse 0.72 specular 0.18 roughness 0.05 reflection { 0.0, 0.03 fresnel on } }
}

#declare Infill = texture {
    pigment { color srgb <0.90, 0.89, 0.85> }
    normal { granite 0.06 scale 0.6 }
    finish { ambient 0 diffuse 0.78 specular 0.15 roughness 0.05 }
}

// Slots in the rack ears.
#declare SlotX = array [2] { 24, 1456 }
#declare SlotY = array [2] { 22, 391 }
#macro Slot (X, Y, Z0, Z1)
    union {
        cylinder { <X - 6, -Y, Z0>, <X - 6, -Y, Z1>, 5.2 }
        cylinder { <X + 6, -Y, Z0>, <X + 6, -Y, Z1>, 5.2 }
        box { <X - 6, -Y - 5.2, Z0>, <X + 6, -Y + 5.2, Z1> }
    }
#end

difference {
    union {
        box { <0, -410.5, 0>, <1480, -2.5, 8> }
        cylinder { <0, -2.5, 2.5>, <1480, -2.5, 2.5>, 2.5 }
        cylinder { <0, -410.5, 2.5>, <1480, -410.5, 2.5>, 2.5 }
        box { <0, -413, 2.5>, <1480, 0, 8> }
    }
    Engraving (-1, EngraveDepth)
    #for (I, 0, 1) #for (J, 0, 1) Slot (SlotX[I], SlotY[J], -1, 9) #end #end
    // the lamp's mounting hole
    cylinder { At (Lamp) - z, At (Lamp) + z * 9, 25 }
    texture { Paint }
}
object { Engraving (InfillRecess, EngraveDepth + 0.1) texture { Infill } }

// The rack rail behind the plate, seen through the slots and at the edges.
box { <-10, -430, 8.5>, <1490, 20, 12> texture { pigment { color srgb 0.03 } finish { ambient 0 diffuse 0.4 } } }

// Rack screws: black oxide pan heads with a nylon cup washer, one in each slot.
#macro RackScrew (X, Y, Turn)
union {
    difference {
        cylinder { <0, 0, 0>, <0, 0, -1.5>, 8.5 }
        cylinder { <0, 0, 1>, <0, 0, -2>, 4.5 }
        texture { pigment { color srgb <0.84, 0.83, 0.78> } finish { ambient 0 diffuse 0.7 specular 0.3 roughness 0.03 } }
    }
    difference {
        intersection {
            sphere { <0, 0, 6>, 10.5 }
            plane { z, -1.5 }
        }
        box { <-9, -1, -8>, <9, 1, -3.2> rotate z * Turn }
        box { <-1, -9, -8>, <1, 9, -3.2> rotate z * Turn }
        texture {
            pigment { color srgb <0.10, 0.10, 0.11> }
            normal { granite 0.05 scale 0.5 }
            finish { ambient 0 diffuse 0.5 specular 0.6 roughness 0.02 reflection { 0.08 metallic } }
        }
    }
    translate <X, -Y, 0>
}
#end
RackScrew (SlotX[0] - 2, SlotY[0], 12)
RackScrew (SlotX[0] + 1, SlotY[1], 37)
RackScrew (SlotX[1] + 2, SlotY[0], 71)
RackScrew (SlotX[1] - 1, SlotY[1], 5)

// The nameplate: brushed aluminium, riveted, black-filled lettering.
#declare PlateLo = <55, -170>;
#declare PlateHi = <275, -58>;
#declare PlateLetters = union {
    object { CentredText (FontBold, "BRIMLEX", 30, 1) translate <165, -96, -2.2> }
    object { CentredText (FontBold, "ZEV-4", 21, 1) translate <165, -137, -2.2> }
    box { <75, -115.8, -2.2>, <255, -114.4, -1.2> }
}
difference {
    superellipsoid { <0.06, 0.3> scale <(PlateHi.x - PlateLo.x) / 2, (PlateHi.y - PlateLo.y) / 2, 1> translate <(PlateHi.x + PlateLo.x) / 2, (PlateHi.y + PlateLo.y) / 2, -1> }
    object { PlateLetters }
    texture {
        pigment { color srgb <0.74, 0.75, 0.76> }
        normal { bumps 0.12 scale <9, 0.06, 0.06> }
        finish { ambient 0 diffuse 0.6 specular 0.4 roughness 0.02 reflection { 0.10 metallic } brilliance 2 }
    }
}
object { PlateLetters translate z * 0.35 texture { pigment { color srgb 0.05 } finish { ambient 0 diffuse 0.5 specular 0.1 } } }
#for (I, 0, 3)
    #local RX = (mod (I, 2) = 0 ? PlateLo.x + 8 : PlateHi.x - 8);
    #local RY = (I < 2 ? PlateHi.y - 8 : PlateLo.y + 8);
    intersection { sphere { <RX, RY, 1.5>, 4.2 } plane { z, -2 } texture { Chrome } }
#end

// Pilot lamp bezel: a chrome ring round a dark lens well; the editor paints
// the lamp itself inside it.
union {
    difference {
        union {
            torus { 28, 3.2 rotate x * 90 translate -z * 1.5 }
            cylinder { <0, 0, 0>, <0, 0, -1.5>, 31.2 }
        }
        cylinder { <0, 0, 2>, <0, 0, -6>, 24.8 }
        texture { Chrome }
    }
    difference {
        cylinder { <0, 0, 8>, <0, 0, 1>, 25 }
        texture { pigment { color srgb <0.06, 0.02, 0.02> } finish { ambient 0 diffuse 0.5 specular 0.5 roughness 0.02 } }
    }
    translate At (Lamp)
}

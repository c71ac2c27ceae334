#!/bin/sh
# Renders the ten photographs into resources/. Needs povray, imagemagick,
# python3 and the DejaVu fonts (fonts-dejavu-core, fonts-dejavu-extra).
# usage: tools/photos/render.sh [--draft] [NAME...]
#   --draft  no anti-aliasing, for trying things out quickly
#   NAME     only these pictures (knob_bw, faceplate, ...); all ten by default
set -eu

here=$(cd "$(dirname "$0")" && pwd)
out=$(cd "$here/../../resources" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

threads=${THREADS:-4}
quality="+A0.05 +AM2 +R3"
plateQuality="+A0.1 +AM2 +R2"
if [ "${1:-}" = "--draft" ]; then
    quality="-A"
    plateQuality="-A"
    shift
fi
only="$*"
wanted() { [ -z "$only" ] || case " $only " in *" $1 "*) true ;; *) false ;; esac; }

pov() { # scene size output [declares...]
    scene=$1 size=$2 dest=$3
    shift 3
    (cd "$here/scenes" && povray "+I$scene" "+O$dest" "+W$size" "+H$size" +FN8 +UA $quality "+WT$threads" -D -V "$@" 2>"$dest.log") \
        || { cat "$dest.log" >&2; exit 1; }
}

# A control photograph: the render over its own soft shadow, the outermost ring
# of pixels cleared so the surround is fully transparent.
#   shadow = opacity x sigma + x offset + y offset, in picture pixels
photo() { # name size scene shadow [declares...]
    name=$1 size=$2 scene=$3 shadow=$4
    shift 4
    wanted "$name" || return 0
    pov "$scene" "$size" "$work/$name.raw.png" "$@"
    convert "$work/$name.raw.png" \( +clone -background black -shadow "$shadow" \) +swap \
        -background none -layers merge +repage -gravity center -extent "${size}x${size}" \
        -alpha set -bordercolor none -shave 1x1 -border 1x1 \
        -define png:exclude-chunks=all "PNG32:$work/$name.png"
    python3 "$here/pngtool.py" "$work/$name.png" "$out/$name.png" --size "$size" "$size" --type rgba
    echo "$name.png"
}

# The knob and levers turn, so their shadows fall straight under them.
photo knob_bw     498 knob.pov   "70x10+0+0"
photo atten_sel   410 lever.pov  "65x7+0+0"  Declare=Which=3
photo lever_low   499 lever.pov  "65x8+0+0"  Declare=Which=1
photo lever_high  500 lever.pov  "65x8+0+0"  Declare=Which=2
photo lever_offon 266 lever.pov  "65x6+0+0"  Declare=Which=4
# The toggle never turns: its shadow falls downwards, away from the light.
photo toggle      211 toggle.pov "60x8+0+8"  Declare=State=2
photo toggle_off  556 toggle.pov "60x20+0+22" Declare=State=0
photo toggle_in   556 toggle.pov "60x20+0+22" Declare=State=1
# The second knob resource is the same file.
if wanted knob_bw; then
    cp "$out/knob_bw.png" "$out/knob_big.png"
    echo knob_big.png
fi

if wanted faceplate; then
    (cd "$here/scenes" && povray +Ifaceplate.pov "+O$work/faceplate.raw.png" +W1480 +H413 +FN8 -UA \
        $plateQuality "+WT$threads" -D -V 2>"$work/faceplate.log") \
        || { cat "$work/faceplate.log" >&2; exit 1; }
    convert "$work/faceplate.raw.png" -alpha off -define png:exclude-chunks=all "PNG24:$work/faceplate.png"
    python3 "$here/pngtool.py" "$work/faceplate.png" "$out/faceplate.png" --size 1480 413 --type rgb
    echo faceplate.png
fi

du -cb "$out"/*.png | tail -1

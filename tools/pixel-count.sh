# Sourced by the window checks (tools/gl-client-check.sh, the flows).
# pixels_like IMAGE X Y W H R,G,B: how many pixels of the rectangle are
# within 48 a channel of the colour.
pixels_like() {
  local image=$1 x=$2 y=$3 w=$4 h=$5 colour=$6
  convert "$image" -crop "${w}x$h+$x+$y" +repage -depth 8 txt:- 2>/dev/null | awk -v want="$colour" '
    BEGIN { split(want, c, ","); n = 0 }
    /^#/ { next }
    {
      match($0, /\([0-9]+,[0-9]+,[0-9]+/)
      split(substr($0, RSTART + 1, RLENGTH - 1), p, ",")
      like = 1
      for (i = 1; i <= 3; ++i) if (p[i] - c[i] > 48 || c[i] - p[i] > 48) like = 0
      n += like
    }
    END { print n }'
}

#!/usr/bin/env bash
# tools/first-frame.sh BUILD_DIR [RUNS]
# Time to the first non-black frame of the shipped client on a warm start:
# the client from deliverable/ in a real X window drawing through OpenGL, as
# tools/gl-client-check.sh starts it. One start first fills the caches and
# the user's folder; then RUNS (5) starts with
# that folder are timed, from the exec to the first capture of the screen's
# middle row and column with a pixel that is not black. Prints each time,
# the median and the range in ms, and the machine's load; each client's log,
# every line stamped with its ms since the exec, stays in
# BUILD_DIR/Testing/first-frame. Needs an X display
# (xvfb-run -a -s '-screen 0 1280x720x24') and python3. BENCH_JSON names a
# file for ./bench.sh's table (the median against 500 ms).
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ] || [ ! -d "$1" ]; then
  echo "usage: $0 BUILD_DIR [RUNS]" >&2
  exit 2
fi
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
runs=${2:-5}
client="$build/bin/LumenfieldPark"
[ -x "$client" ] || { echo "$0: no client at $client" >&2; exit 1; }
[ -n "${DISPLAY:-}" ] || { echo "$0: no X display (DISPLAY is not set)" >&2; exit 1; }

out="$build/Testing/first-frame"
rm -rf "$out"
mkdir -p "$out/home" "$out/runtime"
chmod 700 "$out/runtime"
passphrase=$(sed -n 's/^LUMEN_LAUNCH_PASSPHRASE:STRING=//p' "$build/CMakeCache.txt")

cd "$top/deliverable"
exec env -u Brisk_D3D9_BACKEND HOME="$out/home" XDG_RUNTIME_DIR="$out/runtime" \
  XDG_CONFIG_HOME="$out/home/.config" XDG_DATA_HOME="$out/home/.local/share" \
  SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE="${LIBGL_ALWAYS_SOFTWARE:-1}" \
  python3 - "$out" "$runs" "$client" "--passphrase=$passphrase" --render-api d3d9 --window --width 1280 \
  --height 720 <<'EOF'
import ctypes, os, signal, statistics, subprocess, sys, threading, time

out, runs, command = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]

class Image(ctypes.Structure):
    # The leading fields of XImage: enough to free its pixels.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p)]

display = x11.XOpenDisplay(None)
if not display:
    sys.exit("first-frame: cannot open the X display")
root = x11.XDefaultRootWindow(display)
width, height = x11.XDisplayWidth(display, 0), x11.XDisplayHeight(display, 0)
ALL_PLANES, Z_PIXMAP = 0xFFFFFFFF, 2

def lit(x, y, w, h):
    image = x11.XGetImage(display, root, x, y, w, h, ALL_PLANES, Z_PIXMAP)
    if not image:
        return False
    try:
        return any(x11.XGetPixel(image, i, j) & 0xFFFFFF for i in range(w) for j in range(h))
    finally:
        x11.XFree(Image.from_address(image).data)
        x11.XFree(image)

def screen_lit():
    return lit(0, height // 2, width, 1) or lit(width // 2, 0, 1, height)

def start(timed):
    if screen_lit():
        sys.exit("first-frame: the screen is not black before the client starts")
    log = open(os.path.join(out, "client-%s.log" % timed), "w")
    began = time.monotonic()
    client = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def stamp():
        # Each log line with the ms since the exec at which it arrived.
        for line in client.stdout:
            log.write("%7.1f %s" % ((time.monotonic() - began) * 1000.0, line.decode("utf-8", "replace")))
        log.close()
    reader = threading.Thread(target=stamp)
    reader.start()
    try:
        while not screen_lit():
            if client.poll() is not None:
                sys.exit("first-frame: the client ended (%d) before drawing; see %s" % (client.returncode, log.name))
            if time.monotonic() - began > 60:
                sys.exit("first-frame: nothing drawn in 60 s")
        lit_at = (time.monotonic() - began) * 1000.0
        log.write("%7.1f --- first non-black frame on the screen\n" % lit_at)
        return lit_at
    finally:
        client.send_signal(signal.SIGTERM)
        try:
            client.wait(20)
        except subprocess.TimeoutExpired:
            client.kill()
            client.wait()
        reader.join()
        # The next start begins on a black screen.
        while screen_lit():
            time.sleep(0.01)

def report(what, times):
    print("%s: median %.0f ms, range %.0f-%.0f ms (%d runs), load %s"
          % (what, statistics.median(times), min(times), max(times), len(times), "%.1f %.1f %.1f" % os.getloadavg()))

start("warm-up")
times = []
for i in range(runs):
    times.append(start("run%d" % (i + 1)))
    print("run %d: %.0f ms" % (i + 1, times[-1]))
report("first non-black frame, warm start", times)
if os.environ.get("BENCH_JSON"):
    # A row of ./bench.sh's table: the median in ms against its bound.
    import json
    row = {"name": "first_frame_warm_ms", "run_name": "first_frame_warm_ms", "aggregate_name": "median",
           "ratio": round(statistics.median(times), 1), "max_ratio": 500, "label": "ms to the first frame",
           "minMs": round(min(times), 1), "maxMs": round(max(times), 1), "runs": len(times)}
    with open(os.environ["BENCH_JSON"], "w") as f:
        json.dump({"benchmarks": [row]}, f)
EOF

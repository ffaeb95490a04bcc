# Sourced by scripts/check-package and scripts/screenshots: `own_xvfb SIZE LOG` starts an Xvfb of
# its own, with a screen of SIZE (1024x768x24), its output in LOG, and sets `xvfb_display` (":N")
# and `xvfb_pid`. Other developers and CI runs start X servers on this machine too, so a display is
# taken only when it is free: no lock file /tmp/.XN-lock and no socket /tmp/.X11-unix/XN. Two
# servers that pick the same number at once cannot both get it (the lock file is made exclusively),
# so the display counts as ours only once its lock file names our Xvfb and it answers. Returns 1
# when no free display was found.
own_xvfb() {
    local size=$1 log=$2 number attempt
    xvfb_display=""
    xvfb_pid=""
    for attempt in $(seq 1 20); do
        number=$((100 + RANDOM % 900))
        if [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; then
            continue
        fi
        Xvfb ":$number" -screen 0 "$size" -nolisten tcp >"$log" 2>&1 &
        xvfb_pid=$!
        for _ in $(seq 1 100); do
            # Gone: another server took the number first.
            kill -0 "$xvfb_pid" 2>/dev/null || break
            if [ "$(cat "/tmp/.X$number-lock" 2>/dev/null | tr -d '[:space:]')" = "$xvfb_pid" ] &&
                DISPLAY=":$number" xdotool getdisplaygeometry >/dev/null 2>&1; then
                xvfb_display=":$number"
                return 0
            fi
            sleep 0.1
        done
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    done
    return 1
}
